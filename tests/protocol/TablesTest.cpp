// The baud-rate, data-mode and channel tables as the port set-up and the requests use them.

#include <gtest/gtest.h>

#include "protocol/Tables.h"

namespace pellicor {
namespace {

// Indices 0 to 5 are the table; 6, 1000 and negative ones fall back to 38400. Rate and text must
// fall back together, or the text would name another rate than the port gets.
TEST(BaudRates, ByIndexWithFallback) {
    struct Case {
        int index;
        std::int32_t rate;
        std::string_view text;
    } const cases[] = {
        {0, 4800, "4800"},    {1, 9600, "9600"},      {2, 19200, "19200"}, {3, 38400, "38400"},
        {4, 57600, "57600"},  {5, 115200, "115200"},  {6, 38400, "38400"}, {-1, 38400, "38400"},
        {-7, 38400, "38400"}, {1000, 38400, "38400"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BaudRateForIndex(c.index), c.rate) << c.index;
        EXPECT_EQ(BaudTextForIndex(c.index), c.text) << c.index;
    }
    EXPECT_EQ(BaudIndexForText("115200"), 5);
    EXPECT_EQ(BaudIndexForText("4800"), 0);
    // The whole text has to match: 1152 is only the start of 115200 and finds nothing. Unlike the
    // lookup by index, this one has no fallback rate.
    EXPECT_EQ(BaudIndexForText("1152"), std::nullopt);
    EXPECT_EQ(BaudIndexForText(""), std::nullopt);
}

TEST(LineSettings, FromIndicesAndFlowFlag) {
    struct Case {
        // The mode packs both settings: mode / 2 picks the parity in the order none, even, odd,
        // and mode % 2 picks one or two stop bits. Mode 5 gives 5 / 2 = 2, odd, and 5 % 2 = 1, two
        // stop bits.
        int mode;
        std::optional<Parity> parity;
        std::optional<StopBits> stopBits;
    } const cases[] = {
        {0, Parity::None, StopBits::One},
        {1, Parity::None, StopBits::Two},
        {2, Parity::Even, StopBits::One},
        {3, Parity::Even, StopBits::Two},
        {4, Parity::Odd, StopBits::One},
        {5, Parity::Odd, StopBits::Two},
        // No mode chosen: parity and stop bits stay as the port has them.
        {-1, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const LineSettings s = LineSettingsFor(5, c.mode, false);
        // The baud rate is set for mode -1 as well; only parity and stop bits depend on a mode
        // being chosen.
        EXPECT_EQ(s.baudRate, 115200);
        EXPECT_EQ(s.parity, c.parity) << c.mode;
        EXPECT_EQ(s.stopBits, c.stopBits) << c.mode;
        EXPECT_FALSE(s.rtsOn);
    }
    EXPECT_TRUE(LineSettingsFor(1, 0, true).rtsOn);
    EXPECT_EQ(LineSettingsFor(1, 0, true).baudRate, 9600);
}

TEST(Channels, TableAndMaskForSelection) {
    // A table of another size ends the test here, because the checks after the loop index row 15
    // directly.
    ASSERT_EQ(kChannelTable.size(), 16u);
    for (std::size_t i = 0; i < kChannelTable.size(); ++i) {
        const ChannelRow& row = kChannelTable[i];
        EXPECT_EQ(row.channel, static_cast<int>(11 + i));
        // The bit number is the channel number, not the row: row 0 is channel 11 with 1 << 11 =
        // 0x800, and row 15 is channel 26 with 1 << 26 = 0x4000000.
        EXPECT_EQ(row.mask, 1u << row.channel);
        // Eight hex digits and the terminating null.
        char mask[9];
        std::snprintf(mask, sizeof mask, "%08x", row.mask);
        EXPECT_EQ(row.maskText, mask);
        EXPECT_EQ(row.listText, std::to_string(row.channel) + "-0x" + mask);
        EXPECT_EQ(ChannelMaskForIndex(static_cast<int>(i)), row.mask);
    }
    EXPECT_EQ(kChannelTable[0].listText, "11-0x00000800");
    EXPECT_EQ(kChannelTable[15].listText, "26-0x04000000");
    // No selection sends channel 11.
    EXPECT_EQ(ChannelMaskForIndex(-1), 0x00000800u);
    // 16 is the first index past the last row, and it is treated like no selection.
    EXPECT_EQ(ChannelMaskForIndex(16), 0x00000800u);
}

}  // namespace
}  // namespace pellicor
