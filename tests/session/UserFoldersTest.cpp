// The session with the user's folders as its file locations: Manager.ini and FileRecive.txt go
// to folders made when a file is first written there, and without such folders every save is
// refused with a message and nothing lands in "/" or in the working folder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "link/Clock.h"
#include "nodes/FileLocations.h"
#include "session/AdapterSession.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/CoreTestApp.h"
#include "support/ScopedEnv.h"

namespace pellicor {
namespace {

constexpr ShortAddress k796f{0x79, 0x6f};
// 00124b0001020304, least significant byte first as on the line.
constexpr IeeeAddress kIeee{0x04, 0x03, 0x02, 0x01, 0x00, 0x4b, 0x12, 0x00};

class UserFoldersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::CoreTestApp();
        ASSERT_TRUE(exeDir.isValid());
        ports.addPort("COM1", &model);
    }

    // The session on the given locations, its port open with the receiver running, and end
    // device 796f listed by its announcement.
    void Open(const FileLocations& files) {
        session = std::make_unique<AdapterSession>(ports, clock, files);
        QObject::connect(session.get(), &AdapterSession::message,
                         [this](const SessionError& error) { messages << error.text; });
        ASSERT_FALSE(session->openPort("COM1", 1, 0, false).has_value());
        session->startReceiver();
        model.queueAnnounce(clock.nowMs(), k796f, kIeee, kTypeEndDevice);
        Receive();
        ASSERT_EQ(session->endDevices().rows(), 1);
    }
    void Receive() {
        ports.advance(10);
        QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
    }
    // The device editor's OK on the row: "Pump 1", 9600, flow control off, 8,N,1.
    void StoreSettings() {
        session->applyNodeSettings({kIeee, k796f,
                                    NodeSettings{QStringLiteral("Pump 1"), 1, false, 0},
                                    NodeRow{NodeList::EndDevices, 0}});
    }
    // A received file block of the kind (1: a new file, 2: more of it) holding "Hi".
    void ReceiveBlock(std::uint8_t kind) {
        model.queueFileBlock(clock.nowMs(), kind, {'H', 'i'});
        Receive();
    }
    // What the rows read back from the session's settings folder (1: the stored settings).
    int LoadRow() {
        return NodeRows(session->files().settingsDir).loadNodeRow(session->endDevices(), 0, kIeee)
                   ? 1
                   : 0;
    }

    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    QTemporaryDir exeDir;
    VirtualClock clock{1000};
    AdapterModel model;
    FakePortProvider ports{clock};
    std::unique_ptr<AdapterSession> session;
    QStringList messages;
};

TEST_F(UserFoldersTest, SettingsAndReceivedFilesGoToTheirFoldersMadeOnFirstUse) {
    // Installed: the executable's folder is exeDir, the files go to folders not made yet.
    const FileLocations files(exeDir.path() + "/home/.config/Pellicor",
                              exeDir.path() + "/home/.local/share/Pellicor");
    Open(files);
    EXPECT_FALSE(QDir(files.settingsDir).exists());
    EXPECT_EQ(LoadRow(), 0);
    EXPECT_FALSE(QDir(files.settingsDir).exists()) << "a lookup makes nothing";

    StoreSettings();
    EXPECT_EQ(Read(files.settingsFile()), "[00124b0001020304]\n1=Pump 1\n2=9600\n3=0\n4=0\n");
    EXPECT_EQ(LoadRow(), 1);
    EXPECT_TRUE(messages.isEmpty());

    // An append finds no file (and makes no folder); a new file makes the data folder.
    ReceiveBlock(2);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(QDir(files.dataDir).exists());
    ReceiveBlock(1);
    EXPECT_EQ(Read(files.receivedFile()), "Hi");
    EXPECT_EQ(messages.size(), 1);

    EXPECT_EQ(QDir(exeDir.path()).entryList(QDir::Files), QStringList())
        << "nothing beside the executable";
}

// Without a usable home folder every save that has no folder is refused with a message, and
// nothing lands in "/" or in the working folder.
TEST_F(UserFoldersTest, WithoutAHomeNothingIsSaved) {
    QTemporaryDir working;
    ASSERT_TRUE(working.isValid());
    const QString wasCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    FileLocations files;
    {
        const test::ScopedEnv home("HOME", QByteArray());
        const test::ScopedEnv config("XDG_CONFIG_HOME", QByteArray());
        const test::ScopedEnv data("XDG_DATA_HOME", QByteArray());
        files = ChooseFileLocations(
            "/usr/bin", [](const QString&) { return true; }, UserFileLocations());
    }
    ASSERT_FALSE(files.missing.isEmpty());
    Open(files);

    StoreSettings();
    ReceiveBlock(1);
    EXPECT_EQ(messages,
              (QStringList{"Cannot write file \"Manager.ini\": there is no folder to keep it in",
                           "Cannot create file \"FileRecive.txt\": there is no folder to keep it "
                           "in"}));
    EXPECT_EQ(LoadRow(), 0);
    EXPECT_EQ(QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_FALSE(QFile::exists("/Manager.ini"));
    EXPECT_FALSE(QFile::exists("/FileRecive.txt"));
    EXPECT_FALSE(QFile::exists("/.config/Pellicor"));
    ASSERT_TRUE(QDir::setCurrent(wasCurrent));
}

}  // namespace
}  // namespace pellicor
