#pragma once
// Sending requests: a frame built and written in one write, or one byte per write. Plain C++.

#include <cstdint>
#include <span>

#include "link/ByteLink.h"

namespace pellicor {

// Builds the request 02 00 command N payload check and writes it in one write.
bool SendFrame(ByteLink& link, std::uint8_t command, std::span<const std::uint8_t> payload);
// The same request written one byte per write; stops at the first failed write.
bool SendFrameBytewise(ByteLink& link, std::uint8_t command, std::span<const std::uint8_t> payload);
// Writes already built bytes one byte per write; stops at the first failed write.
bool WriteBytewise(ByteLink& link, std::span<const std::uint8_t> bytes);

}  // namespace pellicor
