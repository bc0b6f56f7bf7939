// "Scan" in the configuration dialog: every listed port at every baud rate and data mode, all
// ports at once, on the virtual clock. The job on its own: tests/config/ScanJobTest.cpp.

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
