// The adapter's configuration through the session, without any window: Testing Port's reading,
// the scan and Set All, each on a port of its own while the session's port stays as it is, and
// each giving back its decoded result.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "link/Clock.h"
#include "protocol/Tables.h"
#include "session/AdapterSession.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/CoreTestApp.h"
#include "support/ScanAdapters.h"

namespace pellicor {
namespace {

using test::TestAdapter;

// Turns a task with a result into one without, so that the fixture can hold readings and scans in
// the same member. The result is written only when the task ends, so an empty out means it is
// still running. The coroutine keeps a reference to out, which must therefore outlive it.
template <class T>
QCoro::Task<> Into(QCoro::Task<T> task, std::optional<T>& out) {
    out = co_await task;
}

// COM3 is held by the session throughout and COM9 is the port being configured. COM7 is never
// added, so the tests use it as the port that is not there.
class AdapterConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::CoreTestApp();
        ASSERT_TRUE(dir.isValid());
        ports.addPort("COM3", &network);
        ports.addPort("COM9", &adapter);
        session = std::make_unique<AdapterSession>(ports, clock, FileLocations(dir.path()));
        // The session's own port is open meanwhile and hears nothing of it.
        ASSERT_FALSE(session->openPort("COM3", 1, 0, false));
        // Counted once the session's port is open, so that a test can show later that no further
        // request reached that adapter.
        networkRequests = network.requests().size();
    }

    // Testing Port at 9600 "8,N,1": the reading as it stands when ms have passed.
    std::optional<IdentityReading> Identify(const std::string& port, std::uint32_t ms = 1000) {
        // Cleared first, so that a result from an earlier call cannot pass for this one's. With ms
        // below 1000 the return value is normally empty and the task goes on, to be finished or
        // stopped by the test.
        reading.reset();
        task = Into(session->identifyAdapter(port, LineSettingsFor(1, 0, false), 125), reading);
        ports.advance(ms);
        return reading;
    }

    // Members are destroyed in reverse order: the task goes first, then the session, and only then
    // the adapters, ports and clock they work with. Keep new members in an order that preserves
    // this.
    QTemporaryDir dir;
    VirtualClock clock{1000};
    FakePortProvider ports{clock};
    AdapterModel network{TestAdapter()};
    AdapterModel adapter{TestAdapter()};
    std::unique_ptr<AdapterSession> session;
    std::size_t networkRequests = 0;
    std::optional<IdentityReading> reading;  // the last reading's, once it has ended
    QCoro::Task<> task;
};

TEST_F(AdapterConfigTest, TheIdentityIsReadForOneSecondAndComesBackDecoded) {
    const std::uint32_t start = clock.nowMs();
    // At 999 ms the reading must still be pending, and the single millisecond added below must end
    // it. Together they pin the duration to exactly one second.
    EXPECT_FALSE(Identify("COM9", 999)) << "the reading lasts its second";
    EXPECT_TRUE(session->identifyRunning());
    ports.advance(1);
    ASSERT_TRUE(task.isReady());
    EXPECT_FALSE(session->identifyRunning());
    EXPECT_EQ(ports.openDevice("COM9"), nullptr) << "its port is closed";

    ASSERT_EQ(adapter.requests().size(), 1u);
    // Code 0x01 with no payload: the length is 0, and the last byte is the XOR of the three after
    // 0x02, 00 ^ 01 ^ 00 = 01.
    EXPECT_EQ(adapter.requests()[0].bytes, (Bytes{0x02, 0x00, 0x01, 0x00, 0x01}));
    // The request goes out as the reading starts, without any delay.
    EXPECT_EQ(adapter.requests()[0].atMs, start);
    EXPECT_EQ(network.requests().size(), networkRequests);
    EXPECT_TRUE(session->isOpen());
}

TEST_F(AdapterConfigTest, TheReadingSaysWhatWentWrong) {
    {
        SCOPED_TRACE("an answer");
        const auto got = Identify("COM9");
        ASSERT_TRUE(got && got->identity);
        EXPECT_EQ(got->identity->ieeeText(), "0807060504030201");
        EXPECT_EQ(got->identity->panIdText(), "1234");
        EXPECT_EQ(got->identity->channel(), 11);
        EXPECT_FALSE(got->error());
        // The reply holds just the bytes that were counted, with no padding after them.
        EXPECT_EQ(got->reply.size(), got->bytes);
    }
    {
        SCOPED_TRACE("a port that is not there: its error at once");
        // Called directly and not through Identify(), which would advance the clock: the error
        // must be there before any time passes. The previous block's reading is still stored, and
        // openError shows that it was replaced.
        task = Into(session->identifyAdapter("COM7", LineSettingsFor(1, 0, false), 125), reading);
        ASSERT_TRUE(task.isReady());
        ASSERT_TRUE(reading && reading->openError);
        EXPECT_EQ(reading->openError->code, ENOENT);
        EXPECT_EQ(reading->openError->text, QStringLiteral("open port COM7 error %1 ").arg(ENOENT));
    }
    {
        SCOPED_TRACE("no answer at these settings");
        // The adapter now listens at other line settings than the reading uses. They are put back
        // at the end of the block, since the blocks share one adapter.
        adapter.setSerial({4, 4});
        const auto got = Identify("COM9");
        ASSERT_TRUE(got && got->error());
        EXPECT_EQ(got->error()->kind, ErrorKind::NoReply);
        EXPECT_EQ(got->error()->text, "No device detected");
        adapter.setSerial({1, 0});
    }
    {
        SCOPED_TRACE("the port lost within the second: reported at once");
        // The line drops 500 ms from now and the clock is advanced by just that much, so a result
        // can only be there if the loss ended the reading before its second was over.
        adapter.dropLine(clock.nowMs() + 500);
        const auto got = Identify("COM9", 500);
        ASSERT_TRUE(got && got->error());
        EXPECT_EQ(got->error()->kind, ErrorKind::PortLost);
        EXPECT_EQ(got->error()->text, "The port COM9 was closed: the device is gone");
        adapter.restoreLine();
    }
}

