#include "nodes/FileLocations.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace pellicor {

QString FileLocations::settingsFile() const {
    return QDir(settingsDir).filePath(QLatin1String(kSettingsFileName));
}

QString FileLocations::receivedFile() const {
    return QDir(dataDir).filePath(QLatin1String(kReceivedFileName));
}

bool IsSystemProgramFolder(const QString& folder) {
    const QString path = QDir::cleanPath(folder);
    for (const QLatin1String root :
         {QLatin1String("/usr"), QLatin1String("/bin"), QLatin1String("/sbin")}) {
        if (path == root || path.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

FileLocations ChooseFileLocations(const QString& exeDir, const WritableProbe& writable,
                                  const FileLocations& userFolders) {
    if (!exeDir.isEmpty() && !IsSystemProgramFolder(exeDir) && writable(exeDir))
        return FileLocations(exeDir);
    return userFolders;
}

FileLocations UserFileLocations() {
    // The generic folders with the program's name: the organisation name that the application
    // object carries is no folder of ours.
    const auto folder = [](QStandardPaths::StandardLocation where) {
        return QDir(QStandardPaths::writableLocation(where)).filePath(QStringLiteral("Pellicor"));
    };
    return {folder(QStandardPaths::GenericConfigLocation),
            folder(QStandardPaths::GenericDataLocation)};
}

bool CanCreateFilesIn(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".pellicor-probe-XXXXXX")));
    return probe.open();  // removed again when the probe goes
}

FileLocations FileLocationsFor(const QString& exeDir) {
    return ChooseFileLocations(exeDir, CanCreateFilesIn, UserFileLocations());
}

}  // namespace pellicor
