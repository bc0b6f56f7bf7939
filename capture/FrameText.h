#pragma once
// What a record says in words, for the frame console and its search: the command's name, the
// node it concerns, a summary of its payload as the command set lays it out, its bytes in hex.
// Qt Core only.

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

#include "link/FrameRecorder.h"
#include "protocol/Commands.h"

namespace pellicor {

// "CMD_ADC" for 0x4D; empty for a code the command set does not have.
QString CommandName(std::uint8_t command);
// "to the adapter" / "from the adapter".
QString DirectionText(RecordDirection direction);
// Whether the record holds a frame's command byte (a frame, or a cut-short one that got that far).
bool HasCommand(const FrameRecord& record);
// The command byte, where HasCommand.
std::uint8_t RecordCommand(const FrameRecord& record);
// The short address the frame carries (payload bytes 0 and 1 of the commands that have one
// there), or nothing.
std::optional<ShortAddress> RecordNode(const FrameRecord& record);
// The decoded summary: "ADC reply 796f value 01ff", "node info 1234: IEEE 00124b0001020304, 2
// children", "not a frame: 3 bytes"; a wrong check byte is said at the end ("bad check byte 00,
// should be 59").
QString RecordSummary(const FrameRecord& record);
// "02 10 4D 04 79 6F 01 FF 59".
QString HexText(std::span<const std::uint8_t> bytes);

}  // namespace pellicor
