/*
 * Decides which folders hold the settings file and the received file. FileLocationsFor() prefers
 * the program's own folder when files can be created in it, and otherwise takes the user's
 * folders. UserFileLocations() gathers those from the environment or from Qt, depending on the
 * platform; the overload with a UserEnvironment applies the rules to values passed in, without
 * reading the process environment. A folder that cannot be determined stays empty, and so does the
 * path of the file in it.
 */
#include "nodes/FileLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtGlobal>

namespace pellicor {

namespace {

// A folder from the environment counts only as an absolute path; "/" and below is absolute
// whatever the working folder is.
bool IsAbsoluteFolder(const QString& path) {
    return !path.isEmpty() && QDir::isAbsolutePath(path);
}

// Why the home folder cannot hold the user's folders; empty when it can.
QString HomeProblem(const QString& home) {
    // The order matters, as each test relies on the ones before it. Cleaning the path first makes
    // "/home/.." count as the root folder too.
    if (home.isEmpty())
        return QStringLiteral("HOME is not set");
    if (!QDir::isAbsolutePath(home))
        return QStringLiteral("HOME (\"%1\") is not an absolute path").arg(home);
    if (QDir::cleanPath(home) == QDir::rootPath())
        return QStringLiteral("HOME is the root folder");
    if (!QFileInfo(home).isDir())
        return QStringLiteral("the home folder \"%1\" does not exist").arg(home);
    return {};
}

}  // namespace

QString FileLocations::settingsFile() const {
    // An empty folder must give an empty path, because QDir takes an empty name for the current
    // folder and the file would land wherever the program was started.
    return settingsDir.isEmpty() ? QString()
                                 : QDir(settingsDir).filePath(QLatin1String(kSettingsFileName));
}

QString FileLocations::receivedFile() const {
    return dataDir.isEmpty() ? QString() : QDir(dataDir).filePath(QLatin1String(kReceivedFileName));
}

bool IsSystemProgramFolder(const QString& folder) {
    const QString path = QDir::cleanPath(folder);
    for (const QLatin1String root :
         {QLatin1String("/usr"), QLatin1String("/bin"), QLatin1String("/sbin")}) {
        // The added slash makes "/usr/bin" match while "/usrlocal" does not. The comparison is on
        // text only, after cleanPath() has removed trailing slashes and ".." parts.
        if (path == root || path.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

FileLocations ChooseFileLocations(const QString& exeDir, const WritableProbe& writable,
                                  const FileLocations& userFolders) {
    // The probe comes last because CanCreateFilesIn() really creates a file. A system folder is
    // turned down before that, even for a user who could write there.
    if (!exeDir.isEmpty() && !IsSystemProgramFolder(exeDir) && writable(exeDir))
        return FileLocations(exeDir);
    return userFolders;
}

FileLocations UserFileLocations(const UserEnvironment& env) {
    // The generic folders with the program's name: the organisation name that the application
    // object carries is no folder of ours.
    const QString homeProblem = HomeProblem(env.home);
    // An absolute XDG value wins even when HOME is unusable, and a relative one is ignored. With
    // home "/home/ana" and no XDG value, ".config" gives "/home/ana/.config/Pellicor".
    const auto folder = [&](const QString& xdg, const char* underHome) {
        QString base;
        if (IsAbsoluteFolder(xdg))
            base = QDir::cleanPath(xdg);
        else if (homeProblem.isEmpty())
            base = QDir::cleanPath(env.home + QLatin1Char('/') + QLatin1String(underHome));
        return base.isEmpty() ? QString() : base + QStringLiteral("/Pellicor");
    };
    FileLocations user(folder(env.configHome, ".config"), folder(env.dataHome, ".local/share"));
    // The two folders can fail separately: with HOME unset and only XDG_CONFIG_HOME usable, just
    // the received files are listed. A folder is empty only when homeProblem has text, so the
    // message below has a reason to show.
    QStringList unkept;
    if (user.settingsDir.isEmpty())
        unkept << QStringLiteral("node settings (%1)").arg(QLatin1String(kSettingsFileName));
    if (user.dataDir.isEmpty())
        unkept << QStringLiteral("received files (%1)").arg(QLatin1String(kReceivedFileName));
    if (!unkept.isEmpty()) {
        // Both texts go into one arg() call, which fills the places in a single pass; chained
        // calls could replace a "%1" that happens to be part of the HOME path.
        user.missing = QStringLiteral(
                           "There is no folder to keep %1 in: %2. They are not saved; set HOME "
                           "to your home folder (or XDG_CONFIG_HOME and XDG_DATA_HOME to absolute "
                           "paths) and start Pellicor again.")
                           .arg(unkept.join(QStringLiteral(" and ")), homeProblem);
    }
    return user;
}

FileLocations UserFileLocations() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const auto variable = [](const char* name) {
        return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QString();
    };
    return UserFileLocations(
        {variable("HOME"), variable("XDG_CONFIG_HOME"), variable("XDG_DATA_HOME")});
#else
    // The system's own folders for configuration and data.
    const auto folder = [](QStandardPaths::StandardLocation where) {
        // An empty base is passed on as empty, so the program's folder name is never resolved
        // against the working folder.
        const QString base = QStandardPaths::writableLocation(where);
        return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Pellicor"));
    };
    return {folder(QStandardPaths::GenericConfigLocation),
            folder(QStandardPaths::GenericDataLocation)};
#endif
}

bool CanCreateFilesIn(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".pellicor-probe-XXXXXX")));
    // Creating a file also finds out about a missing folder or a read-only file system, which
    // permission bits alone would not show.
    return probe.open();  // removed again when the probe goes
}

FileLocations FileLocationsFor(const QString& exeDir) {
    return ChooseFileLocations(exeDir, CanCreateFilesIn, UserFileLocations());
}

}  // namespace pellicor
