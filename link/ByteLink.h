#pragma once
// The byte-level seam between the program and a serial line: the real port and the in-memory
// simulated adapter both implement it. Plain C++: the protocol and frame layer use it without Qt.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pellicor {

class ByteLink {
  public:
    virtual ~ByteLink() = default;

    // True while a port is open (the opposite of the closed marker).
    virtual bool isOpen() const = 0;

    // Writes every byte or fails. Nothing is written when the link is closed. A write of no
    // bytes on an open link succeeds.
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;

    // Returns the next received byte, waiting at most waitMs for it (0: only what has arrived).
    // Returns nothing when the wait ends without a byte or the link is closed.
    virtual std::optional<std::uint8_t> readByte(std::uint32_t waitMs) = 0;
};

}  // namespace pellicor
