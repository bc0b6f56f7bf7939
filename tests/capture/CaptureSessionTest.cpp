// The session's recording end to end in the core: a discovery over the simulated adapter (on the
// virtual clock) recorded in line order, typed frames on the line, and the saved capture read by
// something this project did not write: tshark with the shipped dissector.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "capture/FrameText.h"
#include "capture/Pcapng.h"
#include "link/Clock.h"
#include "session/AdapterSession.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "sim/NetworkFile.h"
#include "support/CoreTestApp.h"
#include "support/Tshark.h"

namespace pellicor {
namespace {

using test::TsharkFrames;
using test::TsharkPath;

using B = std::vector<std::uint8_t>;

class CaptureSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::CoreTestApp();
        ASSERT_TRUE(dir.isValid());
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", dir.path().toLocal8Bit());
        model.setReplyDelay(5);
        ports.addPort("COM3", &model);
        clock.setWallMs(1'700'000'000'000);
        session = std::make_unique<AdapterSession>(ports, clock, FileLocations(dir.path()));
    }
    void TearDown() override {
        session.reset();
        qputenv("TMPDIR", savedTmp);
    }

    void OpenAndDiscover() {
        ASSERT_FALSE(session->openPort("COM3", 1, 0, false).has_value());
        session->startDiscovery();
        ASSERT_TRUE(ports.advanceUntil([&] { return !session->jobRunning(); }, 60000));
        QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
        session->startReceiver();
    }

    // "to 13", "from 15 1a2b": what a record is, as the test reads it.
    static QString Line(const FrameRecord& r) {
        QString line = r.direction == RecordDirection::ToAdapter ? "to" : "from";
        if (r.kind != RecordKind::Frame)
            return line + " " + RecordSummary(r);
        line += QString(" %1").arg(r.bytes[2], 2, 16, QLatin1Char('0'));
        if (const auto node = RecordNode(r))
            line += " " + QString::fromStdString(ShortAddressText(*node));
        return line;
    }

    // The records in the console's table from row first on.
    std::vector<FrameRecord> Records(int first = 0) {
        FrameConsoleModel& frames = session->frames();
        frames.commit();
        std::vector<FrameRecord> records;
        for (int row = first; row < frames.rowCount(); ++row)
            records.push_back(frames.record(row));
        return records;
    }

    QTemporaryDir dir;
    QByteArray savedTmp;
    VirtualClock clock;
    FakePortProvider ports{clock};
    AdapterModel model{SampleNetwork()};
    std::unique_ptr<AdapterSession> session;
};

// The sample network: the adapter lists 1a2b 2b3c 796f; 1a2b has the children 3c4d and 5e6f.
const QStringList kDiscovery = {
    "to 13",      "from 13",      "to 15 1a2b", "from 15 1a2b", "to 11 1a2b", "from 11 1a2b",
    "to 15 2b3c", "from 15 2b3c", "to 11 2b3c", "from 11 2b3c", "to 15 796f", "from 15 796f",
    "to 11 796f", "from 11 796f", "to 15 3c4d", "from 15 3c4d", "to 11 3c4d", "from 11 3c4d",
    "to 15 5e6f", "from 15 5e6f", "to 11 5e6f", "from 11 5e6f"};

TEST_F(CaptureSessionTest, ADiscoveryIsRecordedInLineOrder) {
    OpenAndDiscover();
    QStringList lines;
    for (const FrameRecord& r : Records()) {
        lines << Line(r);
        EXPECT_FALSE(r.badCheck) << Line(r).toStdString();
    }
    EXPECT_EQ(lines, kDiscovery);
    EXPECT_EQ(session->capture().records(), kDiscovery.size());
}

