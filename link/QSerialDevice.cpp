#include "link/QSerialDevice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSerialPortInfo>
#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace pellicor {

namespace {

QSerialPort::Parity ToQt(Parity parity) {
    switch (parity) {
        case Parity::Even:
            return QSerialPort::EvenParity;
        case Parity::Odd:
            return QSerialPort::OddParity;
        case Parity::None:
            break;
    }
    return QSerialPort::NoParity;
}

#ifdef Q_OS_UNIX
// Where the device of a port name lives: a path as it is, a bare name under /dev.
QString DeviceLocation(const QString& name) {
    if (name.contains(QLatin1Char('/'))) {
        return QFileInfo(name).absoluteFilePath();
    }
    return QStringLiteral("/dev/") + name;
}

// Whether the file is a terminal device (as every serial port is).
bool IsTerminal(const QString& location) {
    const int fd =
        ::open(QFile::encodeName(location).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;  // not known: the open error stands as it is
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}
#endif

}  // namespace

QSerialDevice::QSerialDevice(QObject* parent) : QObject(parent) {
    connect(&port_, &QSerialPort::readyRead, this, &QSerialDevice::onReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &QSerialDevice::onError);
}

QSerialDevice::~QSerialDevice() {
    port_.disconnect(this);
    port_.close();
}

bool QSerialDevice::open(const std::string& name) {
    if (port_.isOpen()) {
        lastError_ = EBUSY;
        return false;
    }
    lossPending_ = false;
    arrivalDeferred_ = false;
    if (name.empty()) {
        lastError_ = ENOENT;  // no port chosen: there is no device to open
        return false;
    }
    const QString qname = QString::fromStdString(name);
#ifdef Q_OS_UNIX
    const QString location = DeviceLocation(qname);
    if (!QFileInfo::exists(location)) {
        lastError_ = ENOENT;
        return false;
    }
    port_.setPortName(location);
#else
    port_.setPortName(qname);
#endif
    if (!port_.open(QIODevice::ReadWrite)) {
        switch (port_.error()) {
            case QSerialPort::DeviceNotFoundError:
                lastError_ = ENOENT;
                break;
            case QSerialPort::PermissionError:
#ifdef Q_OS_UNIX
                // Qt reports a port locked by another program as a permission error too.
                lastError_ = QFileInfo(location).isReadable() && QFileInfo(location).isWritable()
                                 ? EBUSY
                                 : EACCES;
#else
                lastError_ = EACCES;
#endif
                break;
            case QSerialPort::OpenError:
                lastError_ = EBUSY;
                break;
            default:
#ifdef Q_OS_UNIX
                // A file that is no terminal (/dev/null, a regular file) takes no serial
                // settings: say so rather than give no reason.
                lastError_ = IsTerminal(location) ? -1 : ENOTTY;
#else
                lastError_ = -1;
#endif
                break;
        }
        port_.clearError();
        return false;
    }
#ifdef Q_OS_UNIX
    if (::flock(static_cast<int>(port_.handle()), LOCK_EX | LOCK_NB) != 0) {
        port_.close();
        port_.clearError();
        lastError_ = EBUSY;
        return false;
    }
#endif
    port_.clearError();
    lastError_ = 0;
    return true;
}

void QSerialDevice::configure(const LineSettings& settings) {
    port_.setBaudRate(settings.baudRate);
    port_.setDataBits(QSerialPort::Data8);
    if (settings.parity) {
        port_.setParity(ToQt(*settings.parity));
    }
    if (settings.stopBits) {
        port_.setStopBits(*settings.stopBits == StopBits::Two ? QSerialPort::TwoStop
                                                              : QSerialPort::OneStop);
    }
    if (settings.rtsOn) {
        // RTS can be held only without hardware flow control, which would drive it itself.
        if (port_.flowControl() == QSerialPort::HardwareControl) {
            port_.setFlowControl(QSerialPort::NoFlowControl);
        }
        port_.setRequestToSend(true);
    }
    // A line that refuses a setting (a pseudo-terminal has no modem lines) runs with what it took.
    port_.clearError();
}

void QSerialDevice::close() {
    lossPending_ = false;
    arrivalDeferred_ = false;
    if (port_.isOpen()) {
        port_.close();
    }
    port_.clearError();
}

void QSerialDevice::setArrivalHandler(std::function<void()> handler) {
    arrival_ = std::move(handler);
}

void QSerialDevice::setLostHandler(std::function<void()> handler) {
    lost_ = std::move(handler);
}

bool QSerialDevice::isOpen() const {
    return port_.isOpen() && !lossPending_;
}

bool QSerialDevice::write(std::span<const std::uint8_t> bytes) {
    if (!isOpen()) {
        return false;
    }
    if (bytes.empty()) {
        return true;
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (port_.write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
        port_.clear(QSerialPort::Output);
        port_.clearError();
        return false;
    }
    // Ten bits a byte at the line's rate, twice over, and a second for the system.
    const qint64 rate = std::max<qint64>(port_.baudRate(), 300);
    const qint64 budgetMs = 1000 + size * 10 * 1000 * 2 / rate;
    QElapsedTimer timer;
    timer.start();
    bool ok = true;
    ++blocking_;
    while (isOpen() && port_.bytesToWrite() > 0) {
        const qint64 left = budgetMs - timer.elapsed();
        if (left <= 0 || !port_.waitForBytesWritten(static_cast<int>(left))) {
            ok = port_.bytesToWrite() == 0;
            break;
        }
    }
    --blocking_;
    ok = ok && isOpen();
    if (!ok && port_.isOpen()) {
        port_.clear(QSerialPort::Output);  // a failed write sends nothing later
    }
    port_.clearError();
    afterBlockingCall();
    return ok;
}

std::optional<std::uint8_t> QSerialDevice::readByte(std::uint32_t waitMs) {
    if (!isOpen()) {
        return std::nullopt;
    }
    if (port_.bytesAvailable() == 0) {
        ++blocking_;
        // Also with no wait: this takes what the system has received but not yet handed on.
        port_.waitForReadyRead(static_cast<int>(std::min<std::uint32_t>(waitMs, INT32_MAX)));
        --blocking_;
        port_.clearError();
        afterBlockingCall();
    }
    char c = 0;
    if (!isOpen() || !port_.getChar(&c)) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(c);
}

void QSerialDevice::onReadyRead() {
    if (blocking_ > 0) {
        // A blocking read or write is running: its caller is the reader now. The handler gets
        // its turn from the event loop once that call has returned.
        arrivalDeferred_ = true;
        return;
    }
    if (arrival_ && isOpen()) {
        auto handler = arrival_;
        handler();
    }
}

void QSerialDevice::afterBlockingCall() {
    if (blocking_ > 0 || !arrivalDeferred_) {
        return;
    }
    arrivalDeferred_ = false;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (port_.bytesAvailable() > 0) {
                onReadyRead();
            }
        },
        Qt::QueuedConnection);
}

