#pragma once
// Sending requests and waiting synchronously for one frame. Plain C++.

#include <cstdint>
#include <functional>
#include <span>

#include "link/ByteLink.h"
#include "link/Clock.h"
#include "link/Frame.h"

namespace pellicor {

inline constexpr std::uint32_t kWaitForFrameBoundMs = 2700;

// Builds the request 02 00 command N payload check and writes it in one write.
bool SendFrame(ByteLink& link, std::uint8_t command, std::span<const std::uint8_t> payload);
// The same request written one byte per write; stops at the first failed write.
bool SendFrameBytewise(ByteLink& link, std::uint8_t command, std::span<const std::uint8_t> payload);
// Writes already built bytes one byte per write; stops at the first failed write.
bool WriteBytewise(ByteLink& link, std::span<const std::uint8_t> bytes);

// Waits for one complete frame with the synchronous form of the receiver, bounded by 2700 ms
// from the call (the wait for the check byte included). On completion lastFrame is filled; when
// the check byte has been read, deliver(frame) runs (the handler, nested) and the result is 1.
// Returns 0 on time-out or when the link is closed.
int WaitForFrame(ByteLink& link, Clock& clock, LastFrame& lastFrame,
                 const std::function<void(const Frame&)>& deliver);

}  // namespace pellicor
