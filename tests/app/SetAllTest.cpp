// "Set All": the three requests, their order and pauses, and the port they go over.

#include <cerrno>

#include "ConfigFixture.h"
#include "support/AccessibleName.h"

namespace pellicor::test {
namespace {

// Drives "Set All" on the virtual clock and checks the exact frames an adapter on COM1 receives,
// when they arrive and what the status line says afterwards. The constructor lists the ports,
// opens the dialog and selects COM1. Each test then runs TestPort(), which stores the settings it
// tried, and clears the recorded traffic before calling OnSetAll(). Set All opens the port at
// those stored settings, not at the ones chosen in the lists, so the adapter hears the requests
// only while the two agree.
class SetAllTest : public ConfigDialogTest {
  protected:
    SetAllTest() : adapter(TestAdapter()) {
        ports.addPort("COM1", &adapter);
        ports.addUnopenablePort("COM2", ENOENT);
        Open();
        combo(cfgid::kComPort)->setCurrentIndex(0);
    }

    // The dialog's inputs for one Set All.
    void Enter(const QString& panId, int channel, int baud, bool flow, int dataMode) {
        // The lists take indices, not values: channel 4 is channel 15, baud 1 is 9600, and -1
        // selects nothing.
        edit(cfgid::kPanId)->setText(panId);
        combo(cfgid::kChannel)->setCurrentIndex(channel);
        combo(cfgid::kBaudRate)->setCurrentIndex(baud);
        dialog->item<QCheckBox>(cfgid::kFlowControl)->setChecked(flow);
        combo(cfgid::kDataMode)->setCurrentIndex(dataMode);
    }

    // Takes every chunk that arrived, heard as a request or not, so comparing with it also catches
    // extra writes.
    std::vector<Bytes> Received() const {
        std::vector<Bytes> frames;
        for (const ReceivedChunk& chunk : adapter.received())
            frames.push_back(chunk.bytes);
        return frames;
    }

