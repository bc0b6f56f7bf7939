// The file send as the session's job, on the virtual clock: Cancel at each kind of point with
// what went out, its progress, the port lost in the middle, and received frames dispatched while
// a long send goes on.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <vector>

#include "link/Clock.h"
#include "nodes/FileSendJob.h"
#include "session/AdapterSession.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "sim/ScriptedLink.h"
#include "support/CoreTestApp.h"
#include "support/SessionEvents.h"
#include "support/WriteLog.h"

namespace pellicor {
namespace {

using test::ByteList;
using test::Pattern;
using test::Slice;
using test::Write;

constexpr ShortAddress k796f{0x79, 0x6f};
const ByteList kRequestTo796f{0x02, 0x00, 0x56, 0x02, 0x79, 0x6F, 0x42};

class FileSendJobTest : public ::testing::Test, protected test::SessionEvents {
  protected:
    static constexpr const char* kPort = "ttyFAKE0";

    void SetUp() override {
        test::CoreTestApp();
        ASSERT_TRUE(dir.isValid());
        ports.addPort(kPort, &model);
        session = std::make_unique<AdapterSession>(ports, clock, FileLocations(dir.path()));
        Record(*session);
    }

    // The port opened at 9600 with its receiver running, as Open Port leaves it.
    void OpenPort() {
        ASSERT_FALSE(session->openPort(kPort, 1, 0, false).has_value());
        session->startReceiver();
        writesBefore = Link()->writes().size();
    }
    FakeLink* Link() const { return ports.openDevice(kPort); }

    // A file "report.txt" of the given bytes.
    QString MakeFile(const ByteList& bytes) {
        const QString path = dir.filePath(QStringLiteral("report.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }
    // Starts the send to 796f; times are counted from here.
    void StartSend(const QString& path) {
        startMs = clock.nowMs();
        session->startSend(k796f, path);
    }
    void RunJob() {
        ASSERT_TRUE(ports.advanceUntil([this] { return !session->jobRunning(); }, 3600000));
    }

    // The successful write calls since the port was opened, times relative to startMs.
    std::vector<Write> Writes() const { return test::OkWrites(Link(), writesBefore, startMs); }
    std::size_t WrittenBytes() const {
        std::size_t n = 0;
        for (const Write& w : Writes())
            n += w.bytes.size();
        return n;
    }
    std::uint32_t Elapsed() const { return clock.nowMs() - startMs; }

    QTemporaryDir dir;
    VirtualClock clock{1000};
    AdapterModel model;
    FakePortProvider ports{clock};
    std::unique_ptr<AdapterSession> session;
    std::uint32_t startMs = 0;
    std::size_t writesBefore = 0;
};

// A 120-byte file goes out as the request, 50 ms, 50 bytes, 377 ms, 50 bytes, 377 ms, 20 bytes.
// Cancel stops it after the write in progress, and the job says how much went out.
TEST_F(FileSendJobTest, CancelStopsAfterTheWriteInProgressAndSaysWhatWentOut) {
    const ByteList content = Pattern(120);
    struct Case {
        const char* name;
        std::uint32_t cancelAtMs;
        std::vector<Write> writes;
        QString fileName;  // empty: the file was not reached
        std::int64_t bytesWritten;
    };
    const Case cases[] = {
        {"in the pause after the request", 20, {{0, kRequestTo796f}}, "", 0},
        {"between chunks",
         200,
         {{0, kRequestTo796f}, {50, Slice(content, 0, 50)}},
         "report.txt",
         50},
        {"before the last chunk",
         600,
         {{0, kRequestTo796f}, {50, Slice(content, 0, 50)}, {427, Slice(content, 50, 50)}},
         "report.txt",
         100},
    };
    const QString path = MakeFile(content);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->releasePort();
        OpenPort();
        ends.clear();

        StartSend(path);
        ports.advance(c.cancelAtMs);
        ASSERT_TRUE(session->jobRunning());
        EXPECT_EQ(session->jobKind(), JobKind::Send);
        session->cancelJob();

        EXPECT_FALSE(session->jobRunning()) << "it stops at once";
        EXPECT_EQ(ends, std::vector<JobEnd>{JobEnd::Cancelled});
        ports.advance(5000);  // nothing more goes out
        EXPECT_EQ(Writes(), c.writes);
        const FileSendJob* send = session->sendJob();
        ASSERT_NE(send, nullptr);
        EXPECT_EQ(send->fileName(), c.fileName);
        EXPECT_EQ(send->bytesWritten(), c.bytesWritten);
        if (!c.fileName.isEmpty()) {
            EXPECT_EQ(send->fileSize(), 120);
        }
        EXPECT_TRUE(messages.isEmpty());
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
    StartSend(MakeFile(Pattern(10240)));
    ports.advance(50 + 48 * 377 + 1);  // 49 chunks out
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().line, "Sending report.txt: 2,450 of 10,240 bytes");
    EXPECT_EQ(progress.back().done, 2450);
    EXPECT_EQ(progress.back().total, 10240);
    RunJob();
    EXPECT_EQ(ends, std::vector<JobEnd>{JobEnd::Completed});
    EXPECT_EQ(WrittenBytes(), 7u + 10240u);
    EXPECT_EQ(Elapsed(), 50u + 204u * 377u);
}

// The port goes away in the middle of a send: the send ends at once with the one report in the
// status (no "File transfer error" per remaining chunk), and nothing more reaches the node.
TEST_F(FileSendJobTest, PortLostEndsTheSendAtOnceWithOneReport) {
    OpenPort();
    const ByteList content = Pattern(500);
    StartSend(MakeFile(content));
    ports.advance(200);
    model.dropLine(clock.nowMs());
    ports.advance(1);

    EXPECT_FALSE(session->jobRunning());
    EXPECT_EQ(ends, std::vector<JobEnd>{JobEnd::PortLost});
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(statuses.count("The port ttyFAKE0 was closed: the device is gone"), 1);
    EXPECT_FALSE(session->isOpen());
    EXPECT_EQ(model.fileBytesFor(k796f), Slice(content, 0, 50));
    ports.advance(10000);
    EXPECT_EQ(model.fileBytesFor(k796f), Slice(content, 0, 50));
}

// While a ten-second send goes on, a frame that comes in is dispatched and logged, and the send
// keeps its pace.
TEST_F(FileSendJobTest, ReceivedFramesAreDispatchedWhileASendGoesOn) {
    OpenPort();
    const ByteList content = Pattern(1330);  // 26 full chunks: about ten seconds
    StartSend(MakeFile(content));
    ports.advance(3000);
    ASSERT_TRUE(session->jobRunning());

    model.queueAdc(clock.nowMs() + 10, k796f, {0x01, 0xff});
    ports.advance(1000);
    QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
    EXPECT_TRUE(session->jobRunning());
    EXPECT_EQ(log, QStringList{"\r\n796f P0_0 ADC value:01ff"});

    RunJob();
    EXPECT_EQ(Elapsed(), 50u + 26u * 377u);
    EXPECT_EQ(model.fileBytesFor(k796f), content);
    EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
}  // namespace pellicor
