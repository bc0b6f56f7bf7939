#pragma once
// The message for a file that could not be opened, read, created or written: the action, the
// file's name and the system's reason, as in: Cannot write file "/home/ana/Manager.ini": Permission
// denied.

#include <QDir>
#include <QString>

namespace pellicor {

inline QString FileErrorText(const char* action, const QString& path, const QString& reason) {
    return QStringLiteral("Cannot %1 file \"%2\": %3")
        .arg(QLatin1String(action), QDir::toNativeSeparators(path), reason);
}

}  // namespace pellicor
