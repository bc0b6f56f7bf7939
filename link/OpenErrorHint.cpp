#include "link/OpenErrorHint.h"

#include <cerrno>

namespace pellicor {

QString OpenErrorHint(int code) {
    switch (code) {
        case EACCES:
#ifdef __linux__
            // Serial devices belong to the dialout group on Debian and most other distributions;
            // a new group membership counts from the next login.
            return QStringLiteral(
                "permission denied: add your user to the dialout group and log in again");
#else
            return QStringLiteral("permission denied: your user may not open this device");
#endif
        case EBUSY:
            return QStringLiteral("in use by another program");
        case ENOENT:
            return QStringLiteral("no such device");
        case ENOTTY:
            return QStringLiteral("not a serial port");
        default:
            return {};
    }
}

QString WithOpenErrorHint(const QString& message, int code) {
    const QString hint = OpenErrorHint(code);
    return hint.isEmpty() ? message : message + QLatin1Char('\n') + hint;
}

}  // namespace pellicor
