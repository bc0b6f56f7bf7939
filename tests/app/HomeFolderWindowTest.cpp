// The main window without a usable home folder: it says so once, when it has come up. (Where the
// files live is tested in tests/nodes/FileLocationsTest.cpp, the session's saves with the user's
// folders in tests/session/UserFoldersTest.cpp.)

#include <QCoreApplication>

#include "app/NodeOpsFixture.h"
#include "nodes/FileLocations.h"
#include "support/ScopedEnv.h"

namespace pellicor::nodetest {
namespace {

TEST_F(NodeOpsTest, WithoutAHomeTheWindowSaysSoOnce) {
    FileLocations files;
    {
        const test::ScopedEnv home("HOME", QByteArray());
        const test::ScopedEnv config("XDG_CONFIG_HOME", QByteArray());
        const test::ScopedEnv data("XDG_DATA_HOME", QByteArray());
        files = ChooseFileLocations(
            "/usr/bin", [](const QString&) { return true; }, UserFileLocations());
    }
    ASSERT_FALSE(files.missing.isEmpty());
    dlg = std::make_unique<MainWindow>(Environment{&ports, &clock, &prompts, files});
    OpenPort();
    EXPECT_EQ(prompts.messages, QStringList()) << "said once the window has come up";
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.messages, QStringList{files.missing});
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.messages, QStringList{files.missing}) << "and only once";
}

}  // namespace
}  // namespace pellicor::nodetest
