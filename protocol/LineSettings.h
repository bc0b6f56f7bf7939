#pragma once
// The line settings a serial port is configured with: what the baud-rate and data-mode tables
// name, and what the link layer applies. Plain C++.

#include <cstdint>
#include <optional>

namespace pellicor {

enum class Parity { None, Even, Odd };
enum class StopBits { One, Two };

// What a configuration call asks of the line. Data bits are always 8.
struct LineSettings {
    std::int32_t baudRate = 9600;
    // Parity and stop bits; nothing keeps what the port had.
    std::optional<Parity> parity;
    std::optional<StopBits> stopBits;
    // True: RTS held on. False: the RTS line is left as it was.
    bool rtsOn = false;
};

}  // namespace pellicor
