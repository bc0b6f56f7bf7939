#pragma once
// The identity test ("Testing Port"): on a port of its own, opened exclusively and set to the
// chosen line settings, the input already waiting is dropped, the reply buffer cleared, and the
// identity request 02 00 01 00 01 written in one write; every byte that arrives within the
// following second is collected (through the port's arrival handler, on the event loop) into the
// reply buffer from offset 0, what does not fit it is dropped. When the second is over the port is
// closed and the reading is reported: the decoded identity, or none when no device answered.
//
// Nothing blocks: start() returns once the request is written, and the reading runs as a
// request (link/Request.h) whose raw reply lasts the second. A port that goes away meanwhile is
// closed by its device; the reading ends then and says so.

#include <QCoroTask>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "link/Clock.h"
#include "link/Job.h"
#include "link/PortDevice.h"
#include "link/SessionError.h"
#include "protocol/Identity.h"
#include "protocol/LineSettings.h"

namespace pellicor {

// How long the reader collects the reply.
inline constexpr std::uint32_t kIdentityReadMs = 1000;

// A port of the adapter configuration that would not open: the system's error code and the
// text the configuration shows for it.
struct AdapterPortError {
    int code = 0;
    QString text;
};

// What a reading found.
struct IdentityReading {
    std::string portName;
    std::optional<IdentityInfo> identity;  // none: no device answered
    std::size_t bytes = 0;                 // bytes received (also those the buffer could not hold)
    bool portLost = false;                 // the port went away during the second

    // What went wrong, for every front end alike: a port that went away during the second is
    // reported as lost (PortLost, "The port COM3 was closed: the device is gone"), whatever had
    // arrived before; else no answer is "No device detected" (NoReply). None: the identity came.
    std::optional<SessionError> error() const;
};

class IdentityReader {
  public:
    using Done = std::function<void(const IdentityReading&)>;

    IdentityReader(PortProvider& ports, Clock& clock);
    ~IdentityReader();  // a running reading ends without a report; its port is closed
    IdentityReader(const IdentityReader&) = delete;
    IdentityReader& operator=(const IdentityReader&) = delete;

    // Starts a reading (a running one ends first, without a report). The port that cannot be
    // opened gives its error ("open port %s error %d ", with the blank the text has always had)
    // and nothing else happens: the buffer is not touched and done never runs. Otherwise the
    // reading runs as above and done runs once, after the port has been closed. The buffer must
    // outlive the reading.
    std::optional<AdapterPortError> start(const std::string& portName, const LineSettings& settings,
                                          std::span<std::uint8_t> reply, Done done);
    bool running() const { return running_; }
    // Ends a running reading at once, without a report; its port is closed.
    void stop();

  private:
    // One reading: its port, its stop switch (a lost port stops it too) and its coroutine.
    struct Run {
        std::unique_ptr<PortDevice> port;
        std::string portName;
        std::span<std::uint8_t> reply;
        JobStop stop;
        Done done;
        QCoro::Task<> task;
    };

    QCoro::Task<> Read(Run& run);
    static void Release(Run& run);

    PortProvider& ports_;
    Clock& clock_;
    bool running_ = false;
    std::unique_ptr<Run> run_;
    // The reading before: its coroutine may still be on its way out (its report starts the next
    // reading), so it is destroyed only when the next one starts.
    std::unique_ptr<Run> previous_;
};

}  // namespace pellicor
