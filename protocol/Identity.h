#pragma once
// The adapter's identity reply as the configuration reads it: 20 raw bytes, the first one
// received after the identity request at offset 0. One decoder, and the identity's display
// forms in one place (the dialog's fields, pellicor-cli's table and JSON). Plain C++.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "protocol/Commands.h"

namespace pellicor {

struct IdentityInfo {
    // The adapter's role in its network: byte 18 is 0, 1 or anything else.
    enum class Type { Coordinator, Router, EndDevice };

    IeeeAddress ieee{};             // bytes 4..11, least significant first
    Type type = Type::Coordinator;  // byte 18
    std::uint16_t panId = 0;        // bytes 12 (low) and 13 (high)
    std::uint32_t channelMask = 0;  // bytes 14..17, most significant first

    // "00124b0001020304": the IEEE address, most significant byte first.
    std::string ieeeText() const;
    // The dialog's label: "Type: Coordinator", "Type: Router", "Type: End device".
    std::string typeText() const;
    // The type as pellicor-cli names it: "coordinator", "router", "end device".
    std::string typeName() const;
    // "1234": the PAN ID, high byte first.
    std::string panIdText() const;
    // "00000800": the channel mask.
    std::string maskText() const;
    // The mask's text matched in the channel table: a mask with more than one channel bit (or
    // none) selects no channel.
    std::optional<int> channelIndex() const;
    // The channel (11 to 26) of channelIndex().
    std::optional<int> channel() const;

    bool operator==(const IdentityInfo&) const = default;
};

// Nothing when byte 3 (the length byte) is 0: no device answered. Bytes beyond the buffer read
// as 0.
std::optional<IdentityInfo> DecodeIdentity(std::span<const std::uint8_t> reply);

}  // namespace pellicor