    AdapterModel adapter;
};

TEST_F(SetAllTest, WritesPanIdChannelAndSerialSettingsInOrderWithTheirPauses) {
    TestPort();  // at 9600 "8,N,1", where the adapter listens
    adapter.clearRecords();
    Enter("1234", 4, 1, false, 0);
    const std::uint32_t start = clock.nowMs();

    dialog->OnSetAll();

    ASSERT_EQ(adapter.requests().size(), 3u);
    // The last byte is the XOR of everything after the leading 0x02: 00 ^ F2 ^ 02 ^ 12 ^ 34 = D6.
    EXPECT_EQ(adapter.requests()[0].bytes, (Bytes{0x02, 0x00, 0xF2, 0x02, 0x12, 0x34, 0xD6}));
    // Channel index 4 sets bit 11 + 4 = 15 of the mask, 0x00008000, sent high byte first.
    EXPECT_EQ(adapter.requests()[1].bytes,
              (Bytes{0x02, 0x00, 0xF3, 0x04, 0x00, 0x00, 0x80, 0x00, 0x77}));
    // The payload ends with baud index 1, flow control 0 and data mode index 0 plus 1.
    EXPECT_EQ(adapter.requests()[2].bytes,
              (Bytes{0x02, 0x00, 0x4A, 0x05, 0x00, 0x00, 0x01, 0x00, 0x01, 0x4F}));
    EXPECT_EQ(adapter.requests()[0].atMs, start);
    EXPECT_EQ(adapter.requests()[1].atMs, start + 200);
    EXPECT_EQ(adapter.requests()[2].atMs, start + 400);
    // Two pauses of 200 ms, then 50 ms after the last request.
    EXPECT_EQ(clock.nowMs() - start, 450u);
    EXPECT_EQ(text(cfgid::kStatus), "Setting finish");
    EXPECT_EQ(AccessibleName(dialog->itemWidget(cfgid::kStatus)), "Setting finish");
    EXPECT_EQ(ports.openDevice("COM1"), nullptr);
    // Nothing of the dialog's own state moves.
    EXPECT_EQ(dialog->storedBaudIndex(), 1);
    EXPECT_EQ(dialog->storedDataModeIndex(), 0);
    EXPECT_TRUE(enabled(cfgid::kSetAll));
}

TEST_F(SetAllTest, BuildsEachRequestFromTheDialogsValues) {
    struct Case {
        const char* pan;
        int channel, baud;
        bool flow;
        int mode;
        Bytes panFrame, channelFrame, serialFrame;
    };
    const Bytes serial9600{0x02, 0x00, 0x4A, 0x05, 0x00, 0x00, 0x01, 0x00, 0x01, 0x4F};
    const Bytes channel11{0x02, 0x00, 0xF3, 0x04, 0x00, 0x00, 0x08, 0x00, 0xFF};
    // With no channel selected the frame is the one for channel 11, the same as for index 0. A
    // short PAN ID is filled up with 0xEF: "12" goes out as 12 EF, an empty one as EF EF.
    const Case cases[] = {
        {"abCD",
         -1,
         5,
         true,
         2,
         {0x02, 0x00, 0xF2, 0x02, 0xAB, 0xCD, 0x96},
         channel11,
         {0x02, 0x00, 0x4A, 0x05, 0x00, 0x00, 0x05, 0x01, 0x03, 0x48}},
        {"12",
         15,
         1,
         false,
         0,
         {0x02, 0x00, 0xF2, 0x02, 0x12, 0xEF, 0x0D},
         {0x02, 0x00, 0xF3, 0x04, 0x04, 0x00, 0x00, 0x00, 0xF3},
         serial9600},
        {"", 0, 1, false, 0, {0x02, 0x00, 0xF2, 0x02, 0xEF, 0xEF, 0xF0}, channel11, serial9600},
    };
    // Stored settings stay at the adapter's (9600 "8,N,1"), so every Set All is heard.
    TestPort();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        adapter.tick(clock.nowMs());  // the last row's serial change has taken effect
        // The first row moves the adapter to baud 5 and data mode 2 while the dialog keeps sending
        // at 9600, so it is put back. The tick comes first, or the pending change could overwrite
        // this.
        adapter.setSerial({1, 0});
        adapter.clearRecords();
        Enter(c.pan, c.channel, c.baud, c.flow, c.mode);

        dialog->OnSetAll();

        EXPECT_EQ(Received(), (std::vector<Bytes>{c.panFrame, c.channelFrame, c.serialFrame}));
        EXPECT_EQ(text(cfgid::kStatus), "Setting finish");
    }
}

TEST_F(SetAllTest, NewSerialSettingsGoOverThePortAtTheTestedOnes) {
    TestPort();  // found at 9600 "8,N,1"
    adapter.clearRecords();
    Enter("1234", 0, 5, false, 5);  // now 115200 "8,O,2" is chosen

    dialog->OnSetAll();

    // The adapter hears all three only because the port still runs at 9600 "8,N,1".
    ASSERT_EQ(adapter.requestsWith(CMD_SET_SERIAL).size(), 1u);
    EXPECT_EQ(adapter.requestsWith(CMD_SET_SERIAL)[0].payload(), (Bytes{0x00, 0x00, 5, 0, 6}));
    EXPECT_EQ(adapter.requests().size(), 3u);
    EXPECT_EQ(dialog->storedBaudIndex(), 1) << "a second Set All would go out at 9600 again";
}

TEST_F(SetAllTest, APortThatCannotBeOpenedGetsNothing) {
    // A reply with length 0 counts as no device and leaves a status text that Set All has to
    // clear.
    adapter.faults().lengthOverride = 0;
    TestPort();
    ASSERT_EQ(text(cfgid::kStatus), "No device detected");
    EXPECT_EQ(AccessibleName(dialog->itemWidget(cfgid::kStatus)), "No device detected");
    adapter.clearRecords();
    combo(cfgid::kComPort)->setCurrentIndex(1);
    const std::uint32_t start = clock.nowMs();

    dialog->OnSetAll();

    EXPECT_EQ(prompts.messages,
              QStringList({QString("open port COM2 error %1\nno such device").arg(ENOENT)}));
    EXPECT_EQ(text(cfgid::kStatus), "");
    EXPECT_EQ(clock.nowMs(), start);
    // COM1, tested before, must not get the settings in place of COM2.
    EXPECT_TRUE(adapter.received().empty());
}

TEST_F(SetAllTest, AFailedWriteIsReportedAndEndsTheSettings) {
    TestPort();
    adapter.clearRecords();
    // The second write carries the channel, so the PAN ID request still arrives.
    ports.setWriteFaults("COM1", WriteFaults{.failCall = 2, .failFromByte = {}});
    Enter("1234", 4, 1, false, 0);
    const std::uint32_t start = clock.nowMs();

    dialog->OnSetAll();

    EXPECT_EQ(text(cfgid::kStatus), "writefile error");
    ASSERT_EQ(adapter.requests().size(), 1u);
    EXPECT_EQ(adapter.requests()[0].command(), CMD_SET_PAN_ID);
    // Only the first pause has passed: the failed write ends the run without another wait.
    EXPECT_EQ(clock.nowMs() - start, 200u);
    EXPECT_EQ(ports.openDevice("COM1"), nullptr);
}

}  // namespace
}  // namespace pellicor::test
