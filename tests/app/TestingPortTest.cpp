// "Testing Port": the checks, the identity request, the reader's second and what it shows.

#include <cerrno>

#include <QApplication>

#include "ConfigFixture.h"

namespace pellicor::test {
namespace {

// Drives "Testing Port" against a simulated adapter on COM1 and a COM2 that is in use, and checks
// the request, the timing and what the dialog shows. OnTestingPort() returns at once: the request
// goes out at the chosen settings, the dialog stays busy for 600 ms, and the reader collects bytes
// until 1000 ms, then closes the port and the fields are filled in. Time moves only on the virtual
// clock, so a test has to advance it, or use TestPort(), to get to the result. While the reader
// runs, Scan, Set All and another test are refused.
class TestingPortTest : public ConfigDialogTest {
  protected:
    TestingPortTest() : adapter(TestAdapter()) {
        ports.addPort("COM1", &adapter);
        ports.addUnopenablePort("COM2", EBUSY);
        Open();
        // Indices follow the order in which the ports were added: COM1 is 0, COM2 is 1.
        combo(cfgid::kComPort)->setCurrentIndex(0);
    }
    AdapterModel adapter;
};

TEST_F(TestingPortTest, ShowsWhatTheAdapterReports) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint32_t mask;
        // Empty leaves the adapter's own length in the reply; 0 is a value and replaces it.
        std::optional<std::uint8_t> length;  // the reply's length byte as sent
        int channelBefore;
        const char* typeText;  // nullptr: no device
        int channelAfter;
    };
    // One dialog through all rows: each row's Testing Port follows the one before.
    const Case cases[] = {
        {"coordinator on channel 11", 0, 0x00000800, {}, -1, "Type: Coordinator", 0},
        {"router on channel 26", 1, 0x04000000, {}, 0, "Type: Router", 15},
        {"no device: length byte 0", 2, 0x00000800, 0, 15, nullptr, 15},
        {"end device, two channels", 2, 0x00001800, {}, 4, "Type: End device", 4},
        {"unknown type 7", 7, 0x00001000, {}, 4, "Type: End device", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        adapter.network().identity.deviceType = c.type;
        adapter.network().identity.channelMask = c.mask;
        adapter.faults() = {};
        adapter.faults().lengthOverride = c.length;
        combo(cfgid::kChannel)->setCurrentIndex(c.channelBefore);

        TestPort();

        // The row before filled every field, so the empty texts prove that a failed test clears
        // them. The channel list keeps its selection.
        if (c.typeText == nullptr) {
            EXPECT_EQ(text(cfgid::kStatus), "No device detected");
            EXPECT_FALSE(enabled(cfgid::kSetAll));
            EXPECT_EQ(text(cfgid::kIeeeAddress), "");
            EXPECT_EQ(text(cfgid::kDeviceType), "");
            EXPECT_EQ(text(cfgid::kPanId), "");
        } else {
            EXPECT_EQ(text(cfgid::kStatus), "");
            EXPECT_TRUE(enabled(cfgid::kSetAll));
            EXPECT_EQ(text(cfgid::kIeeeAddress), "0807060504030201");
            EXPECT_EQ(text(cfgid::kDeviceType), c.typeText);
            EXPECT_EQ(text(cfgid::kPanId), "1234");
        }
        EXPECT_EQ(combo(cfgid::kChannel)->currentIndex(), c.channelAfter);
    }
}

TEST_F(TestingPortTest, SendsTheRequestAtTheChosenSettingsAndReadsForOneSecond) {
    adapter.setSerial({3, 2});
    combo(cfgid::kBaudRate)->setCurrentIndex(3);
    combo(cfgid::kDataMode)->setCurrentIndex(2);
    const std::uint32_t start = clock.nowMs();

    dialog->OnTestingPort();

    // The dialog is busy for 600 ms - the wait cursor, no new test - without blocking.
    EXPECT_EQ(clock.nowMs(), start);
    EXPECT_TRUE(dialog->busy());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    // The steps of 599 + 1 and then 399 + 1 ms pin both limits to the millisecond: busy ends at
    // 600, the reader at 1000.
    ports.advance(599);
    EXPECT_TRUE(dialog->busy());
    ports.advance(1);
    EXPECT_FALSE(dialog->busy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(dialog->storedBaudIndex(), 3);
    EXPECT_EQ(dialog->storedDataModeIndex(), 2);
    ASSERT_EQ(adapter.requests().size(), 1u);
    // Command 0x0001 with length 0; the last byte is the XOR of 00, 01 and 00.
    EXPECT_EQ(adapter.requests()[0].bytes, (Bytes{0x02, 0x00, 0x01, 0x00, 0x01}));
    EXPECT_EQ(adapter.requests()[0].atMs, start);

    // Within the reader's second the buttons are held back and the port stays open.
    EXPECT_TRUE(dialog->readerRunning());
    EXPECT_FALSE(enabled(cfgid::kTestingPort));
    EXPECT_FALSE(enabled(cfgid::kScan));
    EXPECT_FALSE(enabled(cfgid::kSetAll));
    EXPECT_NE(ports.openDevice("COM1"), nullptr);
    ports.advance(399);
    EXPECT_TRUE(dialog->readerRunning());
    // The result waits for the end of the reader's second, even though the dialog is no longer
    // busy.
    EXPECT_EQ(text(cfgid::kIeeeAddress), "");

    ports.advance(1);
    EXPECT_FALSE(dialog->readerRunning());
    EXPECT_EQ(ports.openDevice("COM1"), nullptr) << "the reader closes its port";
    EXPECT_TRUE(enabled(cfgid::kTestingPort));
    EXPECT_TRUE(enabled(cfgid::kScan));
    EXPECT_TRUE(enabled(cfgid::kSetAll));
    EXPECT_EQ(text(cfgid::kIeeeAddress), "0807060504030201");
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(TestingPortTest, NoAnswerStillStoresTheSettingsTested) {
    // The adapter listens at 9600 "8,N,1"; the test asks at 57600 "8,O,1".
    combo(cfgid::kBaudRate)->setCurrentIndex(4);
    combo(cfgid::kDataMode)->setCurrentIndex(4);
    TestPort();
    EXPECT_EQ(text(cfgid::kStatus), "No device detected");
    EXPECT_FALSE(enabled(cfgid::kSetAll));
    EXPECT_EQ(dialog->storedBaudIndex(), 4);
    EXPECT_EQ(dialog->storedDataModeIndex(), 4);
    // The model lists as requests only what arrives at its own serial settings, so an empty list
    // means not heard, not that nothing was sent.
    EXPECT_TRUE(adapter.requests().empty());
}

// A port that goes away within the reader's second is reported as lost, as pellicor-cli identify
// reports it, whether or not the identity had come by then; the fields of an earlier answer go.
TEST_F(TestingPortTest, APortLostDuringTheSecondIsReported) {
    for (const std::uint32_t lostAfterMs : {1u, 500u}) {
        SCOPED_TRACE(lostAfterMs);
        adapter.restoreLine();
        TestPort();  // a first answer, so there is something to clear
        ASSERT_TRUE(enabled(cfgid::kSetAll));
        adapter.dropLine(clock.nowMs() + lostAfterMs);
        TestPort();
        EXPECT_EQ(text(cfgid::kStatus), "The port COM1 was closed: the device is gone");
        EXPECT_FALSE(enabled(cfgid::kSetAll));
        EXPECT_EQ(text(cfgid::kIeeeAddress), "");
        EXPECT_EQ(text(cfgid::kDeviceType), "");
        EXPECT_EQ(text(cfgid::kPanId), "");
        EXPECT_TRUE(prompts.messages.isEmpty());
        ports.advance(600);  // the busy time
    }
}

TEST_F(TestingPortTest, BytesWaitingBeforeTheRequestAreNoPartOfTheReply) {
    // The unread answer to an earlier Set All still waits on the line.
    adapter.queueRaw(clock.nowMs(), {0x02, 0x10, 0x4A, 0x02, 0x4F, 0x4B, 0x07});
    TestPort();
    EXPECT_EQ(text(cfgid::kIeeeAddress), "0807060504030201");
    EXPECT_EQ(text(cfgid::kPanId), "1234");
}

TEST_F(TestingPortTest, RefusesWithoutAPortAndReportsOneThatWillNotOpen) {
    TestPort();  // a first answer, so there is something to keep
    ASSERT_TRUE(enabled(cfgid::kSetAll));

    combo(cfgid::kComPort)->setCurrentIndex(-1);
    std::uint32_t start = clock.nowMs();
    dialog->OnTestingPort();
    EXPECT_EQ(prompts.messages, QStringList({"Please select COM port"}));
    // Without a port the test is refused before the busy time or the reader starts.
    EXPECT_EQ(clock.nowMs(), start);
    EXPECT_FALSE(dialog->readerRunning());

    combo(cfgid::kComPort)->setCurrentIndex(1);  // COM2, in use elsewhere
    start = clock.nowMs();
    dialog->OnTestingPort();
    // The messages add up over the test, so only the last one belongs to COM2. The space before
    // the line break is part of the text.
    EXPECT_EQ(prompts.messages.last(),
              QString("open port COM2 error %1 \nin use by another program").arg(EBUSY));
    EXPECT_EQ(clock.nowMs(), start);
    EXPECT_NE(QApplication::overrideCursor(), nullptr) << "the wait goes on after the message";
    ports.advance(600);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The busy time runs its 600 ms without a reader, so nothing replaces the earlier result.
    EXPECT_FALSE(dialog->readerRunning());
    EXPECT_TRUE(enabled(cfgid::kSetAll)) << "what was shown stays";
    EXPECT_EQ(text(cfgid::kIeeeAddress), "0807060504030201");
}

TEST_F(TestingPortTest, ReaderKeepsTheFirst125BytesAndDropsTheRest) {
    adapter.network().serial = {0, 5};  // the adapter itself does not hear this test
    Bytes noise(300);
    // Byte i holds i + 1, so a value tells its position: the last byte kept, at index 124, must be
    // 125. Due at 700 ms, the bytes fall within the reader's second.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = std::uint8_t(i + 1);
    adapter.queueRaw(clock.nowMs() + 700, noise);

    TestPort();

    const auto& reply = dialog->replyBuffer();
    EXPECT_EQ(reply[0], 1);
    EXPECT_EQ(reply[124], 125);
    EXPECT_EQ(text(cfgid::kStatus), "") << "byte 3 is not 0: an answer";
    // The other 300 - 125 = 175 bytes are taken off the line too, not left waiting there.
    EXPECT_EQ(adapter.pendingBytesDueBy(clock.nowMs()), 0u) << "the rest was drained";
}

TEST_F(TestingPortTest, ClosingTheDialogStopsTheReader) {
    dialog->show();
    dialog->OnTestingPort();
    ASSERT_TRUE(dialog->readerRunning());

    dialog->close();
    EXPECT_FALSE(dialog->readerRunning());
    EXPECT_EQ(ports.openDevice("COM1"), nullptr) << "its port is closed at once";
    // A timer still pending here could call into the dialog after it is destroyed below.
    EXPECT_FALSE(clock.hasPendingTimers());

    dialog.reset();
    ports.advance(1000);  // nothing is left to run on the destroyed dialog
}

TEST_F(TestingPortTest, DestroyingTheDialogMidReadLeavesNothingBehind) {
    dialog->OnTestingPort();
    // There is no close() first: destroying the dialog has to stop the reader, close the port and
    // drop the timers by itself.
    dialog.reset();
    EXPECT_FALSE(clock.hasPendingTimers());
    EXPECT_EQ(ports.openDevice("COM1"), nullptr);
    ports.advance(1000);
}

TEST_F(TestingPortTest, ScanAndSetAllWaitForTheReader) {
    TestPort();
    ASSERT_TRUE(enabled(cfgid::kSetAll));
    dialog->OnTestingPort();
    // Both values are taken with the second test already running, so they measure only the three
    // calls below.
    const std::size_t requests = adapter.requests().size();
    const std::uint32_t start = clock.nowMs();

    // The handlers are called directly, past the disabled buttons, so each has to refuse on its
    // own. A Set All that ran would move the clock by 450 ms and add requests.
    dialog->OnScan();
    dialog->OnSetAll();
    dialog->OnTestingPort();
    EXPECT_EQ(clock.nowMs(), start);
    EXPECT_EQ(adapter.requests().size(), requests);

    ports.advance(1000);
    EXPECT_TRUE(enabled(cfgid::kSetAll));
    EXPECT_TRUE(enabled(cfgid::kScan));
}

}  // namespace
}  // namespace pellicor::test
