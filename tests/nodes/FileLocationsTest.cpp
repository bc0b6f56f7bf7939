// Where Manager.ini and FileRecive.txt live: beside the executable when its folder is writable
// and not a system program folder, else in the user's configuration and data folders, which are
// made when a file is first written there.

#include "nodes/FileLocations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include "support/ScopedEnv.h"
#include "support/Unprivileged.h"

namespace pellicor {
namespace {

const FileLocations kUser(QStringLiteral("/home/ann/.config/Pellicor"),
                          QStringLiteral("/home/ann/.local/share/Pellicor"));

TEST(FileLocationsTest, BesideTheExecutableOnlyInAWritableFolderOutsideTheSystemsPrograms) {
    struct Case {
        const char* exeDir;
        bool writable;  // what the probe answers
        bool beside;    // both files beside the executable, else the user's folders
        bool probeAsked;
    };
    const Case cases[] = {
        {"/home/ann/pellicor", true, true, true},  // a portable copy
        {"/home/ann/pellicor", false, false, true},
        {"/opt/pellicor/bin", true, true, true},  // unpacked where the user may write
        {"/opt/pellicor/bin", false, false, true},
        {"/usr/bin", false, false, false},  // installed, a normal user
        {"/usr/bin", true, false, false},   // installed, run by root: never among programs
        {"/usr/local/bin", true, false, false},
        {"/usr/bin/", true, false, false},
        {"/usr/lib/../bin", true, false, false},
        {"/usr", true, false, false},
        {"/bin", true, false, false},
        {"/sbin", true, false, false},
        {"/usrlocal/bin", true, true, true},  // only whole folder names count
        {"/home/ann/usr/bin", true, true, true},
        {"/binaries", true, true, true},
        {"", true, false, false},  // no folder known
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exeDir);
        QStringList asked;
        const FileLocations chosen = ChooseFileLocations(
            QString::fromUtf8(c.exeDir),
            [&](const QString& folder) {
                asked << folder;
                return c.writable;
            },
            kUser);
        EXPECT_EQ(chosen, c.beside ? FileLocations(QString::fromUtf8(c.exeDir)) : kUser);
        EXPECT_EQ(asked, c.probeAsked ? QStringList{c.exeDir} : QStringList{});
    }
}

TEST(FileLocationsTest, FilesAreNamedInTheirFolders) {
    EXPECT_EQ(kUser.settingsFile(), "/home/ann/.config/Pellicor/Manager.ini");
    EXPECT_EQ(kUser.receivedFile(), "/home/ann/.local/share/Pellicor/FileRecive.txt");
    const FileLocations portable(QStringLiteral("/home/ann/pellicor"));
    EXPECT_EQ(portable.settingsFile(), "/home/ann/pellicor/Manager.ini");
    EXPECT_EQ(portable.receivedFile(), "/home/ann/pellicor/FileRecive.txt");
}

// The user's folders as the XDG rules give them: the variables only when they are absolute
// paths, the home folder only when it is a usable one; never a folder in "/" or one that
// follows the working folder.
TEST(FileLocationsTest, TheUsersFoldersFollowTheXdgRulesAndNeedAUsableHome) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray home = temp.path().toUtf8();
    const QString h = temp.path();
    const QByteArray unset;  // null: the variable is not set
    struct Case {
        const char* name;
        QByteArray home, configHome, dataHome;
        QString settingsDir, dataDir;  // empty: none
        const char* why;               // in the message; empty: there is none
    };
    const Case cases[] = {
        {"the home folder's", home, unset, unset, h + "/.config/Pellicor",
         h + "/.local/share/Pellicor", ""},
        {"a home with a trailing slash", home + "/", unset, unset, h + "/.config/Pellicor",
         h + "/.local/share/Pellicor", ""},
        {"absolute XDG folders", home, "/srv/cfg/", "/srv/data", "/srv/cfg/Pellicor",
         "/srv/data/Pellicor", ""},
        {"relative XDG folders are ignored", home, "cfg", "./data", h + "/.config/Pellicor",
         h + "/.local/share/Pellicor", ""},
        {"empty XDG folders are ignored", home, "", "", h + "/.config/Pellicor",
         h + "/.local/share/Pellicor", ""},
        {"no HOME", unset, unset, unset, "", "", "HOME is not set"},
        {"an empty HOME", "", unset, unset, "", "", "HOME is not set"},
        {"HOME is /", "/", unset, unset, "", "", "HOME is the root folder"},
        {"HOME is //", "//", unset, unset, "", "", "HOME is the root folder"},
        {"a relative HOME", "home/ann", unset, unset, "", "",
         "HOME (\"home/ann\") is not an absolute path"},
        {"a HOME that does not exist", home + "/gone", unset, unset, "", "", "does not exist"},
        {"no HOME, an absolute XDG_CONFIG_HOME", unset, "/srv/cfg", "data", "/srv/cfg/Pellicor", "",
         "HOME is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ScopedEnv homeVar("HOME", c.home);
        const test::ScopedEnv configVar("XDG_CONFIG_HOME", c.configHome);
        const test::ScopedEnv dataVar("XDG_DATA_HOME", c.dataHome);
        const FileLocations user = UserFileLocations();
        EXPECT_EQ(user.settingsDir, c.settingsDir);
        EXPECT_EQ(user.dataDir, c.dataDir);
        EXPECT_EQ(user.settingsFile().isEmpty(), c.settingsDir.isEmpty());
        EXPECT_EQ(user.receivedFile().isEmpty(), c.dataDir.isEmpty());
        EXPECT_TRUE(user.missing.contains(QLatin1String(c.why))) << user.missing.toStdString();
        EXPECT_EQ(user.missing.isEmpty(), *c.why == '\0') << user.missing.toStdString();
        EXPECT_EQ(user.missing.contains("Manager.ini"), c.settingsDir.isEmpty());
        EXPECT_EQ(user.missing.contains("FileRecive.txt"), c.dataDir.isEmpty());
    }
    EXPECT_TRUE(QDir(h).isEmpty()) << "nothing is made before a file is written";
}

TEST(FileLocationsTest, TheProbeFindsWhetherThisUserMayCreateFilesInAFolder) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(chmod(base.path().toLocal8Bit().constData(), 0755), 0);
    if (!test::AsUnprivilegedUser([&] { return access(base.path().toLocal8Bit(), X_OK) == 0; }))
        GTEST_SKIP() << "an unprivileged user cannot reach " << base.path().toStdString();

