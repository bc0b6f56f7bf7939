#include "config/IdentityReader.h"

#include <algorithm>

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
    port_ = ports_.createDevice();
    if (!port_->open(portName)) {
        const int code = port_->lastError();
        port_.reset();
        return AdapterPortError{code, QStringLiteral("open port %1 error %2 ")
                                          .arg(QString::fromStdString(portName))
                                          .arg(code)};
    }
    port_->configure(settings);
    DiscardPendingInput(*port_);

    portName_ = portName;
    reply_ = reply;
    std::fill(reply_.begin(), reply_.end(), std::uint8_t{0});
    filled_ = 0;
    received_ = 0;
    lost_ = false;
    done_ = std::move(done);
    running_ = true;
    // The device closes itself when it goes away; the reading only notes it.
    port_->setLostHandler([this] { lost_ = true; });
    port_->setArrivalHandler([this] { OnArrival(); });
    timer_ = clock_.callAfter(kIdentityReadMs, [this] {
        timer_ = 0;
        Finish();
    });
    port_->write(IdentifyRequest());  // a failed write shows as no answer
    return std::nullopt;
}

void IdentityReader::OnArrival() {
    if (!running_ || !port_)
        return;
    // Everything that has arrived is taken off the line; what does not fit the buffer is dropped.
    while (auto byte = port_->readByte(0)) {
        ++received_;
        if (filled_ < reply_.size())
            reply_[filled_++] = *byte;
    }
}

void IdentityReader::Finish() {
    if (!running_)
        return;
    OnArrival();  // bytes in by now that no arrival has reported yet
    Release();
    IdentityReading reading;
    reading.portName = portName_;
    reading.identity = DecodeIdentity(reply_);
    reading.bytes = received_;
    reading.portLost = lost_;
    // The handler may start the next reading: it runs on a copy.
    const Done done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(reading);
}

void IdentityReader::stop() {
    if (!running_)
        return;
    if (timer_ != 0)
        clock_.cancel(timer_);
    Release();
    done_ = nullptr;
}

void IdentityReader::Release() {
    running_ = false;
    timer_ = 0;
    if (port_) {
        port_->setArrivalHandler({});
        port_->setLostHandler({});
        port_->close();
        port_.reset();
    }
}

}  // namespace pellicor
