// The file send as a job: Cancel at each kind of point with what went out, the port lost in the
// middle, and the window answering while a long send goes on.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/NodeOpsFixture.h"
#include "nodes/FileSendJob.h"
#include "sim/ScriptedLink.h"
#include "support/ClickRow.h"
#include "ui/JobPanel.h"

namespace pellicor::nodetest {
namespace {

const ByteList kRequestTo796f{0x02, 0x00, 0x56, 0x02, 0x79, 0x6F, 0x42};

class FileSendJobTest : public NodeOpsTest {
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

// A 120-byte file goes out as the request, 50 ms, 50 bytes, 377 ms, 50 bytes, 377 ms, 20 bytes.
// Cancel stops it after the write in progress and the status line says how much went out.
TEST_F(FileSendJobTest, CancelStopsAfterTheWriteInProgressAndSaysWhatWentOut) {
    const ByteList content = Pattern(120);
    struct Case {
        const char* name;
        std::uint32_t cancelAtMs;
        std::vector<Write> writes;
        QString status;
    };
    const Case cases[] = {
        {"in the pause after the request",
         20,
         {{0, kRequestTo796f}},
         "Sending cancelled before the file went out"},
        {"between chunks",
         200,
         {{0, kRequestTo796f}, {50, Slice(content, 0, 50)}},
         "Sending report.txt cancelled: 50 of 120 bytes sent"},
        {"before the last chunk",
         600,
         {{0, kRequestTo796f}, {50, Slice(content, 0, 50)}, {427, Slice(content, 50, 50)}},
         "Sending report.txt cancelled: 100 of 120 bytes sent"},
    };
    ListEndDevice();
    ChooseFile(content);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg->session().releasePort();
        OpenPort();
        startMs = clock.nowMs();

        dlg->OnSend();
        ports.advance(c.cancelAtMs);
        ASSERT_TRUE(dlg->jobRunning());
        EXPECT_FALSE(dlg->item<QWidget>(idc::kSend)->isEnabled());
        dlg->jobPanel()->cancelButton()->click();

        EXPECT_FALSE(dlg->jobRunning()) << "it stops at once";
        ports.advance(5000);  // nothing more goes out
        EXPECT_EQ(Writes(), c.writes);
        EXPECT_EQ(dlg->StatusText(), c.status);
        EXPECT_FALSE(dlg->jobPanel()->isShown());
        EXPECT_TRUE(dlg->item<QWidget>(idc::kSend)->isEnabled());
        EXPECT_TRUE(prompts.messages.isEmpty());
    }
}

// A job stopped before it begins writes nothing.
TEST(FileSendJob, StoppedBeforeItBeginsWritesNothing) {
    VirtualClock clock;
    ScriptedLink link(clock);
    std::vector<JobEnd> ends;
    FileSendJob job(FileSendContext{
        .link = link,
        .clock = clock,
        .destination = ShortAddress{0x79, 0x6f},
        .filePath = QStringLiteral("/nonexistent"),
        .message = {},
        .progress = {},
    });
    job.setFinishedHandler([&](JobEnd end) { ends.push_back(end); });
    job.cancel();
    job.start();
    EXPECT_EQ(ends, std::vector<JobEnd>{JobEnd::Cancelled});
    EXPECT_EQ(link.writeCalls(), 0u);
    EXPECT_FALSE(clock.hasPendingTimers());
}

TEST_F(FileSendJobTest, ProgressCountsTheBytesSent) {
    OpenPort();
    ListEndDevice();
    ChooseFile(Pattern(10240));
    dlg->OnSend();
    ports.advance(50 + 48 * 377 + 1);  // 49 chunks out
    EXPECT_EQ(dlg->jobPanel()->line()->text(), "Sending report.txt: 2,450 of 10,240 bytes");
    EXPECT_EQ(dlg->jobPanel()->bar()->maximum(), 10240);
    EXPECT_EQ(dlg->jobPanel()->bar()->value(), 2450);
    EXPECT_EQ(dlg->jobPanel()->bar()->accessibleDescription(),
              "Sending report.txt: 2,450 of 10,240 bytes");
    RunJob();
    EXPECT_EQ(Written().size(), 7u + 10240u);
    EXPECT_EQ(Elapsed(), 50u + 204u * 377u);
}

// The port goes away in the middle of a send: the send ends at once with the one report in the
// status line (no "File transfer error" per remaining chunk), and the window is closed as Close
// Port leaves it.
TEST_F(FileSendJobTest, PortLostEndsTheSendAtOnceWithOneReport) {
    OpenPortAsTheUserDoes();
    ListEndDevice();
    const ByteList content = Pattern(500);
    ChooseFile(content);
    dlg->OnSend();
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
    EXPECT_EQ(model.fileBytesFor({0x79, 0x6f}), Slice(content, 0, 50));
    ports.advance(10000);
    EXPECT_EQ(model.fileBytesFor({0x79, 0x6f}), Slice(content, 0, 50));
}

// While a ten-second send goes on the window answers: a click chooses a list, a frame that comes
// in is logged, and the send keeps its pace.
TEST_F(FileSendJobTest, TheWindowAnswersWhileASendGoesOn) {
    OpenPortAsTheUserDoes();
    ListEndDevice();
    AddRow(dlg->routerList(), "Node 1", "9600", "0", "1111", "8070605040302010");
    dlg->show();
    const ByteList content = Pattern(1330);  // 26 full chunks: about ten seconds
    ChooseFile(content);
    dlg->OnSend();
    ports.advance(3000);
    ASSERT_TRUE(dlg->jobRunning());

    test::ClickRow(dlg->routerList(), 0);
    EXPECT_EQ(dlg->destination(), 1);
    EXPECT_EQ(CPellicorDlg::SelectionMark(dlg->routerList()), 0);

    model.queueAdc(clock.nowMs() + 10, {0x79, 0x6f}, {0x01, 0xff});
    ports.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->jobRunning());
    EXPECT_EQ(dlg->item<QPlainTextEdit>(idc::kLog)->toPlainText(), "\n796f P0_0 ADC value:01ff");

    RunJob();
    EXPECT_EQ(Elapsed(), 50u + 26u * 377u);
    EXPECT_EQ(model.fileBytesFor({0x79, 0x6f}), content);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

}  // namespace
}  // namespace pellicor::nodetest
