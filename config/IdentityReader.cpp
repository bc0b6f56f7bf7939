/*
 * Asks whether an adapter answers on a port: opens it, sends one identity request, collects the
 * reply for a fixed time and decodes it. read() is a coroutine whose stop switch lives in its own
 * frame; stop_ points to it while the request runs, which is how stop(), the next read() and the
 * destructor end it early.
 */
#include "config/IdentityReader.h"

#include <memory>

#include "link/Request.h"
#include "protocol/Commands.h"

namespace pellicor {

// A reading that was stopped or whose port did not open also has no identity, so openError and
// stopped need testing before this.
std::optional<SessionError> IdentityReading::error() const {
    if (portLost)
        return PortGoneError(portName);
    if (!identity)
        return NoDeviceError();
    return std::nullopt;
}

IdentityReader::IdentityReader(PortProvider& ports, Clock& clock) : ports_(ports), clock_(clock) {}

IdentityReader::~IdentityReader() {
    stop();
}

QCoro::Task<IdentityReading> IdentityReader::read(std::string portName, LineSettings settings,
                                                  std::size_t keep) {
    stop();
    IdentityReading reading;
    reading.portName = portName;
    std::unique_ptr<PortDevice> port = ports_.createDevice();
    if (!port->open(portName)) {
        const int code = port->lastError();
        reading.openError = AdapterPortError{code, QStringLiteral("open port %1 error %2 ")
                                                       .arg(QString::fromStdString(portName))
                                                       .arg(code)};
        co_return reading;
    }
    port->configure(settings);
    DiscardPendingInput(*port);

    JobStop stop;
    stop_ = &stop;
    // The device closes itself when it goes away; the reading ends there.
    port->setLostHandler([&stop] { stop.stop(JobEnd::PortLost); });
    const Answer answer = co_await Request(RequestLink{*port, clock_, stop}, IdentifyRequest(),
                                           ReplyMatch::RawFor(keep), kIdentityReadMs);
    // A later reading may have put its own switch here by now; that one must stay.
    if (stop_ == &stop)
        stop_ = nullptr;
    port->setArrivalHandler({});
    port->setLostHandler({});
    port->close();

    reading.portLost = stop.reason() == JobEnd::PortLost;
    reading.stopped = stop.stopped() && !reading.portLost;
    reading.reply = answer.raw;
    reading.bytes = answer.received;
    if (!reading.stopped)
        reading.identity = DecodeIdentity(reading.reply);
    co_return reading;
}

void IdentityReader::stop() {
    if (JobStop* running = stop_) {
        // Cleared first, because the reading can resume inside the call below.
        stop_ = nullptr;
        running->stop(JobEnd::Cancelled);  // the request ends at once, and so does the reading
    }
}

}  // namespace pellicor
