#pragma once
// The real serial device on QSerialPort, and the system's port list on QSerialPortInfo.
//
// Opening is exclusive: besides QSerialPort's own lock file the device takes an flock() on the
// open descriptor, which also holds against a second opening through another path (a symlink) and
// for processes that may ignore the terminal's exclusive mode.
//
// Error codes of a failed open (Linux and macOS): ENOENT (2) when the device does not exist or no
// name is given, EBUSY (16) when it is open elsewhere, EACCES (13) when the user may not open it,
// -1 for anything the system does not describe.

#include <QObject>
#include <QSerialPort>

#include "link/PortDevice.h"

namespace pellicor {

class QSerialDevice final : public QObject, public PortDevice {
    Q_OBJECT

  public:
    explicit QSerialDevice(QObject* parent = nullptr);
    ~QSerialDevice() override;

    // A port name as the system lists it (ttyUSB0, COM3) or, on Linux and macOS, a device path
    // (anything with a '/', relative paths taken from the current directory).
    bool open(const std::string& name) override;
    int lastError() const override { return lastError_; }
    void configure(const LineSettings& settings) override;
    void close() override;
    void setArrivalHandler(std::function<void()> handler) override;
    void setLostHandler(std::function<void()> handler) override;

    bool isOpen() const override;
    // Writes synchronously: returns once every byte has gone to the device, or fails (and drops
    // what is left) when it has not within a time that the baud rate allows.
    bool write(std::span<const std::uint8_t> bytes) override;
    std::optional<std::uint8_t> readByte(std::uint32_t waitMs) override;

  private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void finishLoss();
    bool hungUp();
    void afterBlockingCall();

    QSerialPort port_;
    int lastError_ = 0;
    // The device went away; it is closed and reported from the event loop, so that a wait that
    // is still running inside QSerialPort never has the port pulled from under it.
    bool lossPending_ = false;
    // Inside a blocking call of QSerialPort (which may emit readyRead itself).
    int blocking_ = 0;
    bool arrivalDeferred_ = false;
    std::function<void()> arrival_;
    std::function<void()> lost_;
};

class QtPortProvider final : public PortProvider {
  public:
    std::vector<std::string> listPorts() override;
    std::unique_ptr<PortDevice> createDevice() override;
};

}  // namespace pellicor
