#pragma once
// Network discovery: ask the adapter for its address list, ask each listed node for its type
// (command 0x15) and details (command 0x11), then walk the children the nodes report, level by
// level, until a level brings no new children. Runs synchronously on the caller's thread; every
// reply is handed to `deliver` (nested, as the main window's frame handler) before the wait for it
// returns, and it is that dispatch which fills the node table and the address list.
// Plain C++: the link, the clock and three callbacks are all it needs.
//
// Pacing: after each node's command 0x15, 200 ms for the nodes of the address list and 500 ms in
// the child walk; 1 ms after each node. Each request waits up to 2.7 s for a frame (any frame
// counts) and is repeated once when none came.
//
// Bounds: the walk never queries more nodes than the table has room for, stops when it is full,
// takes children only from entries that hold them (child counts 1 to 4), and does not query a
// child whose short address was already asked in this run or is already in the table, so loops
// in the reported tree end.

#include <cstdint>
#include <functional>
#include <string>

#include "link/ByteLink.h"
#include "link/Clock.h"
#include "link/Frame.h"
#include "network/NodeTable.h"
#include "protocol/Commands.h"

namespace pellicor {

inline constexpr std::uint32_t kTopLevelPauseMs = 200;
inline constexpr std::uint32_t kChildPauseMs = 500;
inline constexpr std::uint32_t kAfterNodePauseMs = 1;
inline constexpr char kWriteFileError[] = "writefile error";

struct DiscoveryContext {
    ByteLink& link;
    Clock& clock;
    NodeTable& table;
    AddressList& addressList;
    LastFrame& lastFrame;
    // Dispatches a received frame as the main window does (fills table and address list).
    std::function<void(const Frame&)> deliver;
    // Shows a message box with the text ("writefile error").
    std::function<void(const std::string&)> message;
    // Discovery has ended; the main window turns this into a queued call of OnNodesReady.
    std::function<void()> nodesReady;
};

// Writes the 7-byte request (command, the two address bytes) in one write and waits for a frame;
// one more attempt when none came. Returns 1 when a frame arrived, 0 when not or when the write
// failed (then "writefile error" has been shown).
int SendWithRetry(DiscoveryContext& ctx, std::uint8_t command, const ShortAddress& address);

// One node: command 0x15, the pause, command 0x11 only when 0x15 got a frame (fill index grows
// when that got one too), then 1 ms.
void QueryNode(DiscoveryContext& ctx, const ShortAddress& address, std::uint32_t pauseMs);

// The whole discovery. Ends with nodesReady, except when the first request can't be written
// (then "writefile error" and nothing more).
void DiscoverNetwork(DiscoveryContext& ctx);

}  // namespace pellicor
