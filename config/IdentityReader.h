#pragma once
// The identity test ("Testing Port"): on a port of its own, opened exclusively and set to the
// chosen line settings, the input already waiting is dropped and the identity request
// 02 00 01 00 01 written in one write; every byte that arrives within the following second is
// collected (through the port's arrival handler, on the event loop), the first ones kept from
// offset 0, the rest dropped. When the second is over the port is closed and the reading is
// reported: the decoded identity, or none when no device answered.
//
// Nothing blocks: start() returns once the request is written, and the reading runs as a
// request (link/Request.h) whose raw reply lasts the second. A port that goes away meanwhile is
// closed by its device; the reading ends then and says so.

#include <QCoroTask>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // The port would not open: nothing else happened (nothing was written, nothing read).
    std::optional<AdapterPortError> openError;
    // The reading was ended early by its owner (stop(), or the next reading): nothing to report.
    bool stopped = false;
    std::optional<IdentityInfo> identity;  // none: no device answered
    std::vector<std::uint8_t> reply;       // the reply's first bytes, as many as the reading kept
    std::size_t bytes = 0;                 // bytes received (also those not kept)
    bool portLost = false;                 // the port went away during the second

    // What went wrong, for every front end alike: a port that went away during the second is
    // reported as lost (PortLost, "The port COM3 was closed: the device is gone"), whatever had
    // arrived before; else no answer is "No device detected" (NoReply). None: the identity came.
    std::optional<SessionError> error() const;
};

class IdentityReader {
  public:
    IdentityReader(PortProvider& ports, Clock& clock);
    ~IdentityReader();  // a running reading ends at once, stopped; its port is closed
    IdentityReader(const IdentityReader&) = delete;
    IdentityReader& operator=(const IdentityReader&) = delete;

    // One reading (a running one ends first, stopped). The port that cannot be opened gives its
    // error ("open port %s error %d ", with the blank the text has always had) at once: the task
    // is then ready. Otherwise the request is written before read() returns, and the task ends
    // with the reading once its port has been closed, keeping the reply's first keep bytes.
    QCoro::Task<IdentityReading> read(std::string portName, LineSettings settings,
                                      std::size_t keep);
    bool running() const { return stop_ != nullptr; }
    // Ends a running reading at once (it gives a reading marked stopped); its port is closed.
    void stop();

  private:
    PortProvider& ports_;
    Clock& clock_;
    JobStop* stop_ = nullptr;  // the running reading's
};

}  // namespace pellicor