    const QString open = base.path() + "/open";
    const QString readOnly = base.path() + "/read-only";
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_EQ(chmod(open.toLocal8Bit().constData(), 0777), 0);
    ASSERT_EQ(chmod(readOnly.toLocal8Bit().constData(), 0555), 0);

    EXPECT_TRUE(test::AsUnprivilegedUser([&] { return CanCreateFilesIn(open); }));
    EXPECT_FALSE(test::AsUnprivilegedUser([&] { return CanCreateFilesIn(readOnly); }));
    EXPECT_FALSE(CanCreateFilesIn(base.path() + "/missing"));
    EXPECT_TRUE(QDir(open).isEmpty()) << "the probe leaves nothing behind";

    // The whole decision on the real folders, as the program makes it at start.
    const FileLocations writableCopy =
        test::AsUnprivilegedUser([&] { return FileLocationsFor(open); });
    EXPECT_EQ(writableCopy, FileLocations(open));
    const FileLocations readOnlyCopy =
        test::AsUnprivilegedUser([&] { return FileLocationsFor(readOnly); });
    EXPECT_EQ(readOnlyCopy, UserFileLocations());
    ASSERT_EQ(chmod(readOnly.toLocal8Bit().constData(), 0755), 0);  // so that it can be removed
}

}  // namespace
}  // namespace pellicor