TEST_F(CaptureSessionTest, ATypedFrameGoesOutOneBytePerWriteAndItsReplyIsDispatched) {
    OpenAndDiscover();
    const B typed = {0x02, 0x00, 0x4D, 0x02, 0x79, 0x6F, 0x59};
    FakeLink* link = ports.openDevice("COM3");
    ASSERT_NE(link, nullptr);
    const std::size_t writesBefore = link->writes().size();
    QStringList log;
    QObject::connect(session.get(), &AdapterSession::logLine,
                     [&](const QString& line, qint64) { log << line; });
    const int before = static_cast<int>(Records().size());
    EXPECT_EQ(session->sendTypedFrame(typed), TypedSend::Sent);
    EXPECT_EQ(link->writes().size(), writesBefore + 7);  // one byte per write
    EXPECT_EQ(model.requests().back().bytes, typed);
    ports.advance(50);
    QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
    EXPECT_EQ(log, QStringList{"\r\n796f P0_0 ADC value:01ff"});  // handled as any reply
    const std::vector<FrameRecord> records = Records(before);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].bytes, typed);
    EXPECT_EQ(Line(records[1]), "from 4d 796f");

    // Held back while a job runs; refused with the port closed.
    session->startDiscovery();
    EXPECT_EQ(session->sendTypedFrame(typed), TypedSend::JobRunning);
    session->cancelJob();
    ports.advanceUntil([&] { return !session->jobRunning(); }, 60000);
    session->closePort();
    EXPECT_EQ(session->sendTypedFrame(typed), TypedSend::PortClosed);
}

// tshark with packaging/pellicor.lua and Open Capture's reader both read the saved capture whole:
// each frame's direction, command and short address, the expert note on a frame whose check byte
// is wrong, a device's 300,000 bytes of text as records of at most 64 KiB (tshark refuses a
// packet above 256 KiB, and the whole file with it), the frame behind it, and a frame whose
// length byte disagrees with its size.
TEST_F(CaptureSessionTest, TsharkReadsTheCaptureWithTheShippedDissector) {
    const QString tshark = TsharkPath();
    if (tshark.isEmpty())
        GTEST_SKIP() << "tshark is not installed (scripts/setup installs it)";
    OpenAndDiscover();
    B text;
    for (int i = 0; text.size() < 300'000; ++i)
        text.push_back(static_cast<std::uint8_t>(i % 16 == 15 ? '\n' : 'a' + i % 26));
    text.resize(300'000);
    model.queueRaw(clock.nowMs() + 5, text);
    model.queueRaw(clock.nowMs() + 10, {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF, 0x00});
    ports.advance(50);
    QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
    // Length byte 2, four payload bytes.
    session->recorder().wrote(B{0x02, 0x00, 0x4D, 0x02, 0x79, 0x6F, 0x01, 0xFF, 0x00},
                              RecordKind::Frame);

    const QString path = dir.filePath("discovery.pcapng");
    ASSERT_EQ(session->capture().saveTo(path, session->capture().snapshot()), QString());

    QString error;
    const std::optional<QStringList> lines = TsharkFrames(tshark, path, &error);
    ASSERT_TRUE(lines.has_value()) << error.toStdString();
    QStringList expected;
    for (const QString& line : kDiscovery) {
        const QStringList parts = line.split(' ');
        expected << QString("%1|0x%2|%3|")
                        .arg(parts[0] == "to" ? "0x00" : "0x10", parts[1],
                             parts.size() > 2 ? "0x" + parts[2] : QString());
    }
    for (int i = 0; i < 5; ++i)  // 4 x 65,536 + 37,856 bytes
        expected << "|||Bytes that made no frame";
    expected << "0x10|0x4d|0x796f|Wrong check byte 00, should be b1";
    expected << "0x00|0x4d|0x796f|Length byte 2, the frame holds 4 payload bytes,Wrong check byte "
                "00, should be a7";
    EXPECT_EQ(*lines, expected);

    // Open Capture reads back every record of the console.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<FrameRecord> read;
    ASSERT_EQ(ReadCapture(file, [&](FrameRecord&& r) { read.push_back(std::move(r)); }), QString());
    const std::vector<FrameRecord> recorded = Records();
    EXPECT_EQ(read, recorded);
    ASSERT_EQ(read.size(), static_cast<std::size_t>(expected.size()));
    B runs;
    const auto first = static_cast<std::size_t>(kDiscovery.size());
    for (std::size_t i = first; i < first + 5; ++i) {
        EXPECT_EQ(read[i].kind, RecordKind::NotAFrame);
        EXPECT_EQ(read[i].bytes.size(), i < first + 4 ? 65'536u : 37'856u);
        runs.insert(runs.end(), read[i].bytes.begin(), read[i].bytes.end());
    }
    EXPECT_EQ(runs, text);
    EXPECT_TRUE(read.back().badCheck);
}

}  // namespace
}  // namespace pellicor
