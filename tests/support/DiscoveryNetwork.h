#pragma once
// The small network the discovery's tests run against: a001 (a router, with the end device c001
// as its child) and a002 (an end device) in the adapter's address list; each node's IEEE address
// is 00124b000000 and its short address. With a reply delay of 5 ms the discovery goes:
// 13 @0, 15 a001 @5, 11 a001 @210, 15 a002 @216, 11 a002 @421, 15 c001 @427, 11 c001 @932, and
// ends at 938.

#include <QString>
#include <cstdint>
#include <vector>

#include "protocol/Commands.h"
#include "sim/AdapterModel.h"

namespace pellicor::test {

inline SimNode NetworkNode(std::uint16_t address, std::uint8_t type,
                           std::vector<std::uint16_t> children = {}) {
    SimNode node({static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)},
                 {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8), 0, 0,
                  0, 0x4b, 0x12, 0},
                 type);
    for (std::uint16_t c : children)
        node.children.push_back({static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
    return node;
}

inline void AddDiscoveryNetwork(AdapterModel& model) {
    model.setReplyDelay(5);
    model.addNode(NetworkNode(0xa001, kTypeRouter, {0xc001}), true);
    model.addNode(NetworkNode(0xa002, kTypeEndDevice), true);
    model.addNode(NetworkNode(0xc001, kTypeEndDevice));
}

// The nodes' rows as the lists show them after the discovery ("name|baud|flow|short|IEEE").
inline const QString kA001 = "Node 1|9600|0|a001|00124b000000a001";
inline const QString kA002 = "Node 1|9600|0|a002|00124b000000a002";
inline const QString kC001Second = "Node 2|9600|0|c001|00124b000000c001";

}  // namespace pellicor::test
