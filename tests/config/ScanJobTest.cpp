// The scan job on its own (no window): every listed port at every baud rate and data mode, all
// ports at once, on the virtual clock: the sequence on each port, the first-in-list-order result
// in both modes, Cancel, and a port that goes away.

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "config/ScanJob.h"
#include "link/Clock.h"
#include "sim/FakeLink.h"
#include "support/ScanAdapters.h"

namespace pellicor::test {
namespace {

// An unanswered attempt: 75 ms after the request, then the whole 1000 ms read.
constexpr std::uint32_t kAttemptMs = 75 + 1000;

using Outcome = PortScan::Outcome;

class ScanJobTest : public ::testing::Test {
  protected:
    void Start(ScanMode mode, bool flowControl = false) {
        job = std::make_unique<ScanJob>(ScanContext{.ports = ports,
                                                    .clock = clock,
                                                    .portNames = ports.listPorts(),
                                                    .flowControl = flowControl,
                                                    .mode = mode,
                                                    .progress = {}});
        job->setFinishedHandler([this](JobEnd end) { ends.push_back(end); });
        start = clock.nowMs();
        job->start();
    }
    // Plays the event loop until the job has ended; returns how long it ran.
    std::uint32_t RunToEnd() {
        EXPECT_TRUE(ports.advanceUntil([this] { return !job->running(); }, 3600000));
        return clock.nowMs() - start;
    }
    std::vector<Outcome> Outcomes() const {
        std::vector<Outcome> outcomes;
        for (const PortScan& port : job->ports())
            outcomes.push_back(port.outcome);
        return outcomes;
    }
    void ExpectAllClosed() {
        for (const std::string& name : ports.listPorts())
            EXPECT_EQ(ports.openDevice(name), nullptr) << name;
    }

    VirtualClock clock{1000};
    FakePortProvider ports{clock};
    std::unique_ptr<ScanJob> job;
    std::vector<JobEnd> ends;
    std::uint32_t start = 0;
};

// Side by side, every port that opens gets the lone port's sequence from the same start: the
// same requests at the same times, at the same settings. The scan takes one port's time.
TEST_F(ScanJobTest, EveryPortSeesTheLonePortSequenceAtTheSameTime) {
    SilentAdapter first, third;
    AdapterModel adapter(TestAdapter(3, 2));  // 38400 "8,E,1": the 21st attempt
    ports.addPort("COM1", &first);
    ports.addUnopenablePort("COM2", EBUSY);
    ports.addPort("COM3", &third);
    ports.addPort("COM4", &adapter);
    Start(ScanMode::First, /*flowControl=*/true);

    // In the 21st attempt every open port runs at 38400, "8,E,1", with RTS held on.
    ports.advance(20 * kAttemptMs + 10);
    for (const char* name : {"COM1", "COM3", "COM4"}) {
        SCOPED_TRACE(name);
        FakeLink* device = ports.openDevice(name);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->line(), (LineState{38400, Parity::Even, StopBits::One}));
        EXPECT_TRUE(device->rtsOn());
    }

    EXPECT_EQ(RunToEnd(), 36 * kAttemptMs);
    EXPECT_EQ(RequestTimes(first, start), Attempts(36));
    EXPECT_EQ(RequestTimes(third, start), Attempts(36));
    EXPECT_EQ(RequestTimes(adapter, start), Attempts(21));
    EXPECT_EQ(ends, std::vector<JobEnd>{JobEnd::Completed});
    EXPECT_EQ(Outcomes(), (std::vector{Outcome::NoAnswer, Outcome::NotOpened, Outcome::NoAnswer,
                                       Outcome::Found}));
    EXPECT_EQ(job->portsOpen(), 3);
    EXPECT_EQ(job->winner(), 3u);

