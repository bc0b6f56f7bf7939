/*
 * Sets up a pseudo-terminal pair and collects what arrives at the master end, both when the event
 * loop reports data and when a caller asks for it.
 */
#include "SilentPty.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdlib>

namespace pellicor::test {

SilentPty::SilentPty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        return;
    const char* name =
        ::grantpt(master_) == 0 && ::unlockpt(master_) == 0 ? ::ptsname(master_) : nullptr;
    // Each early return leaves keeper_ at -1, so ok() reports failure.
    if (name == nullptr)
        return;
    path_ = QString::fromLocal8Bit(name);
    keeper_ = ::open(name, O_RDWR | O_NOCTTY);
    if (keeper_ < 0)
        return;
    // Raw, so that the terminal echoes and translates nothing before the program sets it.
    termios t{};
    ::tcgetattr(keeper_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(keeper_, TCSANOW, &t);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
}

SilentPty::~SilentPty() {
    // The notifier goes first because it must not watch a descriptor that is already closed.
    notifier_.reset();
    if (keeper_ >= 0)
        ::close(keeper_);
    if (master_ >= 0)
        ::close(master_);
}

QByteArray SilentPty::received() {
    drain();
    return received_;
}

void SilentPty::drain() {
    char buffer[256];
    for (;;) {
        // The master is non-blocking, so an empty terminal gives -1 and ends the loop instead of
        // hanging.
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0)
            return;
        received_.append(buffer, static_cast<qsizetype>(got));
    }
}

}  // namespace pellicor::test
