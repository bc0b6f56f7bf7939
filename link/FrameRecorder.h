#pragma once
// Everything that passes on one port, in both directions, as records with their times: the
// requests and file chunks the program writes, and what the receiver makes of the bytes it reads
// (frames with their check bytes, and the runs of bytes that made no frame). Plain C++.
//
// Writes are recorded where they are written (see link/SendFrame): a whole write is one record; a
// frame written one byte per write is one record too, and when a write fails half way the bytes
// that went out are a "cut short" record.
//
// Reads are recorded byte by byte as the receiver took them (FrameReceiver::took), which changes
// nothing in what the receiver accepts:
// - a frame from its start byte to its check byte is one record, marked when its check byte is
//   not the XOR of the bytes from the direction byte to the last payload byte;
// - bytes that the receiver skipped hunting for a start byte, a start byte with a wrong direction
//   byte behind it and (in the event-driven form) the byte after that, make one "not a frame"
//   record per run. A run ends where a frame begins (a start byte with the direction byte 0x10),
//   when the receiver starts afresh or stops, after 20 ms without another skipped byte, and when
//   it holds 64 KiB (a device that streams text on the port, or a line held in break, gives one
//   record per 64 KiB, so every record fits a capture's snap length);
// - a frame that had begun when its receiver started afresh or stopped (a job's wait that ended,
//   the port closed) is a "cut short" record of the bytes that had come.
//
// No record is longer than 64 KiB: a longer write is recorded as consecutive records of its kind.
//
// Each record carries the wall-clock time (Clock::wallMs) when its first byte was written or read.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "link/Clock.h"
#include "link/FrameReceiver.h"

namespace pellicor {

enum class RecordKind : std::uint8_t { Frame = 0, NotAFrame = 1, RawData = 2, CutShort = 3 };
enum class RecordDirection : std::uint8_t { ToAdapter = 0, FromAdapter = 1 };

struct FrameRecord {
    std::int64_t timeMs = 0;  // Clock::wallMs of its first byte
    RecordDirection direction = RecordDirection::ToAdapter;
    RecordKind kind = RecordKind::Frame;
    bool badCheck = false;            // a frame whose check byte is wrong
    std::vector<std::uint8_t> bytes;  // as on the line, start and check byte included

    bool operator==(const FrameRecord&) const = default;
};

// Whether the last byte of a frame (start byte, direction, command, length, payload, check byte)
// is the XOR of the bytes from the direction byte to the last payload byte. A frame shorter than
// five bytes or whose length byte does not match its size is not right.
bool CheckByteRight(std::span<const std::uint8_t> frame);

class FrameRecorder {
  public:
    using Sink = std::function<void(const FrameRecord&)>;
    // How long a run of skipped bytes stays open without another one.
    static constexpr std::uint32_t kRunQuietMs = 20;
    // The longest record; a run that reaches it ends there and the next byte starts the next.
    static constexpr std::size_t kMaxRecordBytes = 64 * 1024;

    explicit FrameRecorder(Clock& clock);
    ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    // Where the records go, in the order of the line.
    void setSink(Sink sink) { sink_ = std::move(sink); }

    // ---- Writes ----
    // bytes went out whole: a request (Frame) or a file chunk (RawData). Empty writes are none.
    void wrote(std::span<const std::uint8_t> bytes, RecordKind kind);
    // A frame written byte by byte stopped after these bytes (none: nothing is recorded).
    void cutShort(std::span<const std::uint8_t> sent);

    // ---- Reads ----
    // A byte read, as the receiver took it.
    void received(std::uint8_t byte, FrameReceiver::Took took);
    // The receiver starts afresh or stops: a frame it had begun is cut short, the run ends.
    void receiverRestarted();
    // Ends the open run of skipped bytes now.
    void endRun();

  private:
    void Emit(std::int64_t timeMs, RecordDirection direction, RecordKind kind,
              std::span<const std::uint8_t> bytes);
    // The frame being received is lost (see receiverRestarted).
    void LoseFrame();
    void AddToRun(std::span<const std::uint8_t> bytes, std::int64_t firstByteMs);
    void OnRunTimer();

    Clock& clock_;
    Sink sink_;
    FrameRecord record_;  // reused for every record handed to the sink

    // The frame being received, from its start byte on, and when its first byte came.
    std::vector<std::uint8_t> frame_;
    std::int64_t frameMs_ = 0;
    // The open run of skipped bytes.
    std::vector<std::uint8_t> run_;
    std::int64_t runMs_ = 0;
    std::uint32_t lastSkipTick_ = 0;  // Clock::nowMs of its last byte
    Clock::TimerId runTimer_ = 0;
};

}  // namespace pellicor
