#include "config/IdentityReader.h"

#include <algorithm>

#include "link/Request.h"
#include "protocol/Commands.h"

namespace pellicor {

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

std::optional<AdapterPortError> IdentityReader::start(const std::string& portName,
                                                      const LineSettings& settings,
                                                      std::span<std::uint8_t> reply, Done done) {
    stop();
    auto run = std::make_unique<Run>();
    run->port = ports_.createDevice();
    if (!run->port->open(portName)) {
        const int code = run->port->lastError();
        return AdapterPortError{code, QStringLiteral("open port %1 error %2 ")
                                          .arg(QString::fromStdString(portName))
                                          .arg(code)};
    }
    run->port->configure(settings);
    DiscardPendingInput(*run->port);

    run->portName = portName;
    run->reply = reply;
    std::fill(reply.begin(), reply.end(), std::uint8_t{0});
    run->done = std::move(done);
    // The device closes itself when it goes away; the reading ends there.
    run->port->setLostHandler([stop = &run->stop] { stop->stop(JobEnd::PortLost); });
    previous_ = std::move(run_);
    run_ = std::move(run);
    running_ = true;
    run_->task = Read(*run_);  // runs until its wait: the request is written
    return std::nullopt;
}

QCoro::Task<> IdentityReader::Read(Run& run) {
    const Answer answer =
        co_await Request(RequestLink{*run.port, clock_, run.stop}, IdentifyRequest(),
                         ReplyMatch::RawFor(run.reply.size()), kIdentityReadMs);
    if (run.stop.stopped() && run.stop.reason() != JobEnd::PortLost)
        co_return;  // stopped: no report
    Release(run);
    running_ = false;
    std::copy(answer.raw.begin(), answer.raw.end(), run.reply.begin());
    IdentityReading reading;
    reading.portName = run.portName;
    reading.identity = DecodeIdentity(run.reply);
    reading.bytes = answer.received;
    reading.portLost = run.stop.reason() == JobEnd::PortLost;
    // The handler may start the next reading: nothing of this one is touched after it.
    const Done done = std::move(run.done);
    run.done = nullptr;
    if (done)
        done(reading);
}

void IdentityReader::stop() {
    if (!running_)
        return;
    running_ = false;
    run_->done = nullptr;
    run_->stop.stop(JobEnd::Cancelled);  // the request ends at once; the reading reports nothing
    Release(*run_);
}

void IdentityReader::Release(Run& run) {
    if (run.port) {
        run.port->setArrivalHandler({});
        run.port->setLostHandler({});
        run.port->close();
    }
}

}  // namespace pellicor
