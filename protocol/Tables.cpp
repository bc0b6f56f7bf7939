/*
 * Turns list indexes into port settings and channel masks, putting a default in place of an index
 * its table lacks. The rate a port gets and the text shown for it come from the same row of
 * kBaudRateTable. No call leaves state behind, so order does not matter.
 */
#include "protocol/Tables.h"

namespace pellicor {

namespace {
// Must name the same rate as kFallbackBaudText, or a bad index would show one rate and set
// another.
constexpr std::int32_t kFallbackBaudRate = 38400;
constexpr std::string_view kFallbackBaudText = "38400";

bool InTable(int index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}
}  // namespace

// Row i holds channel 11 + i: index 5 is channel 16, mask 1 << 16 = 0x00010000. Both texts repeat
// the mask, so edit them together.
const std::array<ChannelRow, 16> kChannelTable{{
    {11, 0x00000800, "11-0x00000800", "00000800"},
    {12, 0x00001000, "12-0x00001000", "00001000"},
    {13, 0x00002000, "13-0x00002000", "00002000"},
    {14, 0x00004000, "14-0x00004000", "00004000"},
    {15, 0x00008000, "15-0x00008000", "00008000"},
    {16, 0x00010000, "16-0x00010000", "00010000"},
    {17, 0x00020000, "17-0x00020000", "00020000"},
    {18, 0x00040000, "18-0x00040000", "00040000"},
    {19, 0x00080000, "19-0x00080000", "00080000"},
    {20, 0x00100000, "20-0x00100000", "00100000"},
    {21, 0x00200000, "21-0x00200000", "00200000"},
    {22, 0x00400000, "22-0x00400000", "00400000"},
    {23, 0x00800000, "23-0x00800000", "00800000"},
    {24, 0x01000000, "24-0x01000000", "01000000"},
    {25, 0x02000000, "25-0x02000000", "02000000"},
    {26, 0x04000000, "26-0x04000000", "04000000"},
}};

std::int32_t BaudRateForIndex(int index) {
    return InTable(index, kBaudRateTable.size()) ? kBaudRateTable[index].rate : kFallbackBaudRate;
}

std::optional<int> BaudIndexForText(std::string_view text) {
    for (std::size_t i = 0; i < kBaudRateTable.size(); ++i) {
        // Whole-text match: "57600" gives 4, "57600 " gives nothing.
        if (kBaudRateTable[i].text == text)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

std::string_view BaudTextForIndex(int index) {
    return InTable(index, kBaudRateTable.size()) ? kBaudRateTable[index].text : kFallbackBaudText;
}

LineSettings LineSettingsFor(int baudIndex, int dataModeIndex, bool flowControl) {
    LineSettings settings;
    // Always replaces the struct's initial 9600; index 7 gives 38400.
    settings.baudRate = BaudRateForIndex(baudIndex);
    // No data mode chosen (or none the table knows): parity and stop bits stay as the port has
    // them.
    if (InTable(dataModeIndex, kDataModeTable.size())) {
        // Index 3 gives Even and Two; -1 never gets here, leaving both optionals empty.
        settings.parity = kDataModeTable[dataModeIndex].parity;
        settings.stopBits = kDataModeTable[dataModeIndex].stopBits;
    }
    // Flow control holds RTS on; without it the RTS line is left as it was.
    settings.rtsOn = flowControl;
    return settings;
}

std::uint32_t ChannelMaskForIndex(int index) {
    // Callers cannot tell a bad index from index 0: both give 0x00000800.
    return InTable(index, kChannelTable.size()) ? kChannelTable[index].mask : kChannelTable[0].mask;
}

}  // namespace pellicor
