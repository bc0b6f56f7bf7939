#pragma once
// Where the program keeps its two files: Manager.ini (the node settings) and FileRecive.txt (the
// received file blocks).
//
// A copy that runs from a folder it may write to (a portable copy, a build folder) keeps both
// beside the executable. An installed copy keeps Manager.ini in the user's configuration folder
// (~/.config/Pellicor on Linux) and FileRecive.txt in the user's data folder
// (~/.local/share/Pellicor). The system's program folders (/usr, /bin, /sbin) count as installed
// even for a user who may write there (root), so nothing is ever written among the installed
// programs. The folders are made when a file is first written, not when the program starts.
//
// The user's folders follow the XDG rules: $XDG_CONFIG_HOME and $XDG_DATA_HOME when they are
// absolute paths (relative ones are ignored), else ~/.config and ~/.local/share. Without a usable
// home folder ($HOME unset, relative, "/" or missing) a folder that needs it is not there: the
// window says so once, and a file that would go there is not saved (with a message), rather than
// landing in "/" or in whatever the working folder is.

#include <QString>
#include <functional>
#include <utility>

namespace pellicor {

inline constexpr char kSettingsFileName[] = "Manager.ini";
inline constexpr char kReceivedFileName[] = "FileRecive.txt";

struct FileLocations {
    FileLocations() = default;
    // A portable copy: both files in the one folder. A plain folder converts, so a window can be
    // given a single folder as its locations.
    FileLocations(QString folder)  // NOLINT(google-explicit-constructor)
        : settingsDir(folder), dataDir(std::move(folder)) {}
    FileLocations(QString settings, QString data)
        : settingsDir(std::move(settings)), dataDir(std::move(data)) {}

    QString settingsDir;  // holds Manager.ini; no trailing separator; empty: there is none
    QString dataDir;      // holds FileRecive.txt; no trailing separator; empty: there is none
    // Why a folder is missing, as a sentence for the user; empty when both are there.
    QString missing;

    QString settingsFile() const;  // the full path of Manager.ini; empty without its folder
    QString receivedFile() const;  // the full path of FileRecive.txt; empty without its folder
    bool operator==(const FileLocations&) const = default;
};

// What the user's folders are made of: the environment's HOME, XDG_CONFIG_HOME and XDG_DATA_HOME
// (null: unset).
struct UserEnvironment {
    QString home;
    QString configHome;
    QString dataHome;
};

// Tells whether the program may create files in a folder.
using WritableProbe = std::function<bool(const QString& folder)>;

// True for the system's program folders (/usr and below, /bin, /sbin).
bool IsSystemProgramFolder(const QString& folder);

// The locations for an executable in exeDir: beside it when the folder is not a system program
// folder and the probe says it is writable; otherwise userFolders. The probe is asked at most
// once, and never about a system program folder.
FileLocations ChooseFileLocations(const QString& exeDir, const WritableProbe& writable,
                                  const FileLocations& userFolders);

// The user's folders: "Pellicor" in the configuration and data folders the environment names
// (see above); a folder without a usable base is left empty, and missing says why.
FileLocations UserFileLocations(const UserEnvironment& env);
// The same for this process's environment.
FileLocations UserFileLocations();

// Whether this process can create a file in the folder, found by creating (and removing) one:
// only trying tells for read-only mounts, access lists and the effective user.
bool CanCreateFilesIn(const QString& folder);

// ChooseFileLocations with the real probe and the user's folders.
FileLocations FileLocationsFor(const QString& exeDir);

}  // namespace pellicor
