#pragma once
// "Set All": writes a new PAN ID, radio channel and serial settings to the adapter, on a port of
// its own reached at the settings the adapter answers at (which may differ from the ones
// written). Three requests, each in one write, with blocking pauses after them:
//
//   02 00 F2 02 P1 P2 X             the PAN ID as typed (hex-pair rule), then 200 ms
//   02 00 F3 04 M1 M2 M3 M4 X       the channel's mask, most significant byte first, then 200 ms
//   02 00 4A 05 00 00 B F D X       baud code, flow byte, data-mode index + 1, then 50 ms
//
// No answer is read. A write that fails ends it there (the adapter may hold part of the
// settings); the port is closed either way.

#include <QString>
#include <string>

#include "config/IdentityReader.h"
#include "link/Clock.h"
#include "link/PortDevice.h"
#include "protocol/LineSettings.h"

namespace pellicor {

// What Set All writes.
struct AdapterSettings {
    std::string panIdText;  // up to four characters as typed; missing ones count as non-hex
    int channelIndex = -1;  // into the channel table; none (-1) writes channel 11
    int baudIndex = 1;      // the baud code
    bool flowControl = false;
    int dataModeIndex = 0;  // written as index + 1
};

struct AdapterSettingsResult {
    enum class Outcome {
        OpenFailed,   // nothing written; error holds the code and "open port %s error %d"
        WriteFailed,  // "writefile error"
        Written,      // "Setting finish"
    };
    Outcome outcome = Outcome::Written;
    AdapterPortError error;  // for OpenFailed
    // The status text: "Setting finish" or "writefile error"; empty when the port did not open.
    QString status;
};

AdapterSettingsResult WriteAdapterSettings(PortProvider& ports, Clock& clock,
                                           const std::string& portName, const LineSettings& reach,
                                           const AdapterSettings& settings);

}  // namespace pellicor
