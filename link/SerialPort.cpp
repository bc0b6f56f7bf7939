/*
 * Puts one lasting device behind the program's port and forwards reads, writes and events to it.
 * The device is made at the first OpenPort, and its handlers look up arrival_, status_ and lost_
 * at each event, so these may be set before any opening or changed later. ConfigurePort works only
 * after OpenPort has succeeded.
 */
#include "link/SerialPort.h"

#include <string>

#include "protocol/Tables.h"

namespace pellicor {

SerialPort::SerialPort(PortProvider& provider) : provider_(provider) {}

SerialPort::~SerialPort() {
    // The device's handlers capture this, so they are emptied before the close and the members'
    // destruction.
    if (device_) {
        device_->setArrivalHandler({});
        device_->setLostHandler({});
        device_->close();
    }
}

std::vector<std::string> SerialPort::ListComPorts() {
    return provider_.listPorts();
}

bool SerialPort::OpenPort(const std::string& name) {
    // One device serves every opening. It is never destroyed while the object lives, so a handler
    // that it is running (arrival, lost) may close or reopen the port safely.
    if (!device_) {
        device_ = provider_.createDevice();
        device_->setArrivalHandler([this] {
            // A copy: the handler may replace itself (a job's wait ends and the next begins).
            if (auto handler = arrival_) {
                handler();
            }
        });
        device_->setLostHandler([this] {
            if (status_) {
                status_(PortGoneText(portName_));
            }
            // Copied like the arrival handler: a setLostHandler call from inside it would
            // otherwise replace the function while it runs.
            if (lost_) {
                auto handler = lost_;
                handler();
            }
        });
    }
    // QSerialDevice refuses a second open with EBUSY, so a reopening needs this close first. A
    // failed open therefore also ends the earlier connection, and portName_ already holds the new
    // name.
    device_->close();
    portName_ = name;
    if (!device_->open(name)) {
        lastOpenError_ = device_->lastError();
        return false;
    }
    lastOpenError_ = 0;
    return true;
}

bool SerialPort::ConfigurePort(int baudIndex, int dataModeIndex, bool flowControl) {
    if (!isOpen()) {
        return false;
    }
    if (baudIndex == -1) {
        if (status_) {
            status_("Please select Baud rate!!");
        }
        // currentBaudRate_ keeps its earlier value here.
        ClosePort();
        return false;
    }
    const LineSettings settings = LineSettingsFor(baudIndex, dataModeIndex, flowControl);
    currentBaudRate_ = settings.baudRate;
    device_->configure(settings);
    if (status_) {
        status_("The port opening in " + portName_ + " " + std::to_string(currentBaudRate_));
    }
    return true;
}

void SerialPort::ClosePort() {
    if (device_) {
        device_->close();
    }
}

void SerialPort::setStatusHandler(std::function<void(const std::string&)> handler) {
    status_ = std::move(handler);
}

void SerialPort::setArrivalHandler(std::function<void()> handler) {
    arrival_ = std::move(handler);
}

void SerialPort::setLostHandler(std::function<void()> handler) {
    lost_ = std::move(handler);
}

bool SerialPort::isOpen() const {
    return device_ && device_->isOpen();
}

bool SerialPort::write(std::span<const std::uint8_t> bytes) {
    // isOpen() also covers the time before the first OpenPort, when device_ is still null.
    return isOpen() && device_->write(bytes);
}

std::optional<std::uint8_t> SerialPort::readByte(std::uint32_t waitMs) {
    if (!isOpen()) {
        return std::nullopt;
    }
    return device_->readByte(waitMs);
}

}  // namespace pellicor
