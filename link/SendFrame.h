#pragma once
// Sending requests: a frame built and written in one write, or one byte per write. Each takes a
// recorder (none: nothing is recorded), which gets what went out as one record (see
// link/FrameRecorder). Plain C++.

#include <cstdint>
#include <span>

#include "link/ByteLink.h"
#include "link/FrameRecorder.h"

namespace pellicor {

// Builds the request 02 00 command N payload check and writes it in one write.
bool SendFrame(ByteLink& link, std::uint8_t command, std::span<const std::uint8_t> payload,
               FrameRecorder* recorder = nullptr);
// The same request written one byte per write; stops at the first failed write.
bool SendFrameBytewise(ByteLink& link, std::uint8_t command, std::span<const std::uint8_t> payload,
                       FrameRecorder* recorder = nullptr);
// Writes already built bytes one byte per write; stops at the first failed write. The recorder
// gets the whole frame as one record, or the bytes written before a failed write as a "cut
// short" record.
bool WriteBytewise(ByteLink& link, std::span<const std::uint8_t> bytes,
                   FrameRecorder* recorder = nullptr);
// Writes bytes in one write; when it succeeded the recorder gets them as one record of the kind
// (a request, or a file's raw chunk).
bool WriteWhole(ByteLink& link, std::span<const std::uint8_t> bytes, RecordKind kind,
                FrameRecorder* recorder);

}  // namespace pellicor
