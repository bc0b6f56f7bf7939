// "Scan": every listed port at every baud rate and data mode, on the virtual clock.

#include <cerrno>

#include "ConfigFixture.h"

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

    // 36 silent attempts on COM4, then 20 on COM5 before the 21st is answered at once.
    EXPECT_EQ(clock.nowMs() - start, (36 + 20) * kAttemptMs + 75);
    ASSERT_EQ(adapter.received().size(), 21u);
    EXPECT_EQ(adapter.requests().size(), 1u);
    for (const ReceivedChunk& chunk : adapter.received()) {
        EXPECT_EQ(chunk.bytes, (Bytes{0x02, 0x00, 0x01, 0x00, 0x01}));
    }

    EXPECT_EQ(combo(cfgid::kComPort)->currentText(), "COM5");
    EXPECT_EQ(combo(cfgid::kBaudRate)->currentText(), "38400");
    EXPECT_EQ(combo(cfgid::kDataMode)->currentText(), "8,E,1");
    EXPECT_EQ(dialog->storedBaudIndex(), 3);
    EXPECT_EQ(dialog->storedDataModeIndex(), 2);
    EXPECT_TRUE(dialog->deviceDetected());
    EXPECT_TRUE(enabled(cfgid::kSetAll));
    EXPECT_EQ(text(cfgid::kIeeeAddress), "0807060504030201");
    EXPECT_EQ(text(cfgid::kStatus), "");
    EXPECT_EQ(ports.openDevice("COM4"), nullptr);
    EXPECT_EQ(ports.openDevice("COM5"), nullptr);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(ConfigDialogTest, ScanWithoutAnAdapterTriesEverySettingAndKeepsTheStoredOnes) {
    ports.addPort("COM4", nullptr);
    Open();
    const std::uint32_t start = clock.nowMs();

    Scan();

    EXPECT_EQ(clock.nowMs() - start, 36 * kAttemptMs);
    EXPECT_EQ(text(cfgid::kStatus), "No device detected");
    EXPECT_FALSE(enabled(cfgid::kSetAll));
    EXPECT_EQ(dialog->storedBaudIndex(), 5);
    EXPECT_EQ(dialog->storedDataModeIndex(), 0);
    EXPECT_EQ(combo(cfgid::kComPort)->currentIndex(), -1);
    EXPECT_EQ(ports.openDevice("COM4"), nullptr);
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
        EXPECT_TRUE(prompts.messages.isEmpty());
    }
}

}  // namespace
}  // namespace pellicor::test
