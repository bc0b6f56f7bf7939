#include "network/NetworkState.h"

#include <algorithm>

namespace pellicor {

namespace {

// The first eight node table entries are cleared before every discovery.
constexpr int kClearedEntries = 8;

std::uint16_t Key(const ShortAddress& address) {
    return static_cast<std::uint16_t>((address[0] << 8) | address[1]);
}

// The node a received frame comes from or speaks of: the short address in payload bytes 0-1 of
// the replies that carry one (node info, node type, node data, ADC value, announcement).
std::optional<ShortAddress> ReplyShortAddress(const PayloadReader& reader) {
    switch (reader.command()) {
        case CMD_NODE_INFO:
        case CMD_NODE_TYPE:
        case CMD_NODE_DATA:
        case CMD_ADC:
        case CMD_NODE_ANNOUNCE:
            if (reader.length() < 2)
                return std::nullopt;
            return ShortAddress{reader.payload(0), reader.payload(1)};
        default:
            return std::nullopt;
    }
}

}  // namespace

void NetworkState::heard(const PayloadReader& frame, qint64 arrivedMs) {
    if (const auto from = ReplyShortAddress(frame))
        lastHeard_[Key(*from)] = arrivedMs;
}

void NetworkState::takeReply(std::span<const std::uint8_t> copy, std::size_t valid) {
    if (TakeReply(table_, addressList_, copy, valid))
        updateHierarchy();
}

bool NetworkState::apply(const DiscoveryResult& result, std::uint64_t ticket) {
    if (ticket != opening_)
        return false;
    addressList_ = result.addressList;
    const std::size_t count =
        std::min<std::size_t>(result.nodes.size(), static_cast<std::size_t>(kNodeTableCapacity));
    std::copy_n(result.nodes.begin(), count, table_.entries.begin());
    table_.nodeCount = static_cast<std::int32_t>(count);
    table_.fillIndex = result.fillIndex;
    if (result.state == DiscoveryResult::State::Running)
        updateHierarchy();
    return true;
}

std::optional<qint64> NetworkState::lastHeard(const ShortAddress& address) const {
    const auto found = lastHeard_.find(Key(address));
    if (found == lastHeard_.end())
        return std::nullopt;
    return found.value();
}

std::uint64_t NetworkState::prepareDiscovery() {
    for (int i = 0; i < kClearedEntries; ++i) {
        table_.entries[static_cast<std::size_t>(i)].deviceType = kTypeCleared;
        table_.entries[static_cast<std::size_t>(i)].childCount = 0;
    }
    return opening_;
}

void NetworkState::refresh() {
    ++opening_;
    table_.nodeCount = 0;
    hierarchy_.clear();
    lastHeard_.clear();
}

void NetworkState::reset() {
    table_.nodeCount = 0;
    table_.fillIndex = 0;
}

}  // namespace pellicor