TEST_F(AdapterConfigTest, AStoppedReadingEndsAtOnceAndReportsNothing) {
    EXPECT_FALSE(Identify("COM9", 300));
    // The clock is not advanced after this call, so the task has to be ready as soon as it
    // returns.
    session->stopIdentify();
    ASSERT_TRUE(task.isReady());
    ASSERT_TRUE(reading);
    EXPECT_TRUE(reading->stopped);
    // Stopping closes the port on purpose, and that must not be taken for a lost device. Another
    // kind of error would pass here.
    EXPECT_FALSE(reading->error() && reading->error()->kind == ErrorKind::PortLost);
    EXPECT_EQ(ports.openDevice("COM9"), nullptr);
    EXPECT_FALSE(session->identifyRunning());
}

TEST_F(AdapterConfigTest, TheScanGivesEveryPortsPartAndTheWinner) {
    adapter.setSerial({3, 2});  // 38400 "8,E,1": attempt 21
    std::optional<ScanResult> result;
    // The missing COM7 comes first in the list, to show that a port that cannot be opened gets its
    // own entry and does not keep the scan from going on to COM9.
    task = Into(session->scanAdapter({"COM7", "COM9"}, false, ScanMode::First, {}), result);
    EXPECT_TRUE(session->adapterScanRunning());
    // The limit is an hour on the virtual clock, not of real time.
    ASSERT_TRUE(ports.advanceUntil([&] { return result.has_value(); }, 3600000));
    EXPECT_EQ(result->end, JobEnd::Completed);
    EXPECT_EQ(result->portsOpen, 1);
    // The winner is an index into the ports as they were passed in, so 1 is COM9, the second.
    EXPECT_EQ(result->winner, 1u);
    ASSERT_EQ(result->ports.size(), 2u);
    EXPECT_EQ(result->ports[0].outcome, PortScan::Outcome::NotOpened);
    EXPECT_EQ(result->ports[1].outcome, PortScan::Outcome::Found);
    EXPECT_EQ(result->ports[1].attempts, 21);
    EXPECT_EQ(result->ports[1].baudIndex, 3);
    EXPECT_EQ(result->ports[1].dataModeIndex, 2);
    EXPECT_EQ(network.requests().size(), networkRequests);

    // Cancelled, it ends at once, saying so.
    result.reset();
    // A fresh scan in the other mode, cancelled after 500 ms. The old result was cleared before,
    // so the one found after the cancel is this scan's.
    task = Into(session->scanAdapter({"COM9"}, false, ScanMode::All, {}), result);
    ports.advance(500);
    session->cancelAdapterScan();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->end, JobEnd::Cancelled);
    EXPECT_EQ(ports.openDevice("COM9"), nullptr);
}

TEST_F(AdapterConfigTest, SetAllGivesItsOutcome) {
    const AdapterSettings settings{.panIdText = "2c1f", .channelIndex = 9, .baudIndex = 1};
    // A plain call, not a task: the outcome is in the returned value, and the test does not
    // advance the clock itself.
    const AdapterSettingsResult written =
        session->writeAdapterSettings("COM9", LineSettingsFor(1, 0, false), settings);
    EXPECT_EQ(written.outcome, AdapterSettingsResult::Outcome::Written);
    EXPECT_EQ(written.status, "Setting finish");
    // Nothing was sent to COM9 earlier in this test, so all three requests belong to this call.
    EXPECT_EQ(adapter.requests().size(), 3u);

    // With a port that cannot be opened, the outcome says so and the error carries the system's
    // code.
    const AdapterSettingsResult closed =
        session->writeAdapterSettings("COM7", LineSettingsFor(1, 0, false), settings);
    EXPECT_EQ(closed.outcome, AdapterSettingsResult::Outcome::OpenFailed);
    EXPECT_EQ(closed.error.code, ENOENT);
}

}  // namespace
}  // namespace pellicor
