#pragma once
// A raw serial device as the program opens it: a ByteLink that can be opened by name, set to a
// line configuration, closed, and that tells when bytes arrive or the device goes away.
// QSerialDevice implements it on QSerialPort; FakeLink (sim/) on the simulated adapter.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/EventLink.h"
#include "protocol/LineSettings.h"

namespace pellicor {

class PortDevice : public EventLink {
  public:
    // Opens the named port exclusively. On failure returns false and lastError() holds the
    // operating system's error code (errno on Linux and macOS) where there is one, else -1.
    virtual bool open(const std::string& name) = 0;
    virtual int lastError() const = 0;
    virtual void configure(const LineSettings& settings) = 0;
    // Closes the port if it is open. Idempotent.
    virtual void close() = 0;

    // Called once when an open port goes away on its own (unplugged adapter, peer gone). The
    // device is already closed when it runs.
    virtual void setLostHandler(std::function<void()> handler) = 0;
};

// The system's serial ports and a way to make devices to open them.
class PortProvider {
  public:
    virtual ~PortProvider() = default;
    // Port names in the order the system gives them, unsorted, duplicates kept.
    virtual std::vector<std::string> listPorts() = 0;
    virtual std::unique_ptr<PortDevice> createDevice() = 0;
};

// Reads and drops what has already arrived on the port: a reply is what comes after its request,
// not a late answer to an earlier one (Set All leaves the adapter's answer unread, and a port
// keeps what arrived before it was closed).
inline void DiscardPendingInput(PortDevice& port) {
    while (port.readByte(0)) {
    }
}

// The status text when the device of an open port goes away (an unplugged adapter).
inline std::string PortGoneText(const std::string& portName) {
    return "The port " + portName + " was closed: the device is gone";
}

}  // namespace pellicor
