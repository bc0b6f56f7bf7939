#include "protocol/Identity.h"

#include <array>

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

void AppendHex(std::string& text, std::uint8_t byte) {
    text.push_back(kHexDigits[byte >> 4]);
    text.push_back(kHexDigits[byte & 0x0F]);
}

}  // namespace

std::optional<IdentityInfo> DecodeIdentity(std::span<const std::uint8_t> reply) {
    auto at = [&](std::size_t i) -> std::uint8_t { return i < reply.size() ? reply[i] : 0; };

    if (at(kLengthAt) == 0)
        return std::nullopt;

    IdentityInfo info;
    for (std::size_t i = 8; i-- > 0;)
        AppendHex(info.ieeeText, at(kIeeeAt + i));

    switch (at(kTypeAt)) {
        case 0:
            info.typeText = "Type: Coordinator";
            break;
        case 1:
            info.typeText = "Type: Router";
            break;
        default:
            info.typeText = "Type: End device";
            break;
    }

    AppendHex(info.panIdText, at(kPanIdAt + 1));
    AppendHex(info.panIdText, at(kPanIdAt));

    // The mask is matched as text against the table's mask texts, so a mask with more than one
    // channel bit (or none) selects no channel.
    std::string maskText;
    for (std::size_t i = 0; i < 4; ++i)
        AppendHex(maskText, at(kMaskAt + i));
    for (std::size_t i = 0; i < kChannelTable.size(); ++i) {
        if (kChannelTable[i].maskText == maskText) {
            info.channelIndex = static_cast<int>(i);
            break;
        }
    }
    return info;
}

}  // namespace pellicor
