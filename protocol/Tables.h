#pragma once
// The line-setting tables (baud rate, data mode) and the radio channel table. Plain C++.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "protocol/LineSettings.h"

namespace pellicor {

struct BaudRateRow {
    std::string_view text;
    std::int32_t rate;
};
// Index = list position = baud code of the commands.
inline constexpr std::array<BaudRateRow, 6> kBaudRateTable{{{"4800", 4800},
                                                            {"9600", 9600},
                                                            {"19200", 19200},
                                                            {"38400", 38400},
                                                            {"57600", 57600},
                                                            {"115200", 115200}}};
inline constexpr int kDefaultBaudIndex = 1;  // "9600"

// The rate for a list index; any index outside the table falls back to 38400.
std::int32_t BaudRateForIndex(int index);
// Index of an exact baud text, or nothing.
std::optional<int> BaudIndexForText(std::string_view text);
// The baud text for an index; 3 and every index outside 0..5 give "38400".
std::string_view BaudTextForIndex(int index);

struct DataModeRow {
    std::string_view text;
    Parity parity;
    StopBits stopBits;
};
inline constexpr std::array<DataModeRow, 6> kDataModeTable{{{"8,N,1", Parity::None, StopBits::One},
                                                            {"8,N,2", Parity::None, StopBits::Two},
                                                            {"8,E,1", Parity::Even, StopBits::One},
                                                            {"8,E,2", Parity::Even, StopBits::Two},
                                                            {"8,O,1", Parity::Odd, StopBits::One},
                                                            {"8,O,2", Parity::Odd, StopBits::Two}}};

// Line settings for a baud index, a data-mode index (-1 keeps parity and stop bits) and the flow
// flag (RTS held on, or left as it was).
LineSettings LineSettingsFor(int baudIndex, int dataModeIndex, bool flowControl);

struct ChannelRow {
    int channel;                // 11 .. 26
    std::uint32_t mask;         // 1 << channel
    std::string_view listText;  // "11-0x00000800"
    std::string_view maskText;  // "00000800"
};
extern const std::array<ChannelRow, 16> kChannelTable;
// The mask for a channel list index; no selection (or any index outside 0..15) gives channel 11.
std::uint32_t ChannelMaskForIndex(int index);

}  // namespace pellicor
