#include "protocol/Identity.h"

#include "protocol/Tables.h"

namespace pellicor {

namespace {

// Offsets in the raw reply: the frame header, then the identity payload.
constexpr std::size_t kLengthAt = 3;
constexpr std::size_t kIeeeAt = 4;    // 8 bytes, least significant first
constexpr std::size_t kPanIdAt = 12;  // 2 bytes, low byte first
constexpr std::size_t kMaskAt = 14;   // 4 bytes, most significant first
constexpr std::size_t kTypeAt = 18;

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

    IdentityInfo info;
    for (std::size_t i = 0; i < info.ieee.size(); ++i)
        info.ieee[i] = at(kIeeeAt + i);
    switch (at(kTypeAt)) {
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
    info.panId = static_cast<std::uint16_t>(at(kPanIdAt) | (at(kPanIdAt + 1) << 8));
    for (std::size_t i = 0; i < 4; ++i)
        info.channelMask = (info.channelMask << 8) | at(kMaskAt + i);
    return info;
}

}  // namespace pellicor
