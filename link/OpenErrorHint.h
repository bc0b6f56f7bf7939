#pragma once
// What the user can do about a port that would not open: the line shown under an open-error
// message ("Open port error!!" in the status line, "open port %s error %d" in the configuration
// dialog). Chosen by the open error's code (errno on Linux and macOS, see PortDevice::lastError).

#include <QString>

namespace pellicor {

// The hint for an open error's code: no permission (EACCES), in use (EBUSY), no such device
// (ENOENT), not a serial port (ENOTTY). Empty for any other code.
QString OpenErrorHint(int code);

// The message, and the code's hint as a second line when there is one.
QString WithOpenErrorHint(const QString& message, int code);

}  // namespace pellicor
