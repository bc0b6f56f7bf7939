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
#include "nodes/FileLocations.h"
#include "support/Unprivileged.h"
#include "app/NodeOpsFixture.h"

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

TEST(FileLocationsTest, TheUsersFoldersAreTheConfigurationAndDataFoldersNamedPellicor) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    {
        const ScopedEnv h("HOME", home.path().toUtf8());
        const ScopedEnv c("XDG_CONFIG_HOME", QByteArray());
        const ScopedEnv d("XDG_DATA_HOME", QByteArray());
        EXPECT_EQ(UserFileLocations(), FileLocations(home.path() + "/.config/Pellicor",
                                                     home.path() + "/.local/share/Pellicor"));
    }
    {
        const ScopedEnv c("XDG_CONFIG_HOME", (home.path() + "/cfg").toUtf8());
        const ScopedEnv d("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        EXPECT_EQ(UserFileLocations(),
                  FileLocations(home.path() + "/cfg/Pellicor", home.path() + "/data/Pellicor"));
    }
    EXPECT_FALSE(QDir(home.path()).exists(".config")) << "nothing is made before a file is written";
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
    EXPECT_EQ(dlg->LoadNodeRow(kTypeEndDevice, 0, "00124b0001020304"), 0);
    EXPECT_FALSE(QDir(files.settingsDir).exists()) << "a lookup makes nothing";

    WhenModalOpen<CEdit_DeviceInfo_Dialog>([](CEdit_DeviceInfo_Dialog& editor) { editor.OnOK(); });
    dlg->OnEndDeviceListActivate();
    EXPECT_EQ(Read(files.settingsFile()), "[00124b0001020304]\n1=Pump 1\n2=9600\n3=0\n4=0\n");
    EXPECT_EQ(dlg->LoadNodeRow(kTypeEndDevice, 0, "00124b0001020304"), 1);

    // An append finds no file (and makes no folder); a new file makes the data folder.
    std::vector<std::uint8_t> block{
        kDirectionFromAdapter, CMD_FILE_DATA, 5, 0xAA, 0xBB, 2, 'H', 'i'};
    block.resize(250, 0);
    dlg->SaveFileBlock(block);
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_FALSE(QDir(files.dataDir).exists());
    block[5] = 1;
    dlg->SaveFileBlock(block);
    EXPECT_EQ(Read(files.receivedFile()), "Hi");
    EXPECT_EQ(prompts.messages.size(), 1);

    EXPECT_EQ(QDir(exeDir.path()).entryList(QDir::Files), QStringList())
        << "nothing beside the executable";
}

}  // namespace
}  // namespace pellicor::nodetest
