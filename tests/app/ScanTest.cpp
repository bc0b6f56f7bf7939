// "Scan": every listed port at every baud rate and data mode, all ports at once, on the virtual
// clock: the job on its own, then the dialog that runs it.

#include <cerrno>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest/QTest>

#include "ConfigFixture.h"
#include "config/ScanJob.h"
#include "ui/JobPanel.h"

namespace pellicor::test {
namespace {

// An unanswered attempt: 75 ms after the request, then the whole 1000 ms read.
constexpr std::uint32_t kAttemptMs = 75 + 1000;

const Bytes kIdentityRequest{0x02, 0x00, 0x01, 0x00, 0x01};

// An adapter that hears every request and never answers: it records what reaches its port.
struct SilentAdapter : AdapterModel {
    SilentAdapter() : AdapterModel(TestAdapter()) { faults().truncateTo = 0; }
};

// The times (from start) at which the requests reached the model; every one the identity request.
std::vector<std::uint32_t> RequestTimes(const AdapterModel& model, std::uint32_t start) {
    std::vector<std::uint32_t> times;
    for (const ReceivedChunk& chunk : model.received()) {
        EXPECT_EQ(chunk.bytes, kIdentityRequest);
        times.push_back(chunk.atMs - start);
    }
    return times;
}

// The first n attempts of the lone-port sequence: one request every 1075 ms.
std::vector<std::uint32_t> Attempts(int n) {
    std::vector<std::uint32_t> times;
    for (int k = 0; k < n; ++k)
        times.push_back(static_cast<std::uint32_t>(k) * kAttemptMs);
    return times;
}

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

// ---- The dialog ---------------------------------------------------------------------------------

TEST_F(ConfigDialogTest, ScanFindsTheAdapterOnTheSecondPortAtItsSettings) {
    AdapterModel adapter(TestAdapter(3, 2));  // 38400, "8,E,1"
    ports.addPort("COM4", nullptr);           // opens, nothing answers
    ports.addPort("COM5", &adapter);
    // An old answer waiting on COM5 must not pass for a reply to the first attempt there.
    adapter.queueRaw(clock.nowMs(), {0x02, 0x10, 0x4A, 0x02, 0x4F, 0x4B, 0x07});
    Open();
    const std::uint32_t start = clock.nowMs();

    Scan();

    // COM5 answers at its 21st attempt; COM4, before it in the list, makes all 36.
    EXPECT_EQ(clock.nowMs() - start, 36 * kAttemptMs);
    EXPECT_EQ(RequestTimes(adapter, start), Attempts(21));
    EXPECT_EQ(adapter.requests().size(), 1u);

    EXPECT_EQ(combo(cfgid::kComPort)->currentText(), "COM5");
    EXPECT_EQ(combo(cfgid::kBaudRate)->currentText(), "38400");
    EXPECT_EQ(combo(cfgid::kDataMode)->currentText(), "8,E,1");
    EXPECT_EQ(dialog->storedBaudIndex(), 3);
    EXPECT_EQ(dialog->storedDataModeIndex(), 2);
    EXPECT_TRUE(dialog->deviceDetected());
    EXPECT_TRUE(enabled(cfgid::kSetAll));
    EXPECT_TRUE(enabled(cfgid::kTestingPort));
    EXPECT_EQ(text(cfgid::kIeeeAddress), "0807060504030201");
    EXPECT_EQ(text(cfgid::kPanId), "1234");
    EXPECT_EQ(text(cfgid::kDeviceType), "Type: Coordinator");
    EXPECT_EQ(combo(cfgid::kChannel)->currentText(), "11-0x00000800");
    EXPECT_EQ(text(cfgid::kStatus), "");
    EXPECT_EQ(dialog->replyBuffer()[3], 0x0F);
    EXPECT_EQ(ports.openDevice("COM4"), nullptr);
    EXPECT_EQ(ports.openDevice("COM5"), nullptr);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// A later port that answers first does not win over an earlier one that answers later.
TEST_F(ConfigDialogTest, ScanShowsTheFirstPortInListOrderThatAnswers) {
    AdapterModel late(TestAdapter(3, 2));   // 21st attempt
    AdapterModel early(TestAdapter(0, 1));  // 2nd attempt
    early.network().identity.ieee = {9, 9, 9, 9, 9, 9, 9, 9};
    early.network().identity.panId = 0xbeef;
    ports.addPort("COM4", &late);
    ports.addPort("COM5", &early);
    Open();

    Scan();

    EXPECT_EQ(combo(cfgid::kComPort)->currentText(), "COM4");
    EXPECT_EQ(combo(cfgid::kBaudRate)->currentText(), "38400");
    EXPECT_EQ(combo(cfgid::kDataMode)->currentText(), "8,E,1");
    EXPECT_EQ(dialog->storedBaudIndex(), 3);
    EXPECT_EQ(dialog->storedDataModeIndex(), 2);
    EXPECT_EQ(text(cfgid::kIeeeAddress), "0807060504030201");
    EXPECT_EQ(text(cfgid::kPanId), "1234");
}

TEST_F(ConfigDialogTest, ScanWithoutAnAdapterTakesOnePortsTimeAndKeepsTheStoredSettings) {
    ports.addPort("COM4", nullptr);
    ports.addPort("COM5", nullptr);
    ports.addPort("COM6", nullptr);
    Open();
    const std::uint32_t start = clock.nowMs();

    Scan();

    EXPECT_EQ(clock.nowMs() - start, 36 * kAttemptMs);
    EXPECT_EQ(text(cfgid::kStatus), "No device detected");
    EXPECT_EQ(text(cfgid::kIeeeAddress), "");
    EXPECT_FALSE(enabled(cfgid::kSetAll));
    EXPECT_TRUE(enabled(cfgid::kTestingPort));
    EXPECT_FALSE(dialog->deviceDetected());
    EXPECT_EQ(dialog->storedBaudIndex(), 5);
    EXPECT_EQ(dialog->storedDataModeIndex(), 0);
    EXPECT_EQ(combo(cfgid::kComPort)->currentIndex(), -1);
    for (const char* name : {"COM4", "COM5", "COM6"})
        EXPECT_EQ(ports.openDevice(name), nullptr) << name;
}

TEST_F(ConfigDialogTest, ScanWithNothingToOpenReturnsAtOnceAndShowsNothing) {
    for (bool withUnopenablePort : {false, true}) {
        SCOPED_TRACE(withUnopenablePort ? "port in use" : "empty list");
        if (withUnopenablePort)
            ports.addUnopenablePort("COM9", EBUSY);
        Open();
        const std::uint32_t start = clock.nowMs();

        Scan();

        EXPECT_EQ(clock.nowMs(), start);
        EXPECT_EQ(text(cfgid::kStatus), "");
        EXPECT_FALSE(enabled(cfgid::kSetAll));
        EXPECT_FALSE(dialog->jobPanel()->isShown());
        EXPECT_TRUE(prompts.messages.isEmpty());
    }
}

// A scan that is cancelled - at any point, also with Escape - stops every port at once after the
// write in progress, closes them and leaves the dialog as it was before it started: the lists,
// the identity shown, the status line and "Set All". So does a scan in which a port went away and
// no other answered, which names the lost port. Meanwhile the attempts show nothing.
TEST_F(ConfigDialogTest, CancelledOrLostScanLeavesTheDialogAsItWas) {
    SilentAdapter other;
    AdapterModel adapter(TestAdapter(1, 0));  // 9600 "8,N,1": the 7th attempt would find it
    ports.addPort("COM4", &other);
    ports.addPort("COM5", &adapter);
    Open();
    combo(cfgid::kComPort)->setCurrentIndex(1);
    dialog->OnTestingPort();  // found at 9600 "8,N,1"
    ports.advance(1000);
    ASSERT_EQ(text(cfgid::kIeeeAddress), "0807060504030201");
    combo(cfgid::kBaudRate)->setCurrentIndex(4);  // what the user had chosen meanwhile
    combo(cfgid::kChannel)->setCurrentIndex(3);

    struct Case {
        const char* name;
        std::uint32_t stopAtMs;  // after Scan
        enum { CancelButton, Escape, LineGone } how;
        std::uint32_t endsAtMs;
        std::size_t requests;       // identity requests that reached COM5
        std::size_t otherRequests;  // and COM4
        QString status;
    };
    const Case cases[] = {
        {"Cancel in the first attempt's pause", 20, Case::CancelButton, 20, 1, 1, ""},
        {"Cancel while the third reply is read", 2 * 1075 + 500, Case::CancelButton, 2 * 1075 + 500,
         3, 3, ""},
        {"Escape in the sixth attempt", 5 * 1075 + 80, Case::Escape, 5 * 1075 + 80, 6, 6, ""},
        {"COM5 lost in the third attempt, COM4 goes on", 2 * 1075 + 500, Case::LineGone, 36 * 1075,
         3, 36, "The port COM5 was closed: the device is gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        adapter.restoreLine();
        adapter.clearRecords();
        other.clearRecords();
        const std::uint32_t start = clock.nowMs();

        dialog->OnScan();
        ports.advance(c.stopAtMs);
        ASSERT_TRUE(dialog->scanRunning());
        EXPECT_TRUE(dialog->jobPanel()->isShown());
        EXPECT_FALSE(dialog->itemWidget(cfgid::kScan)->isVisibleTo(dialog.get()));
        EXPECT_EQ(text(cfgid::kIeeeAddress), "0807060504030201") << "attempts show nothing";
        switch (c.how) {
            case Case::CancelButton:
                dialog->jobPanel()->cancelButton()->click();
                break;
            case Case::Escape: {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(combo(cfgid::kBaudRate), &escape);
                break;
            }
            case Case::LineGone:
                adapter.dropLine(clock.nowMs());
                ports.advance(0);
                EXPECT_EQ(ports.openDevice("COM5"), nullptr);
                ASSERT_TRUE(ports.advanceUntil([this] { return !dialog->scanRunning(); }, 100000));
                break;
        }

        EXPECT_FALSE(dialog->scanRunning());
        EXPECT_EQ(clock.nowMs(), start + c.endsAtMs);
        ports.advance(10000);
        EXPECT_EQ(adapter.received().size(), c.requests);
        EXPECT_EQ(other.received().size(), c.otherRequests);
        EXPECT_EQ(ports.openDevice("COM4"), nullptr);
        EXPECT_EQ(ports.openDevice("COM5"), nullptr);
        EXPECT_FALSE(dialog->jobPanel()->isShown());
        EXPECT_TRUE(dialog->itemWidget(cfgid::kScan)->isVisibleTo(dialog.get()));
        EXPECT_EQ(combo(cfgid::kComPort)->currentText(), "COM5");
        EXPECT_EQ(combo(cfgid::kBaudRate)->currentText(), "57600");
        EXPECT_EQ(combo(cfgid::kDataMode)->currentText(), "8,N,1");
        EXPECT_EQ(combo(cfgid::kChannel)->currentIndex(), 3);
        EXPECT_EQ(text(cfgid::kIeeeAddress), "0807060504030201");
        EXPECT_EQ(text(cfgid::kPanId), "1234");
        EXPECT_EQ(text(cfgid::kStatus), c.status);
        EXPECT_TRUE(enabled(cfgid::kSetAll));
        EXPECT_TRUE(enabled(cfgid::kTestingPort));
        EXPECT_EQ(dialog->storedBaudIndex(), 1);
        EXPECT_TRUE(prompts.messages.isEmpty());
    }
}

// The progress line counts the ports that opened and follows the slowest port still scanning.
TEST_F(ConfigDialogTest, ScanProgressCountsThePortsAndFollowsTheSlowest) {
    AdapterModel garbled(TestAdapter(0, 0));  // a 20-byte reply to the first attempt, length 0
    garbled.faults().lengthOverride = 0;
    AdapterModel adapter(TestAdapter(3, 2));  // the 21st attempt
    ports.addUnopenablePort("COM3", EBUSY);
    ports.addPort("COM4", &garbled);  // a second ahead from its second attempt on
    ports.addPort("COM5", &adapter);
    Open();
    const std::uint32_t start = clock.nowMs();
    dialog->OnScan();
    QStringList lines;
    for (std::uint32_t at : {10u, 1075u + 100, 20 * 1075u + 10, 20 * 1075u + 100}) {
        ports.advance(at - (clock.nowMs() - start));
        lines << dialog->jobPanel()->line()->text();
    }
    EXPECT_EQ(
        lines,
        (QStringList{"Scanning 2 ports: setting 1 of 36", "Scanning 2 ports: setting 2 of 36",
                     "Scanning 2 ports: setting 21 of 36", "Scanning 2 ports: setting 22 of 36"}));
    EXPECT_EQ(dialog->jobPanel()->bar()->maximum(), 36);
    EXPECT_EQ(dialog->jobPanel()->bar()->value(), 21);
    ASSERT_TRUE(ports.advanceUntil([this] { return !dialog->scanRunning(); }, 100000));
    EXPECT_EQ(clock.nowMs() - start, 36 * 1075 - 1000);
    EXPECT_EQ(combo(cfgid::kComPort)->currentText(), "COM5");
    EXPECT_TRUE(dialog->deviceDetected());
}

// Closing the dialog while a scan runs ends the scan and closes every port; nothing of it runs
// afterwards.
TEST_F(ConfigDialogTest, ClosingTheDialogEndsTheScan) {
    SilentAdapter other;
    AdapterModel adapter(TestAdapter(3, 2));
    ports.addPort("COM4", &other);
    ports.addPort("COM5", &adapter);
    Open();
    dialog->show();
    dialog->OnScan();
    ports.advance(1075 + 500);
    ASSERT_NE(ports.openDevice("COM4"), nullptr);
    ASSERT_NE(ports.openDevice("COM5"), nullptr);

    dialog->close();
    EXPECT_FALSE(dialog->scanRunning());
    EXPECT_EQ(ports.openDevice("COM4"), nullptr);
    EXPECT_EQ(ports.openDevice("COM5"), nullptr);
    EXPECT_FALSE(clock.hasPendingTimers());
    dialog.reset();
    ports.advance(100000);
    EXPECT_EQ(adapter.received().size(), 2u);
    EXPECT_EQ(other.received().size(), 2u);
}

// The scan takes "FlowControl" when it starts: the box is held back with the other inputs while
// it runs, and even a change made to it meanwhile leaves RTS as it was for every attempt.
TEST_F(ConfigDialogTest, ScanTakesFlowControlWhenItStartsAndHoldsItsInputsBack) {
    ports.addPort("COM4", nullptr);
    Open();
    const int held[] = {cfgid::kComPort,     cfgid::kBaudRate, cfgid::kDataMode,
                        cfgid::kFlowControl, cfgid::kChannel,  cfgid::kPanId};
    auto* flow = dialog->item<QCheckBox>(cfgid::kFlowControl);
    ASSERT_FALSE(flow->isChecked());

    dialog->OnScan();
    for (const int id : held)
        EXPECT_FALSE(enabled(id)) << id;
    ports.advance(2 * kAttemptMs + 10);  // within the third attempt
    flow->setChecked(true);
    ports.advance(3 * kAttemptMs);
    ASSERT_NE(ports.openDevice("COM4"), nullptr);
    EXPECT_FALSE(ports.openDevice("COM4")->rtsOn()) << "RTS was raised for a later attempt";

    ASSERT_TRUE(ports.advanceUntil([this] { return !dialog->scanRunning(); }, 3600000));
    for (const int id : held)
        EXPECT_TRUE(enabled(id)) << id;
}

// The button that comes up where the pointer has just pressed ignores presses for the
// double-click interval: a double click on "Scan" starts a scan (the second click does not land
// on "Cancel"), and one on "Cancel" cancels it (the second click does not start a new scan).
TEST_F(ConfigDialogTest, ADoubleClickPressesOnlyTheButtonItBeganOn) {
    ports.addPort("COM4", nullptr);
    Open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QWidget* scan = dialog->itemWidget(cfgid::kScan);
    ASSERT_EQ(dialog->jobPanel()->cancelButton()->geometry(), scan->geometry());
    const QPoint at = scan->geometry().center();
    const auto doubleClick = [&] {
        QTest::mouseDClick(dialog->windowHandle(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    };

    doubleClick();
    EXPECT_TRUE(dialog->scanRunning()) << "the second click cancelled the scan";
    EXPECT_TRUE(dialog->jobPanel()->isShown());

    ports.advance(3 * kAttemptMs);  // the double-click interval has long passed
    doubleClick();
    EXPECT_FALSE(dialog->scanRunning()) << "the second click started a new scan";
    EXPECT_TRUE(scan->isVisible());

    // Once the interval has passed, the button that came up takes presses again.
    ports.advance(1000);
    QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->scanRunning());
    dialog->CancelScan();
}

}  // namespace
}  // namespace pellicor::test
