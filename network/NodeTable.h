#pragma once
// The discovered nodes and the adapter's address list, owned by the main window, and the three
// operations through which replies change them. Plain C++.
//
// How replies find their entry: a reply to command 0x15 appends an entry at nodeCount (the entry
// is cleared first, so nothing of an earlier run shows through), unless an entry of this run
// already carries its short address, which then takes the reply's type; a reply to command 0x11
// fills the entry of this run (0 .. nodeCount-1) that carries the short address of the reply,
// looking from fillIndex on first. A node that answers 0x15 but not 0x11 therefore keeps an entry
// without details, and the next node's details still land on the next node's entry.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/Commands.h"

namespace pellicor {

struct NodeEntry {
    ShortAddress shortAddress{};
    std::uint8_t deviceType = 0;
    std::uint8_t childCount = 0;  // as the node reported it, also above four
    IeeeAddress ieee{};
    std::array<ShortAddress, 4> children{};  // valid for child counts 1 to 4 only
    bool detailsKnown = false;               // a reply 0x11 filled this entry

    bool operator==(const NodeEntry&) const = default;
};

inline constexpr int kNodeTableCapacity = 200;
inline constexpr int kAddressListCapacity = 9;
inline constexpr int kStoredChildren = 4;

struct NodeTable {
    std::array<NodeEntry, kNodeTableCapacity> entries{};
    std::int32_t nodeCount = 0;
    std::int32_t fillIndex = 0;
};

struct AddressList {
    std::uint8_t count = 0;  // number of addresses held, at most the capacity
    std::array<ShortAddress, kAddressListCapacity> addresses{};
};

// A reply 0x13: count := payload byte 0, then the addresses. A reply that announces more than
// the nine addresses there is room for keeps the first nine (and the count says nine). Returns 1
// when the reply's count is non-zero.
int StoreAddressList(AddressList& list, const PayloadReader& frame);

// A reply 0x15: the entry at nodeCount is cleared and gets the short address and device type;
// nodeCount grows by one. A reply for a short address that an entry of this run (0 ..
// nodeCount-1) already carries sets that entry's device type instead (its details stay), so no
// short address is held twice. With the table full a reply for a new address changes nothing.
void AppendNodeType(NodeTable& table, const PayloadReader& frame);

// A reply 0x11: the matching entry (see above) gets the IEEE address and the child count, and the
// children's short addresses when the count is 1 to 4 (otherwise its child addresses are
// cleared). A reply for no entry of this run changes nothing.
void FillNodeInfo(NodeTable& table, const PayloadReader& frame);

// A received frame, as the dispatch's working copy holds it (its valid bytes, zeros behind), taken
// as a reply of discovery: 0x13 replaces the address list (from its valid bytes only), 0x15 and
// 0x11 change the table as above. Other frames change nothing; returns whether it was one of the
// three.
bool TakeReply(NodeTable& table, AddressList& list, std::span<const std::uint8_t> copy,
               std::size_t valid);

// What a discovery found, as a value: the address list it asked from, the entries of its run in
// table order (the table's node count of them) and the fill index it left, which a late reply
// 0x11 looks from. The network state applies it in one call (NetworkState::apply).
struct DiscoveryResult {
    enum class State {
        Running,    // the run goes on: what it has found so far
        Found,      // it ran to its end
        NotAsked,   // the first request could not be written: nothing was asked
        Cancelled,  // stopped by the user: the nodes whose type and details both came (a node
                    // caught between its two requests is left out)
        PortLost,   // stopped by the port's loss: the same, without the rows
    };

    State state = State::Running;
    AddressList addressList;       // the adapter's list (the one the run began with, if no
                                   // reply 0x13 came)
    std::vector<NodeEntry> nodes;  // entries 0 .. node count - 1
    std::int32_t fillIndex = 0;
};

// Index of the entry of this run with the short address, looking from index `from` to the end
// and then from the start; -1 when there is none.
int FindEntry(const NodeTable& table, const ShortAddress& address, int from = 0);

}  // namespace pellicor
