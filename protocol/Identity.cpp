#include "protocol/Identity.h"

#include "protocol/CommandSet.h"
#include "protocol/Tables.h"

namespace pellicor {

namespace {

// The length byte's offset in the raw reply; the identity payload follows it, as the identify
// command's row lays it out.
constexpr std::size_t kLengthAt = 3;

constexpr char kHexDigits[] = "0123456789abcdef";

std::string HexText(std::uint32_t value, int digits) {
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits; i-- > 0; value >>= 4)
        text[static_cast<std::size_t>(i)] = kHexDigits[value & 0x0F];
    return text;
}

}  // namespace

std::string IdentityInfo::ieeeText() const {
    return IeeeAddressText(ieee);
}

std::string IdentityInfo::typeText() const {
    return "Type: " + std::string(type == Type::EndDevice ? "End device"
                                  : type == Type::Router  ? "Router"
                                                          : "Coordinator");
}

std::string IdentityInfo::typeName() const {
    switch (type) {
        case Type::Coordinator:
            return "coordinator";
        case Type::Router:
            return "router";
        case Type::EndDevice:
            break;
    }
    return "end device";
}

std::string IdentityInfo::panIdText() const {
    return HexText(panId, 4);
}

std::string IdentityInfo::maskText() const {
    return HexText(channelMask, 8);
}

std::optional<int> IdentityInfo::channelIndex() const {
    const std::string text = maskText();
    for (std::size_t i = 0; i < kChannelTable.size(); ++i) {
        if (kChannelTable[i].maskText == text)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

std::optional<int> IdentityInfo::channel() const {
    const auto index = channelIndex();
    if (!index)
        return std::nullopt;
    return 11 + *index;
}

std::optional<IdentityInfo> DecodeIdentity(std::span<const std::uint8_t> reply) {
    auto at = [&](std::size_t i) -> std::uint8_t { return i < reply.size() ? reply[i] : 0; };

    if (at(kLengthAt) == 0)
        return std::nullopt;

    // A reply of at least four bytes here: the length byte is not 0.
    const IdentifyReply payload = DecodeIdentifyReply(PayloadReader(reply.subspan(1)));
    IdentityInfo info;
    info.ieee = payload.ieee;
    switch (payload.deviceType) {
        case 0:
            info.type = IdentityInfo::Type::Coordinator;
            break;
        case 1:
            info.type = IdentityInfo::Type::Router;
            break;
        default:
            info.type = IdentityInfo::Type::EndDevice;
            break;
    }
    info.panId = payload.panId;
    info.channelMask = payload.channelMask;
    return info;
}

}  // namespace pellicor
