#pragma once
// Captures as pcapng files, written and read without any library: one section, one interface of
// the user link type DLT_USER0 (147), one Enhanced Packet Block per record. Qt Core only.
//
// A packet is one record (at most 64 KiB, see link/FrameRecorder): its time (microseconds since
// 1970, the record's milliseconds), its direction in the block's flags (inbound: from the adapter;
// outbound: to the adapter), and as its data a pseudo-header of four bytes followed by the record's
// bytes as they were on the line:
//
//   byte 0  version of the pseudo-header, 1
//   byte 1  record kind: 0 frame, 1 not a frame, 2 raw data, 3 cut short
//   byte 2  flags: bit 0 set = from the adapter (clear = to the adapter),
//                  bit 1 set = the frame's check byte is wrong
//   byte 3  0 (reserved)
//
// So a run of bytes that happens to start with 0x02 is never taken for a frame. packaging/
// pellicor.lua decodes the same layout in Wireshark.
//
// Comments (a section comment saying that records were dropped) go into the section header.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "link/FrameRecorder.h"

class QIODevice;

namespace pellicor {

inline constexpr std::uint16_t kLinkTypeUser0 = 147;
inline constexpr std::uint8_t kPseudoHeaderVersion = 1;
inline constexpr std::size_t kPseudoHeaderBytes = 4;
// The interface's snap length: the pseudo-header and the longest record (64 KiB), so every packet
// of the program's captures fits it (and the limits of Wireshark's readers).
inline constexpr std::uint32_t kSnapLength = 4 + 64 * 1024;

// The section header (with a comment when there is one) and the interface description.
QByteArray CaptureHeader(const QString& comment = {});
// One Enhanced Packet Block for the record, appended to out.
void AppendPacket(QByteArray& out, const FrameRecord& record);

// What reading a capture found besides its records.
struct CaptureInfo {
    std::int64_t records = 0;  // packets read as records
    std::int64_t skipped = 0;  // packets of other link types or pseudo-header versions
    QStringList comments;      // of the section headers
};

// Reads a pcapng capture from in (either byte order, any number of sections and interfaces) and
// hands every record of a DLT_USER0 interface with this pseudo-header to sink, in file order.
// Returns an empty text, or why the file cannot be read as a capture.
QString ReadCapture(QIODevice& in, const std::function<void(FrameRecord&&)>& sink,
                    CaptureInfo* info = nullptr);

}  // namespace pellicor
