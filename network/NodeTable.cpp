/*
 * Applies the replies of a discovery to the node table and the address list. TakeReply picks the
 * operation by the frame's command; type replies create entries, while detail replies only fill
 * existing ones, so a node's type has to arrive before its details. Both find their entry through
 * FindEntry, and fillIndex is only read here, as the place where the search for details starts.
 */
#include "network/NodeTable.h"

#include <algorithm>

namespace pellicor {

namespace {
ShortAddress PayloadAddress(const PayloadReader& frame, std::size_t at) {
    return {frame.payload(at), frame.payload(at + 1)};
}
}  // namespace

int StoreAddressList(AddressList& list, const PayloadReader& frame) {
    const std::uint8_t announced = frame.payload(0);
    const int kept = std::min<int>(announced, kAddressListCapacity);
    list.count = static_cast<std::uint8_t>(kept);
    // Address i sits at payload bytes 1 + 2i and 2 + 2i, so the ninth ends at byte 18. Slots past
    // the new count keep their old contents; readers must stop at count.
    for (int i = 0; i < kept; ++i) {
        list.addresses[static_cast<std::size_t>(i)] =
            PayloadAddress(frame, 1 + 2 * static_cast<std::size_t>(i));
    }
    return announced != 0 ? 1 : 0;
}

void AppendNodeType(NodeTable& table, const PayloadReader& frame) {
    const ShortAddress address = PayloadAddress(frame, 0);
    // A node answers again (a late reply, a repeated request): its entry takes the new type.
    if (const int known = FindEntry(table, address); known >= 0) {
        table.entries[static_cast<std::size_t>(known)].deviceType = frame.payload(2);
        return;
    }
    // FindEntry clamps the count for itself, but the write below uses it directly as an index.
    if (table.nodeCount < 0 || table.nodeCount >= kNodeTableCapacity)
        return;
    NodeEntry& entry = table.entries[static_cast<std::size_t>(table.nodeCount)];
    entry = NodeEntry{};
    entry.shortAddress = address;
    entry.deviceType = frame.payload(2);
    ++table.nodeCount;
}

int FindEntry(const NodeTable& table, const ShortAddress& address, int from) {
    const int count = std::clamp(table.nodeCount, 0, kNodeTableCapacity);
    const int start = std::clamp(from, 0, count);
    for (int n = 0; n < count; ++n) {
        // With 5 entries and from = 3 the order is 3, 4, 0, 1, 2. A start equal to count wraps to
        // 0, and an empty table never reaches the modulo.
        const int i = (start + n) % count;
        if (table.entries[static_cast<std::size_t>(i)].shortAddress == address)
            return i;
    }
    return -1;
}

void FillNodeInfo(NodeTable& table, const PayloadReader& frame) {
    const int index = FindEntry(table, PayloadAddress(frame, 0), table.fillIndex);
    if (index < 0)
        return;
    NodeEntry& entry = table.entries[static_cast<std::size_t>(index)];
    for (std::size_t k = 0; k < entry.ieee.size(); ++k)
        entry.ieee[k] = frame.payload(2 + k);
    entry.childCount = frame.payload(10);
    // Cleared first, so a node that reported three children and now reports one keeps no stale
    // addresses.
    entry.children = {};
    if (entry.childCount >= 1 && entry.childCount <= kStoredChildren) {
        for (std::size_t i = 0; i < entry.childCount; ++i) {
            entry.children[i] = PayloadAddress(frame, 11 + 2 * i);
        }
    }
    entry.detailsKnown = true;
}

bool TakeReply(NodeTable& table, AddressList& list, std::span<const std::uint8_t> copy,
               std::size_t valid) {
    const PayloadReader reader(copy);
    switch (reader.command()) {
        case CMD_ADDRESS_LIST:
            // The reader sees the valid bytes only, so the zeros behind them are not part of its
            // frame. valid must not exceed the size of copy.
            StoreAddressList(list, PayloadReader(copy.first(valid)));
            return true;
        case CMD_NODE_TYPE:
            AppendNodeType(table, reader);
            return true;
        case CMD_NODE_INFO:
            FillNodeInfo(table, reader);
            return true;
        default:
            return false;
    }
}

}  // namespace pellicor
