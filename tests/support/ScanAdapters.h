#pragma once
// Simulated adapters for the identity request and the scan, and what the scan's tests read from
// them.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/AdapterModel.h"

namespace pellicor::test {

// The identity the adapter of these tests reports: IEEE bytes 01..08, PAN ID 0x1234, channel 11.
inline SimNetwork TestAdapter(int baudIndex = 1, int dataModeIndex = 0) {
    SimNetwork network;
    network.identity.ieee = {1, 2, 3, 4, 5, 6, 7, 8};
    network.identity.panId = 0x1234;
    network.identity.channelMask = 0x00000800;
    network.identity.deviceType = kTypeCoordinator;
    network.serial = {baudIndex, dataModeIndex};
    network.replyDelayMs = 5;
    return network;
}

// An adapter that hears every request and never answers: it records what reaches its port.
struct SilentAdapter : AdapterModel {
    SilentAdapter() : AdapterModel(TestAdapter()) { faults().truncateTo = 0; }
};

// The times (from start) at which requests reached the model, each checked to be the identity
// request 02 00 01 00 01.
inline std::vector<std::uint32_t> RequestTimes(const AdapterModel& model, std::uint32_t start) {
    std::vector<std::uint32_t> times;
    for (const ReceivedChunk& chunk : model.received()) {
        EXPECT_EQ(chunk.bytes, (std::vector<std::uint8_t>{0x02, 0x00, 0x01, 0x00, 0x01}));
        times.push_back(chunk.atMs - start);
    }
    return times;
}

// The first n attempts of a lone port's scan: one request every 75 + 1000 ms.
inline std::vector<std::uint32_t> Attempts(int n) {
    std::vector<std::uint32_t> times;
    for (int k = 0; k < n; ++k)
        times.push_back(static_cast<std::uint32_t>(k) * (75 + 1000));
    return times;
}

}  // namespace pellicor::test