bool QSerialDevice::hungUp() {
#ifdef Q_OS_UNIX
    pollfd fd{static_cast<int>(port_.handle()), POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    return false;
#endif
}

void QSerialDevice::onError(QSerialPort::SerialPortError error) {
    if (!port_.isOpen() || lossPending_) {
        return;
    }
    // A removed device reports a resource error. A terminal whose other end has gone (the
    // simulator, a pseudo-terminal) reads as an empty read, which Qt reports as a read error:
    // the hang-up tells the two apart from a passing fault.
    const bool gone =
        error == QSerialPort::ResourceError ||
        ((error == QSerialPort::ReadError || error == QSerialPort::WriteError) && hungUp());
    if (!gone) {
        return;
    }
    lossPending_ = true;
    QMetaObject::invokeMethod(this, &QSerialDevice::finishLoss, Qt::QueuedConnection);
}

void QSerialDevice::finishLoss() {
    if (!lossPending_) {
        return;  // closed by its owner meanwhile
    }
    lossPending_ = false;
    port_.close();
    port_.clearError();
    if (lost_) {
        auto handler = lost_;
        handler();
    }
}

std::vector<std::string> QtPortProvider::listPorts() {
    std::vector<std::string> names;
    const auto ports = QSerialPortInfo::availablePorts();
    names.reserve(static_cast<std::size_t>(ports.size()));
    for (const auto& info : ports) {
        names.push_back(info.portName().toStdString());
    }
    return names;
}

std::unique_ptr<PortDevice> QtPortProvider::createDevice() {
    return std::make_unique<QSerialDevice>();
}

}  // namespace pellicor
