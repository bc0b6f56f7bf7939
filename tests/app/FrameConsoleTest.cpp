// The frame console window on the virtual clock: the records of a discovery in its table, typed
// frames (the preview, the bytes on the line, refusals, held back during a job), the filters,
// Copy as Hex, Save Capture As and Open Capture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/FrameConsoleWindow.h"
#include "app/MainWindow.h"
#include "capture/FrameConsoleModel.h"
#include "capture/Pcapng.h"
#include "sim/NetworkFile.h"
#include "support/AccessibleName.h"
#include "support/FakeLinkWindowTest.h"

namespace pellicor::test {
namespace {

using B = std::vector<std::uint8_t>;

// Opens a simulated adapter in the main window, lets the discovery finish and then works the frame
// console on what was captured. SetUp leaves every test with an open port, no job running and the
// console shown, so the discovery's 22 records are the common starting point. Tests move the
// virtual clock through Run, which also delivers Qt's queued events, and read results from the
// table, the preview and message lines, the link's writes and the model's requests. Saving and
// opening a capture go through the scripted prompts.
class FrameConsoleTest : public FakeLinkWindowTest {
  protected:
    void SetUp() override {
        FakeLinkWindowTest::SetUp();
        savedTmp = qgetenv("TMPDIR");
        // Temporary files go into the test's own directory; this has to be set before the window
        // is made.
        qputenv("TMPDIR", exeDir.path().toLocal8Bit());
        model = AdapterModel(SampleNetwork());
        model.setReplyDelay(5);
        ports.addPort("COM1", &model);
        MakeWindow().PreselectPort("COM1");
        dlg->OnOpenPort();
        // The limit is in virtual milliseconds, so a discovery that never ends fails the test
        // instead of hanging it.
        ASSERT_TRUE(ports.advanceUntil([&] { return !dlg->jobRunning(); }, 60000));
        // Delivers queued events without moving the clock.
        Run(0);
        ASSERT_TRUE(dlg->portOpen());
        dlg->ShowView(idc::kFrames);
        console = qobject_cast<FrameConsoleWindow*>(dlg->view(idc::kFrames));
        ASSERT_NE(console, nullptr);
    }
    void TearDown() override {
        // The window goes first, while TMPDIR still points at the test's directory.
        dlg.reset();
        qputenv("TMPDIR", savedTmp);
    }
    void Run(std::uint32_t ms) {
        ports.advance(ms);
        QCoreApplication::processEvents();
    }
    // Counts what the table shows, so after the filters.
    int Rows() { return console->table()->model()->rowCount(); }
    // Whether the line is in the error colour (not the window's text colour).
    bool InErrorColour(const QLabel* line) {
        return line->palette().color(QPalette::WindowText) !=
               console->palette().color(QPalette::WindowText);
    }
    QString Cell(int row, int column) {
        return console->table()->model()->index(row, column).data().toString();
    }

    QByteArray savedTmp;
    // Obtained from dlg; not to be used once TearDown has reset it.
    FrameConsoleWindow* console = nullptr;
};

TEST_F(FrameConsoleTest, ShowsTheDiscoveryAndFiltersIt) {
    Run(25);
    EXPECT_EQ(console->windowTitle(), "Frames");
    EXPECT_TRUE(console->isWindow());
    ASSERT_EQ(Rows(), 22);  // the sample network's discovery, requests and replies
    EXPECT_EQ(Cell(0, FrameConsoleModel::kBytes), "02 00 13 00 13");
    EXPECT_EQ(Cell(0, FrameConsoleModel::kDirection), "to the adapter");
    EXPECT_EQ(Cell(1, FrameConsoleModel::kSummary), "address list: 3 nodes 1a2b 2b3c 796f");

    console->directionBox()->setCurrentIndex(2);  // from the adapter
    // Half of the 22 records: every request has its reply.
    EXPECT_EQ(Rows(), 11);
    console->nodeBox()->setText("3c4d");
    // The filters combine: these are replies that concern 3c4d, not all its records.
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(0, FrameConsoleModel::kSummary), "node type 3c4d: end device");
    // Both filters are lifted so that the next count depends on the command alone.
    console->nodeBox()->clear();
    console->directionBox()->setCurrentIndex(0);
    console->commandBox()->setCurrentIndex(console->commandBox()->findData(CMD_NODE_INFO));
    EXPECT_EQ(Rows(), 10);

    // The row is counted in the filtered table; its second byte, 10, marks a frame from the
    // adapter.
    console->table()->selectRow(1);
    console->copyAsHex();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("02 10 11 0F 1A 2B"));
}

