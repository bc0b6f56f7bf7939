#pragma once
// An incoming AdapterFrame as it is handed on: the bytes from the direction byte on (0x10, the
// command, the length N and the N payload bytes); start and check byte are not kept. Plain C++.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pellicor {

// Room for any incoming frame: the length byte goes up to 255, so 3 + 255 bytes.
inline constexpr std::size_t kFrameCapacity = 3 + 255;

inline constexpr std::uint8_t kFrameStart = 0x02;
inline constexpr std::uint8_t kDirectionToAdapter = 0x00;
inline constexpr std::uint8_t kDirectionFromAdapter = 0x10;

struct Frame {
    std::vector<std::uint8_t> bytes;  // bytes[0] = 0x10, [1] command, [2] N, [3 ..] payload

    std::uint8_t command() const { return bytes.size() > 1 ? bytes[1] : 0; }
    std::uint8_t length() const { return bytes.size() > 2 ? bytes[2] : 0; }
    bool operator==(const Frame&) const = default;
};

// The last complete incoming frame, owned by the main window: a fixed buffer and the count of
// valid bytes (N + 3).
struct LastFrame {
    std::array<std::uint8_t, kFrameCapacity> bytes{};
    std::int32_t length = 0;

    void assign(const Frame& frame);
    void clear();
    Frame frame() const;
};

}  // namespace pellicor
