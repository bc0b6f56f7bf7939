#include "network/NetworkState.h"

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
    const PayloadReader reader(copy);
    switch (reader.command()) {
        case CMD_ADDRESS_LIST:
            StoreAddressList(addressList_, PayloadReader(copy.first(valid)));
            break;
        case CMD_NODE_TYPE:
            AppendNodeType(table_, reader);
            break;
        case CMD_NODE_INFO:
            FillNodeInfo(table_, reader);
            break;
        default:
            return;
    }
    updateHierarchy();
}

std::optional<qint64> NetworkState::lastHeard(const ShortAddress& address) const {
    const auto found = lastHeard_.find(Key(address));
    if (found == lastHeard_.end())
        return std::nullopt;
    return found.value();
}

void NetworkState::prepareDiscovery() {
    for (int i = 0; i < kClearedEntries; ++i) {
        table_.entries[static_cast<std::size_t>(i)].deviceType = kTypeCleared;
        table_.entries[static_cast<std::size_t>(i)].childCount = 0;
    }
}

void NetworkState::refresh() {
    table_.nodeCount = 0;
    hierarchy_.clear();
    lastHeard_.clear();
}

void NetworkState::reset() {
    table_.nodeCount = 0;
    table_.fillIndex = 0;
}

}  // namespace pellicor