    const PortScan& busy = job->ports()[1];
    EXPECT_EQ(busy.openError, EBUSY);
    EXPECT_EQ(busy.attempts, 0);
    const PortScan& found = job->ports()[3];
    EXPECT_EQ(found.attempts, 21);
    EXPECT_EQ(found.baudIndex, 3);
    EXPECT_EQ(found.dataModeIndex, 2);
    ASSERT_EQ(found.reply.size(), 20u);
    EXPECT_EQ(Bytes(found.reply.begin(), found.reply.begin() + 12),
              (Bytes{0x02, 0x10, 0x01, 0x0F, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(job->ports()[0].reply, Bytes(20, 0));
    ExpectAllClosed();
}

// The result is the first port in list order that answers, even when a later port answers
// earlier. The window's mode stops the ports after an answer at once and lets the ones before it
// go on; the command line's runs every port to its answer or end.
TEST_F(ScanJobTest, TheFirstPortInListOrderWinsAndTheModeDecidesWhoStops) {
    struct Case {
        ScanMode mode;
        std::uint32_t takesMs;
        std::vector<Outcome> outcomes;
        std::vector<std::size_t> requests;  // per port
    };
    const Case cases[] = {
        {ScanMode::First,
         20 * kAttemptMs + 75,  // the 21st attempt on COM1 is answered
         {Outcome::Found, Outcome::Found, Outcome::Stopped, Outcome::Stopped},
         {21, 1, 1, 1}},
        {ScanMode::All,
         36 * kAttemptMs,  // COM4 makes all its attempts
         {Outcome::Found, Outcome::Found, Outcome::Found, Outcome::NoAnswer},
         {21, 1, 7, 36}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode == ScanMode::First ? "first" : "all");
        VirtualClock caseClock(1000);
        FakePortProvider casePorts(caseClock);
        AdapterModel com1(TestAdapter(3, 2));  // the 21st attempt
        AdapterModel com2(TestAdapter(0, 0));  // the first
        AdapterModel com3(TestAdapter(1, 0));  // the 7th
        SilentAdapter com4;
        com2.network().identity.ieee = {9, 9, 9, 9, 9, 9, 9, 9};
        casePorts.addPort("COM1", &com1);
        casePorts.addPort("COM2", &com2);
        casePorts.addPort("COM3", &com3);
        casePorts.addPort("COM4", &com4);
        ScanJob scan(ScanContext{.ports = casePorts,
                                 .clock = caseClock,
                                 .portNames = casePorts.listPorts(),
                                 .flowControl = false,
                                 .mode = c.mode,
                                 .progress = {}});
        const std::uint32_t begin = caseClock.nowMs();
        scan.start();

        // Once COM2 has answered, the winner is COM2 or a port before it: not certain yet.
        casePorts.advance(kAttemptMs);
        EXPECT_EQ(scan.ports()[1].outcome, Outcome::Found);
        EXPECT_EQ(scan.winner(), std::nullopt);

        ASSERT_TRUE(casePorts.advanceUntil([&] { return !scan.running(); }, 3600000));
        EXPECT_EQ(caseClock.nowMs() - begin, c.takesMs);
        std::vector<Outcome> outcomes;
        for (const PortScan& port : scan.ports())
            outcomes.push_back(port.outcome);
        EXPECT_EQ(outcomes, c.outcomes);
        EXPECT_EQ((std::vector{com1.received().size(), com2.received().size(),
                               com3.received().size(), com4.received().size()}),
                  c.requests);
        ASSERT_EQ(scan.winner(), 0u);
        EXPECT_EQ(scan.ports()[0].baudIndex, 3);
        EXPECT_EQ(scan.ports()[0].dataModeIndex, 2);
        EXPECT_EQ(scan.ports()[0].reply[4], 1) << "COM1's own reply";
        EXPECT_EQ(scan.ports()[1].reply[4], 9) << "COM2's own reply";
        for (const std::string& name : casePorts.listPorts())
            EXPECT_EQ(casePorts.openDevice(name), nullptr) << name;
    }
}

// Cancel in the middle: every port stops at once after its write in progress and is closed.
TEST_F(ScanJobTest, CancelStopsEveryPortAtOnceAndClosesThemAll) {
    SilentAdapter a, b;
    AdapterModel c(TestAdapter(5, 5));
    ports.addPort("COM1", &a);
    ports.addPort("COM2", &b);
    ports.addPort("COM3", &c);
    Start(ScanMode::First);
    ports.advance(2 * kAttemptMs + 500);
    ASSERT_TRUE(job->running());

    job->cancel();

    EXPECT_FALSE(job->running());
    EXPECT_EQ(ends, std::vector<JobEnd>{JobEnd::Cancelled});
    EXPECT_EQ(clock.nowMs() - start, 2 * kAttemptMs + 500);
    ExpectAllClosed();
    EXPECT_FALSE(clock.hasPendingTimers());
    ports.advance(10000);
    EXPECT_EQ(a.received().size(), 3u);
    EXPECT_EQ(b.received().size(), 3u);
    EXPECT_EQ(c.received().size(), 3u);
    EXPECT_EQ(Outcomes(), (std::vector{Outcome::Stopped, Outcome::Stopped, Outcome::Stopped}));
    EXPECT_EQ(job->winner(), std::nullopt);
}

// A port that goes away ends on its own; the others go on, and the result is decided without it.
TEST_F(ScanJobTest, APortThatVanishesEndsAloneAndTheOthersGoOn) {
    SilentAdapter first;
    AdapterModel vanishing(TestAdapter(5, 5));
    AdapterModel adapter(TestAdapter(2, 0));  // 19200 "8,N,1": the 13th attempt
    ports.addPort("COM1", &first);
    ports.addPort("COM2", &vanishing);
    ports.addPort("COM3", &adapter);
    Start(ScanMode::First);
    vanishing.dropLine(clock.nowMs() + 3 * kAttemptMs + 500);

    ports.advance(3 * kAttemptMs + 500);
    EXPECT_EQ(job->ports()[1].outcome, Outcome::Lost);
    EXPECT_EQ(ports.openDevice("COM2"), nullptr);
    EXPECT_TRUE(job->running());

    EXPECT_EQ(RunToEnd(), 36 * kAttemptMs);
    EXPECT_EQ(Outcomes(), (std::vector{Outcome::NoAnswer, Outcome::Lost, Outcome::Found}));
    EXPECT_EQ(job->ports()[1].attempts, 4);
    EXPECT_EQ(RequestTimes(first, start), Attempts(36));
    EXPECT_EQ(RequestTimes(adapter, start), Attempts(13));
    EXPECT_EQ(job->winner(), 2u);
    EXPECT_EQ(ends, std::vector<JobEnd>{JobEnd::Completed});
    ExpectAllClosed();
}

TEST_F(ScanJobTest, StoppedBeforeItBeginsOpensNothing) {
    AdapterModel adapter(TestAdapter());
    ports.addPort("COM5", &adapter);
    job = std::make_unique<ScanJob>(
        ScanContext{.ports = ports, .clock = clock, .portNames = {"COM5"}, .progress = {}});
    job->setFinishedHandler([this](JobEnd end) { ends.push_back(end); });
    job->cancel();
    job->start();
    EXPECT_EQ(ends, std::vector<JobEnd>{JobEnd::Cancelled});
    EXPECT_TRUE(ports.devices().empty());
    EXPECT_TRUE(adapter.received().empty());
}

}  // namespace
}  // namespace pellicor::test
