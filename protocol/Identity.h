#pragma once
// Decoding of the adapter's identity reply as the configuration dialog reads it: 20 raw bytes,
// the first one received after the identity request at offset 0. Plain C++.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pellicor {

struct IdentityInfo {
    std::string ieeeText;             // bytes 11..4, "%02x" each
    std::string typeText;             // "Type: Coordinator", "Type: Router", "Type: End device"
    std::string panIdText;            // bytes 13, 12
    std::optional<int> channelIndex;  // mask text of bytes 14..17 matched in the channel table
};

// Nothing when byte 3 (the length byte) is 0: no device answered. Bytes beyond the buffer read
// as 0.
std::optional<IdentityInfo> DecodeIdentity(std::span<const std::uint8_t> reply);

}  // namespace pellicor
