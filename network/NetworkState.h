#pragma once
// What is known of the network from the adapter's replies: the node table and the address list
// that discovery's replies fill, the hierarchy made from them (live: it follows every reply 0x13,
// 0x15 and 0x11 it takes, and the announcements its owner hands it), and when a frame carrying
// each short address last arrived. The session owns one; only the replies it takes, the results
// of a discovery (which builds its table and list on its own and hands them over as values),
// Refresh and Close Port change it.

#include <QHash>
#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <span>

#include "network/HierarchyModel.h"
#include "network/NodeTable.h"
#include "protocol/Commands.h"

namespace pellicor {

class NetworkState {
  public:
    NetworkState() = default;
    NetworkState(const NetworkState&) = delete;
    NetworkState& operator=(const NetworkState&) = delete;

    const NodeTable& table() const { return table_; }
    const AddressList& addressList() const { return addressList_; }
    HierarchyModel& hierarchy() { return hierarchy_; }
    const HierarchyModel& hierarchy() const { return hierarchy_; }

    // A received frame, as the dispatch's working copy holds it (zeros behind its valid bytes):
    // when it carries a node's short address (payload bytes 0-1 of a node-info, node-type,
    // node-data, ADC or announcement frame) it is noted as that node's last word.
    void heard(const PayloadReader& frame, qint64 arrivedMs);
    // The same frame as a late reply of discovery (one that comes after its run):
    // 0x13 replaces the address list (from its valid bytes only), 0x15 and 0x11 change the table;
    // the hierarchy follows. Other frames change nothing.
    void takeReply(std::span<const std::uint8_t> copy, std::size_t valid);
    // When a frame carrying the short address last arrived (wall-clock milliseconds) since
    // Refresh; none when no such frame has come.
    std::optional<qint64> lastHeard(const ShortAddress& address) const;

    // Before a discovery: the first eight entries are cleared (type 3, no children). Gives the
    // ticket the run's results are applied with.
    std::uint64_t prepareDiscovery();
    // What a discovery prepared with this ticket has found: the address list, its entries (the
    // table's first entries; those behind them stay as they were), the node count and the fill
    // index become the result's. While the run goes on (a result after each reply it took) the
    // hierarchy follows, as it follows every reply; a run's last result leaves the hierarchy to
    // the rows (updateHierarchy, when they are added), so a node a cancelled run leaves out goes
    // from both at once. A result of a run begun before the last Refresh or Close Port is not
    // applied (its port has been closed since); returns whether it was.
    bool apply(const DiscoveryResult& result, std::uint64_t ticket);
    // The hierarchy made anew from the table and the list (a node left out of a cancelled
    // discovery leaves).
    void updateHierarchy() { hierarchy_.update(table_, addressList_); }
    // Refresh: the table's count goes (its entries stay), the hierarchy and the arrival times
    // empty.
    void refresh();
    // Close Port, after Refresh: the count and the fill index are 0.
    void reset();

  private:
    NodeTable table_;
    AddressList addressList_;
    HierarchyModel hierarchy_;
    QHash<std::uint16_t, qint64> lastHeard_;  // by short address
    std::uint64_t opening_ = 0;               // counts Refresh and Close Port
};

}  // namespace pellicor
