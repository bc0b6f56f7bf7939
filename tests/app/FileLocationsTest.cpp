// Where Manager.ini and FileRecive.txt live: beside the executable when its folder is writable
// and not a system program folder, else in the user's configuration and data folders, which are
// made when a file is first written there.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "app/CEdit_DeviceInfo_Dialog.h"
#include "app/NodeOpsFixture.h"
#include "nodes/FileLocations.h"
#include "support/Unprivileged.h"

namespace pellicor::nodetest {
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

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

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
        const ScopedEnv homeVar("HOME", c.home);
        const ScopedEnv configVar("XDG_CONFIG_HOME", c.configHome);
        const ScopedEnv dataVar("XDG_DATA_HOME", c.dataHome);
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

// ---- The window with the user's folders ------------------------------------------------------

class UserFoldersTest : public NodeOpsTest {
  protected:
    void SetUp() override {
        NodeOpsTest::SetUp();
        // Installed: the executable's folder is exeDir, the files go to folders not made yet.
        files = FileLocations(exeDir.path() + "/home/.config/Pellicor",
                              exeDir.path() + "/home/.local/share/Pellicor");
        dlg = std::make_unique<CPellicorDlg>(Environment{&ports, &clock, &prompts, files});
        OpenPort();
    }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    FileLocations files;
};

TEST_F(UserFoldersTest, SettingsAndReceivedFilesGoToTheirFoldersMadeOnFirstUse) {
    QTreeView* list = dlg->endDeviceList();
    Select(list, AddRow(list, "Pump 1", "9600", "0", "796f", "00124b0001020304"));
    EXPECT_FALSE(QDir(files.settingsDir).exists());
    EXPECT_EQ(dlg->session().loadNodeRow(dlg->session().endDevices(), 0, "00124b0001020304"), 0);
    EXPECT_FALSE(QDir(files.settingsDir).exists()) << "a lookup makes nothing";

    WhenModalOpen<CEdit_DeviceInfo_Dialog>([](CEdit_DeviceInfo_Dialog& editor) { editor.OnOK(); });
    dlg->OnEndDeviceListActivate();
    EXPECT_EQ(Read(files.settingsFile()), "[00124b0001020304]\n1=Pump 1\n2=9600\n3=0\n4=0\n");
    EXPECT_EQ(dlg->session().loadNodeRow(dlg->session().endDevices(), 0, "00124b0001020304"), 1);

    // An append finds no file (and makes no folder); a new file makes the data folder.
    std::vector<std::uint8_t> block{
        kDirectionFromAdapter, CMD_FILE_DATA, 5, 0xAA, 0xBB, 2, 'H', 'i'};
    dlg->session().dispatchFrame(Frame{block});
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_FALSE(QDir(files.dataDir).exists());
    block[5] = 1;
    dlg->session().dispatchFrame(Frame{block});
    EXPECT_EQ(Read(files.receivedFile()), "Hi");
    EXPECT_EQ(prompts.messages.size(), 1);

    EXPECT_EQ(QDir(exeDir.path()).entryList(QDir::Files), QStringList())
        << "nothing beside the executable";
}

// Without a usable home folder the window says so once when it comes up; then every save that
// has no folder is refused with a message, and nothing lands in "/" or in the working folder.
TEST_F(NodeOpsTest, WithoutAHomeTheWindowSaysSoOnceAndSavesNothing) {
    QTemporaryDir working;
    ASSERT_TRUE(working.isValid());
    const QString wasCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    FileLocations files;
    {
        const ScopedEnv home("HOME", QByteArray());
        const ScopedEnv config("XDG_CONFIG_HOME", QByteArray());
        const ScopedEnv data("XDG_DATA_HOME", QByteArray());
        files = ChooseFileLocations(
            "/usr/bin", [](const QString&) { return true; }, UserFileLocations());
    }
    ASSERT_FALSE(files.missing.isEmpty());
    dlg = std::make_unique<CPellicorDlg>(Environment{&ports, &clock, &prompts, files});
    OpenPort();
    EXPECT_EQ(prompts.messages, QStringList()) << "said once the window has come up";
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.messages, QStringList{files.missing});
    prompts.messages.clear();

    QTreeView* list = dlg->endDeviceList();
    Select(list, AddRow(list, "Pump 1", "9600", "0", "796f", "00124b0001020304"));
    WhenModalOpen<CEdit_DeviceInfo_Dialog>([](CEdit_DeviceInfo_Dialog& editor) { editor.OnOK(); });
    dlg->OnEndDeviceListActivate();
    std::vector<std::uint8_t> block{
        kDirectionFromAdapter, CMD_FILE_DATA, 5, 0xAA, 0xBB, 1, 'H', 'i'};
    dlg->session().dispatchFrame(Frame{block});
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.messages,
              (QStringList{"Cannot write file \"Manager.ini\": there is no folder to keep it in",
                           "Cannot create file \"FileRecive.txt\": there is no folder to keep it "
                           "in"}));
    EXPECT_EQ(dlg->session().loadNodeRow(dlg->session().endDevices(), 0, "00124b0001020304"), 0);
    EXPECT_EQ(QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_FALSE(QFile::exists("/Manager.ini"));
    EXPECT_FALSE(QFile::exists("/FileRecive.txt"));
    EXPECT_FALSE(QFile::exists("/.config/Pellicor"));
    ASSERT_TRUE(QDir::setCurrent(wasCurrent));
}

}  // namespace
}  // namespace pellicor::nodetest
