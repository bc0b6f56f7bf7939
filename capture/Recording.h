#pragma once
// What was on the session's port, both directions, as the recorder made its records: every
// record in the capture's spool (for "Save Capture As…") and the most recent ones in the frame
// console's model, which views attach to. The session owns one, fed by its link's recorder; it
// lasts as long as the session, across openings of the port, until clear().

#include "capture/CaptureSpool.h"
#include "capture/FrameConsoleModel.h"
#include "link/Clock.h"
#include "link/FrameRecorder.h"

namespace pellicor {

class Recording {
  public:
    explicit Recording(Clock& clock) : frames_(clock) {}
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // A record of the recorder: to the spool and the console's model.
    void append(const FrameRecord& record);
    // Forgets every record (the capture and the console's table); a new capture starts.
    void clear();

    // The capture, read-only (its counts, and writing a snapshot of it out).
    const CaptureSpool& capture() const { return spool_; }
    // What the capture holds now, for saving (the packets gathered so far are written first).
    CaptureSpool::Snapshot snapshot() { return spool_.snapshot(); }
    // The console's model of the most recent records, for the views.
    FrameConsoleModel& frames() { return frames_; }
    const FrameConsoleModel& frames() const { return frames_; }

  private:
    CaptureSpool spool_;
    FrameConsoleModel frames_;
};

}  // namespace pellicor
