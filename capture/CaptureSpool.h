#pragma once
// Every record of the frame console, kept for "Save Capture As…" without holding it in memory
// (Qt Core only).
//
// - Records are kept as the capture's packets (see capture/Pcapng) in a spool in the system's
//   temporary folder, and only in an absolute, existing one. Its files are unlinked as soon as
//   they are made (made without a name at all where the file system allows), so nothing is left
//   behind whatever ends the program.
// - The spool is capped at 1 GiB, kept as two segments of 512 MiB: when the newer one is full,
//   the older one is dropped and a new one started. A capture saved past the cap holds the most
//   recent records, and its section comment says how many were dropped.
// - A spool that cannot be made or written does not stop the recording: the spool keeps the
//   reason, keeps what it had written, and keeps the most recent 100,000 records from then on in
//   memory; the saved capture's comment says how many records were lost and why. clear() tries
//   the spool again.
// - Packets gather into writes of 64 KiB; a snapshot writes what has gathered first.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "files/UnlinkedFiles.h"
#include "link/FrameRecorder.h"

class QIODevice;

namespace pellicor {

class CaptureSpool {
  public:
    // What a save writes, fixed when it was taken (a save asked for before a file dialog writes
    // what was there when the dialog opened).
    class Snapshot {
      public:
        Snapshot();
        ~Snapshot();
        Snapshot(const Snapshot&);
        Snapshot& operator=(const Snapshot&);
        std::int64_t records() const;  // records the save writes

      private:
        friend class CaptureSpool;
        struct Data;
        std::shared_ptr<const Data> d_;
    };

    static constexpr std::int64_t kDefaultSegmentBytes = std::int64_t{512} * 1024 * 1024;
    static constexpr std::size_t kMemoryRecords = 100'000;

    CaptureSpool();
    ~CaptureSpool();
    CaptureSpool(const CaptureSpool&) = delete;
    CaptureSpool& operator=(const CaptureSpool&) = delete;

    void append(const FrameRecord& record);
    // Writes the packets gathered so far.
    void flush();
    // Forgets every record; the next one starts the spool afresh (tried again after a failure).
    void clear();

    Snapshot snapshot();
    // Writes the snapshot's capture to path, replacing the file atomically. Returns what went
    // wrong, or an empty text when the file was written.
    QString saveTo(const QString& path, const Snapshot& snapshot) const;
    // The same onto an open device.
    QString writeTo(QIODevice& out, const Snapshot& snapshot) const;

    std::int64_t records() const { return records_; }  // since the last clear()
    std::int64_t dropped() const { return droppedByCap_ + droppedInMemory_; }
    // Why the spool could not be made or written; empty while it is written.
    QString error() const { return error_; }
    std::int64_t segmentBytes() const { return segmentBytes_; }
    void setSegmentBytes(std::int64_t bytes);

  private:
    using Segment = SpoolSegment;  // one file of the spool
    bool Start();
    bool StartSegment();
    bool WritePending();
    void Fail(const QString& reason);
    void Remember(const QByteArray& packet);

    enum class State { NotStarted, Open, Failed };
    State state_ = State::NotStarted;
    QString folder_;
    std::vector<std::shared_ptr<Segment>> segments_;  // oldest first, two at most
    QByteArray pending_;                              // packets not written yet
    std::int64_t pendingRecords_ = 0;
    std::int64_t records_ = 0;
    std::int64_t droppedByCap_ = 0;
    std::int64_t droppedInMemory_ = 0;
    std::int64_t segmentBytes_ = kDefaultSegmentBytes;
    QString error_;
    // After a failure: the most recent packets.
    std::deque<QByteArray> memory_;
};

}  // namespace pellicor
