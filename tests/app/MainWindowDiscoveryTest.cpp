// The main window's discovery: it runs on the window's own port, clock and table, dispatches the
// replies through the session's dispatcher, reports a failed write through the prompts and fills
// the lists only once control is back in the event loop (nodes ready is a queued call).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTreeView>

#include "app/ListRows.h"
#include "app/MainWindow.h"
#include "app/MainWindowFixture.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/FakeLinkWindowTest.h"

namespace pellicor::testing {
namespace {

class MainWindowDiscoveryTest : public test::FakeLinkWindowTest {
  protected:
    void SetUp() override {
        FakeLinkWindowTest::SetUp();
        model.addNode(SimNode({0x79, 0x6f}, {4, 3, 2, 1, 0, 0x4b, 0x12, 0}, kTypeEndDevice), true);
        ports.addPort("COM1", &model);
        ASSERT_FALSE(MakeWindow().session().openPort("COM1", 1, 0, false).has_value());
    }
};

TEST_F(MainWindowDiscoveryTest, RepliesFillTheTableAndTheListsFollowFromTheEventLoop) {
    dlg->DiscoverNetwork();
    ASSERT_TRUE(ports.advanceUntil([&] { return !dlg->jobRunning(); }, 3600000));

    EXPECT_EQ(dlg->session().addressList().count, 1);
    ASSERT_EQ(dlg->session().nodeTable().nodeCount, 1);
    EXPECT_EQ(dlg->session().nodeTable().entries[0].ieee,
              (IeeeAddress{4, 3, 2, 1, 0, 0x4b, 0x12, 0}));
    EXPECT_EQ(RowCount(dlg->endDeviceList()), 0);  // posted, not run yet

    QCoreApplication::processEvents();
    ASSERT_EQ(RowCount(dlg->endDeviceList()), 1);
    EXPECT_EQ(CellText(dlg->endDeviceList(), 0, column::kMacAddress), "00124b0001020304");
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(MainWindowDiscoveryTest, FailedFirstWriteIsShownOnceAndNoListIsFilled) {
    ports.openDevice("COM1")->setWriteFaults(WriteFaults::Call(1));
    dlg->DiscoverNetwork();
    ASSERT_TRUE(ports.advanceUntil([&] { return !dlg->jobRunning(); }, 3600000));
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.messages, QStringList{"writefile error"});
    EXPECT_TRUE(model.requests().empty());
    EXPECT_EQ(RowCount(dlg->endDeviceList()), 0);
}

}  // namespace
}  // namespace pellicor::testing
