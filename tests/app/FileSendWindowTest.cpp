// The file send as the main window shows it: Cancel and the status line, the job panel, the
// window after the port is lost, and the window answering while a long send goes on. The job
// itself is tested on the session (tests/session/FileSendJobTest.cpp).

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/NodeOpsFixture.h"
#include "support/ClickRow.h"
#include "ui/JobPanel.h"

namespace pellicor::nodetest {
namespace {

class FileSendWindowTest : public NodeOpsTest {
  protected:
    // The port opened as Open Port opens it, the discovery (of a network without nodes) done.
    void OpenPortAsTheUserDoes() {
        dlg->PreselectPort(kPort);
        dlg->OnOpenPort();
        RunJob();
        ASSERT_TRUE(dlg->portOpen());
        QCoreApplication::processEvents();
        writesBefore = Link()->writes().size();
        startMs = clock.nowMs();
    }
};

// Cancel on the job panel stops the send at once, gives the controls back, and the status line
// says how much went out. (What goes out at each point is the session's,
// tests/session/FileSendJobTest.cpp.)
TEST_F(FileSendWindowTest, CancelSaysInTheStatusLineWhatWentOut) {
    struct Case {
        const char* name;
        std::uint32_t cancelAtMs;
        QString status;
    };
    const Case cases[] = {
        {"in the pause after the request", 20, "Sending cancelled before the file went out"},
        {"between chunks", 200, "Sending report.txt cancelled: 50 of 120 bytes sent"},
        {"before the last chunk", 600, "Sending report.txt cancelled: 100 of 120 bytes sent"},
    };
    ListEndDevice();
    ChooseFile(Pattern(120));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg->session().releasePort();
        OpenPort();

        dlg->fileTransfer().OnSend();
        ports.advance(c.cancelAtMs);
        ASSERT_TRUE(dlg->jobRunning());
        EXPECT_FALSE(dlg->item<QWidget>(idc::kSend)->isEnabled());
        dlg->jobPanel()->cancelButton()->click();

        EXPECT_FALSE(dlg->jobRunning()) << "it stops at once";
        EXPECT_EQ(dlg->StatusText(), c.status);
        EXPECT_FALSE(dlg->jobPanel()->isShown());
        EXPECT_TRUE(dlg->item<QWidget>(idc::kSend)->isEnabled());
        EXPECT_TRUE(prompts.messages.isEmpty());
    }
}

// The job panel shows the send's progress: its line, the bar and what a screen reader reads.
TEST_F(FileSendWindowTest, ThePanelShowsTheBytesSent) {
    OpenPort();
    ListEndDevice();
    ChooseFile(Pattern(10240));
    dlg->fileTransfer().OnSend();
    ports.advance(50 + 48 * 377 + 1);  // 49 chunks out
    EXPECT_EQ(dlg->jobPanel()->line()->text(), "Sending report.txt: 2,450 of 10,240 bytes");
    EXPECT_EQ(dlg->jobPanel()->bar()->maximum(), 10240);
    EXPECT_EQ(dlg->jobPanel()->bar()->value(), 2450);
    EXPECT_EQ(dlg->jobPanel()->bar()->accessibleDescription(),
              "Sending report.txt: 2,450 of 10,240 bytes");
    RunJob();
}

// The port goes away in the middle of a send: the status line keeps the one report (no "File
// transfer error" per remaining chunk), and the window is closed as Close Port leaves it.
TEST_F(FileSendWindowTest, PortLostLeavesTheWindowAsClosePortDoes) {
    OpenPortAsTheUserDoes();
    ListEndDevice();
    const ByteList content = Pattern(500);
    ChooseFile(content);
    dlg->fileTransfer().OnSend();
    ports.advance(200);
    model.dropLine(clock.nowMs());
    ports.advance(1);

    EXPECT_FALSE(dlg->jobRunning());
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(dlg->StatusText(), "The port ttyFAKE0 was closed: the device is gone");
    EXPECT_FALSE(dlg->portOpen());
    EXPECT_EQ(dlg->item<QPushButton>(idc::kOpenPort)->text(), "Open Port");
    EXPECT_TRUE(dlg->item<QWidget>(idc::kOpenPort)->isEnabled());
    EXPECT_TRUE(dlg->item<QWidget>(idc::kSend)->isEnabled());
}

// While a ten-second send goes on the window answers: a click chooses a list, and a frame that
// comes in shows in the log.
TEST_F(FileSendWindowTest, TheWindowAnswersWhileASendGoesOn) {
    OpenPortAsTheUserDoes();
    ListEndDevice();
    AddRow(dlg->routerList(), "Node 1", "9600", "0", "1111", "8070605040302010");
    dlg->show();
    const ByteList content = Pattern(1330);  // 26 full chunks: about ten seconds
    ChooseFile(content);
    dlg->fileTransfer().OnSend();
    ports.advance(3000);
    ASSERT_TRUE(dlg->jobRunning());

    test::ClickRow(dlg->routerList(), 0);
    EXPECT_EQ(dlg->nodeLists().destination(), NodeList::Routers);
    EXPECT_EQ(SelectionMark(dlg->routerList()), 0);

    model.queueAdc(clock.nowMs() + 10, {0x79, 0x6f}, {0x01, 0xff});
    ports.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->jobRunning());
    EXPECT_EQ(dlg->item<QPlainTextEdit>(idc::kLog)->toPlainText(), "\n796f P0_0 ADC value:01ff");

    RunJob();
    EXPECT_TRUE(prompts.messages.isEmpty());
}

}  // namespace
}  // namespace pellicor::nodetest
