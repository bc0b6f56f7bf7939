#pragma once
// The one serial connection between the program and the host adapter: lists the system's ports,
// opens the chosen one exclusively, sets baud rate, data mode and flow control, closes it. All
// reads and writes of the program go through it (it is the program's ByteLink).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/PortDevice.h"

namespace pellicor {

class SerialPort final : public EventLink {
  public:
    explicit SerialPort(PortProvider& provider);
    ~SerialPort() override;

    // The system's serial ports, in the order the system gives them (unsorted, duplicates kept).
    std::vector<std::string> ListComPorts();
    // Opens the named port exclusively; false leaves the port closed.
    bool OpenPort(const std::string& name);
    // Applies the baud-rate index (-1: none chosen), the data-mode index (-1: keep parity and
    // stop bits) and the flow flag; sets the current baud rate and the status text
    // "The port opening in %s %d". With no baud rate chosen the status text is
    // "Please select Baud rate!!", the port is closed and the call fails.
    bool ConfigurePort(int baudIndex, int dataModeIndex, bool flowControl);
    // Closes the port if one is open; the port is then closed (the closed marker).
    void ClosePort();

    int currentBaudRate() const { return currentBaudRate_; }
    int lastOpenError() const { return lastOpenError_; }
    const std::string& portName() const { return portName_; }

    // Status texts for the status line.
    void setStatusHandler(std::function<void(const std::string&)> handler);
    // Event-driven receiving while open (see EventLink).
    void setArrivalHandler(std::function<void()> handler) override;
    // Runs once when the open port goes away on its own, after the port has been closed and the
    // status text reported.
    void setLostHandler(std::function<void()> handler);

    bool isOpen() const override;
    bool write(std::span<const std::uint8_t> bytes) override;
    std::optional<std::uint8_t> readByte(std::uint32_t waitMs) override;

  private:
    PortProvider& provider_;
    std::unique_ptr<PortDevice> device_;
    std::string portName_;
    int currentBaudRate_ = 9600;
    int lastOpenError_ = 0;
    std::function<void(const std::string&)> status_;
    std::function<void()> arrival_;
    std::function<void()> lost_;
};

}  // namespace pellicor
