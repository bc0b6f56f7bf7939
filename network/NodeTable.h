#pragma once
// The discovered nodes and the adapter's address list, owned by the main window. Plain C++.

#include <array>
#include <cstdint>

#include "protocol/Commands.h"

namespace pellicor {

struct NodeEntry {
    ShortAddress shortAddress{};
    std::uint8_t deviceType = 0;
    std::uint8_t childCount = 0;
    IeeeAddress ieee{};
    std::array<ShortAddress, 4> children{};
};

inline constexpr int kNodeTableCapacity = 200;
inline constexpr int kAddressListCapacity = 9;

struct NodeTable {
    std::array<NodeEntry, kNodeTableCapacity> entries{};
    std::int32_t nodeCount = 0;
    std::int32_t fillIndex = 0;
};

struct AddressList {
    std::uint8_t count = 0;  // number of addresses held, at most the capacity
    std::array<ShortAddress, kAddressListCapacity> addresses{};
};

}  // namespace pellicor
