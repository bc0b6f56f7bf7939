/*
 * Finds the nodes of a network level by level, blocking the caller until it is done. Each request
 * is written to the link and followed by a wait, and the frame that ends the wait goes through
 * ctx.deliver, so results show up in ctx.table and ctx.addressList rather than as return values.
 * DiscoverNetwork asks the listed nodes first, then treats the table as a queue: the entries added
 * by one pass supply the children for the next.
 */
#include "network/Discovery.h"

#include <algorithm>
#include <set>
#include <vector>

#include "link/WaitForFrame.h"

namespace pellicor {

namespace {

// Packs the two address bytes high byte first, so {0x12, 0x34} becomes 0x1234 and can be kept in a
// std::set.
std::uint16_t Key(const ShortAddress& a) {
    return static_cast<std::uint16_t>((a[0] << 8) | a[1]);
}

void ShowWriteError(DiscoveryContext& ctx) {
    if (ctx.message)
        ctx.message(kWriteFileError);
}

int WaitOnce(DiscoveryContext& ctx) {
    return WaitForFrame(ctx.link, ctx.clock, ctx.lastFrame, ctx.deliver);
}

int FilledEntries(const NodeTable& table) {
    return std::clamp(table.nodeCount, 0, kNodeTableCapacity);
}

}  // namespace

int SendWithRetry(DiscoveryContext& ctx, std::uint8_t command, const ShortAddress& address) {
    const Bytes request = BuildRequest(command, address);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        if (!ctx.link.write(request)) {
            // A failed write ends the call without a second attempt; only silence is retried.
            ShowWriteError(ctx);
            return 0;
        }
        if (WaitOnce(ctx) == 1)
            return 1;
    }
    return 0;
}

void QueryNode(DiscoveryContext& ctx, const ShortAddress& address, std::uint32_t pauseMs) {
    const int typeAnswered = SendWithRetry(ctx, CMD_NODE_TYPE, address);
    ctx.clock.sleepMs(pauseMs);
    if (typeAnswered == 1 && SendWithRetry(ctx, CMD_NODE_INFO, address) == 1) {
        ++ctx.table.fillIndex;
    }
    ctx.clock.sleepMs(kAfterNodePauseMs);
}

void DiscoverNetwork(DiscoveryContext& ctx) {
    if (!ctx.link.write(AddressListRequest())) {
        ShowWriteError(ctx);
        return;
    }
    // A reply replaces the address list through its dispatch; without one the list stays.
    WaitOnce(ctx);

    NodeTable& table = ctx.table;
    std::set<std::uint16_t> asked;

    table.fillIndex = 0;
    // A copy: the dispatch of a late address-list reply may change the list meanwhile.
    const AddressList topLevel = ctx.addressList;
    const int listed = std::min<int>(topLevel.count, kAddressListCapacity);
    for (int i = 0; i < listed; ++i) {
        const ShortAddress address = topLevel.addresses[static_cast<std::size_t>(i)];
        asked.insert(Key(address));
        QueryNode(ctx, address, kTopLevelPauseMs);
    }
    table.fillIndex = 0;

    // The child walk: each pass queries the children reported by the entries the previous pass
    // added.
    int first = 0;
    for (;;) {
        const int last = FilledEntries(table);
        // With 3 entries after the top level the first pass covers 0 to 2; if these add 2 more,
        // the next covers 3 and 4.
        if (first >= last)
            break;

        const std::size_t room = static_cast<std::size_t>(kNodeTableCapacity - last);
        std::vector<ShortAddress> children;
        for (int k = first; k < last && children.size() < room; ++k) {
            const NodeEntry& entry = table.entries[static_cast<std::size_t>(k)];
            if (entry.childCount < 1 || entry.childCount > kStoredChildren)
                continue;
            for (std::size_t i = 0; i < entry.childCount && children.size() < room; ++i) {
                const ShortAddress child = entry.children[i];
                if (asked.contains(Key(child)) || FindEntry(table, child) >= 0)
                    continue;
                // Marked when collected, not when queried, so a child that two entries of one
                // level report is queued once.
                asked.insert(Key(child));
                children.push_back(child);
            }
        }
        if (children.empty())
            break;

        // New nodes count from the end of the existing entries; QueryNode moves the index on after
        // both answers.
        table.fillIndex = last;
        for (const ShortAddress& child : children) {
            if (FilledEntries(table) >= kNodeTableCapacity)
                break;
            QueryNode(ctx, child, kChildPauseMs);
        }
        first = last;
    }

    if (ctx.nodesReady)
        ctx.nodesReady();
}

}  // namespace pellicor