TEST_F(FrameConsoleTest, ATypedFrameIsShownThenWrittenOneBytePerWrite) {
    FakeLink* link = ports.openDevice("COM1");
    ASSERT_NE(link, nullptr);
    QTest::keyClicks(console->typedLine(), "4d 79 6f");
    // The console adds the start 02, direction 00, count 02 and a check byte, the XOR of all after
    // the start: 00 ^ 4D ^ 02 ^ 79 ^ 6F = 59.
    EXPECT_EQ(console->preview()->text(), "Goes out as: 02 00 4D 02 79 6F 59");
    const std::size_t writes = link->writes().size();
    QTest::keyClick(console->typedLine(), Qt::Key_Return);
    EXPECT_EQ(link->writes().size(), writes + 7);
    EXPECT_EQ(model.requests().back().bytes, (B{0x02, 0x00, 0x4D, 0x02, 0x79, 0x6F, 0x59}));
    EXPECT_EQ(console->messageLine()->text(), "Sent 02 00 4D 02 79 6F 59.");
    // A screen reader reads the line's text (no name of its own in its place).
    EXPECT_EQ(AccessibleName(console->messageLine()), "Sent 02 00 4D 02 79 6F 59.");
    EXPECT_FALSE(InErrorColour(console->messageLine()));
    EXPECT_FALSE(InErrorColour(console->preview()));
    // Well past the model's 5 ms reply delay.
    Run(50);
    EXPECT_EQ(Cell(Rows() - 1, FrameConsoleModel::kSummary), "ADC reply 796f value 01ff");

    // Not hex: refused in the console, nothing on the line.
    console->typedLine()->setText("4D 79 6G");
    EXPECT_EQ(console->preview()->text(),
              "Refused: \"6G\" is not hex. Type a command code and its payload as hex bytes, for "
              "example 4D 79 6F.");
    EXPECT_TRUE(InErrorColour(console->preview()));
    const std::size_t requests = model.requests().size();
    console->sendButton()->click();
    EXPECT_EQ(console->messageLine()->text(), "") << "said once, in the preview";
    EXPECT_EQ(link->writes().size(), writes + 7);
    EXPECT_EQ(model.requests().size(), requests);

    // Held back while a job runs.
    console->typedLine()->setText("13");
    dlg->OnRefresh();  // the port closes; Open Port discovers again
    dlg->OnOpenPort();
    ASSERT_TRUE(dlg->jobRunning());
    EXPECT_FALSE(console->sendButton()->isEnabled());
    // The earlier link pointer belongs to the port that was closed, so the link is looked up
    // again. The clock stands still until the second count, so the discovery adds no writes of its
    // own.
    const std::size_t during = ports.openDevice("COM1")->writes().size();
    // Called directly because the button is disabled: the send itself must refuse too.
    console->sendTypedFrame();
    EXPECT_EQ(console->messageLine()->text(),
              "Held back: a job is running; send it when it has ended.");
    EXPECT_TRUE(InErrorColour(console->messageLine()));
    // 13 alone is a valid frame; only its timing is refused.
    EXPECT_FALSE(InErrorColour(console->preview()));
    EXPECT_EQ(ports.openDevice("COM1")->writes().size(), during);
    ASSERT_TRUE(ports.advanceUntil([&] { return !dlg->jobRunning(); }, 60000));
    EXPECT_TRUE(console->sendButton()->isEnabled());
}

TEST_F(FrameConsoleTest, SavesTheCaptureAndOpensIt) {
    // A stray EE, then an ADC reply whose check byte is 00 where 10 ^ 4D ^ 04 ^ 79 ^ 6F ^ 01 ^ FF
    // gives B1. They add two records to the discovery's 22.
    model.queueRaw(clock.nowMs() + 5, {0xEE, 0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF, 0x00});
    Run(100);
    const QString path = exeDir.filePath("frames.pcapng");
    prompts.saveAnswer = path;
    console->saveCaptureAs();
    EXPECT_EQ(prompts.lastSuffix, "pcapng");
    EXPECT_TRUE(prompts.lastSuggestedName.startsWith("pellicor-capture-"));
    EXPECT_EQ(console->messageLine()->text(), QString("Saved 24 records to %1.").arg(path));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();

    // With the live capture emptied, the 24 rows seen later can only come from the file.
    dlg->session().clearCapture();
    Run(25);
    EXPECT_EQ(Rows(), 0);
    prompts.answer = path;
    console->openCapture();
    EXPECT_EQ(console->windowTitle(), "Frames - frames.pcapng");
    ASSERT_EQ(Rows(), 24);
    EXPECT_EQ(Cell(22, FrameConsoleModel::kSummary), "not a frame: 1 byte");
    EXPECT_TRUE(
        console->table()->model()->index(23, 0).data(FrameConsoleModel::AttentionRole).toBool());
    EXPECT_EQ(Cell(23, FrameConsoleModel::kSummary),
              "ADC reply 796f value 01ff; bad check byte 00, should be b1");
    console->showLive();
    EXPECT_EQ(console->windowTitle(), "Frames");
    // Compares the model's address: the console is back on the session's own records, not on a
    // copy.
    EXPECT_EQ(console->shownModel(), &dlg->session().frames());

    prompts.answer = exeDir.filePath("Manager.ini.missing");
    console->openCapture();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith("Cannot open the capture"));
}

}  // namespace
}  // namespace pellicor::test
