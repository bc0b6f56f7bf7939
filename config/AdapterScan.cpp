// "Scan": every listed port at every baud rate and data mode until the adapter answers.

#include <QComboBox>

#include "app/WaitCursor.h"
#include "config/ZigBeeNodeConfig.h"
#include "link/PortDevice.h"
#include "protocol/Commands.h"
#include "protocol/Tables.h"

namespace pellicor {

void ZigBeeNodeConfig::OnScan() {
    if (reader_.running)
        return;  // the button is held back until the reader has ended

    deviceDetected_ = false;
    auto* ports = item<QComboBox>(cfgid::kComPort);
    const int portCount = ports->count();
    WaitCursor wait;
    const Bytes request = IdentifyRequest();
    Clock& clock = *env_.clock;

    for (int entry = 0; entry < portCount; ++entry) {
        port_ = env_.ports->createDevice();
        if (!port_->open(ports->itemText(entry).toStdString())) {
            port_.reset();
            continue;  // a port that cannot be opened is skipped without a word
        }
        for (int baud = 0; baud < int(kBaudRateTable.size()); ++baud) {
            for (int mode = 0; mode < int(kDataModeTable.size()); ++mode) {
                ConfigureDialogPort(*port_, baud, mode);
                reply_.fill(0);
                DiscardPendingInput(*port_);
                port_->write(request);
                clock.sleepMs(kScanSettleMs);

                // The reply, read byte by byte until it is complete or the time is up.
                const std::uint32_t start = clock.nowMs();
                std::size_t filled = 0;
                while (filled < kScanReplyBytes) {
                    const std::uint32_t elapsed = clock.nowMs() - start;
                    if (elapsed >= kScanReadMs)
                        break;
                    if (auto byte = port_->readByte(kScanReadMs - elapsed))
                        reply_[filled++] = *byte;
                }
                ShowIdentity();
                if (deviceDetected_) {
                    ports->setCurrentIndex(entry);
                    item<QComboBox>(cfgid::kBaudRate)->setCurrentIndex(baud);
                    item<QComboBox>(cfgid::kDataMode)->setCurrentIndex(mode);
                    storedBaudIndex_ = item<QComboBox>(cfgid::kBaudRate)->currentIndex();
                    storedDataModeIndex_ = item<QComboBox>(cfgid::kDataMode)->currentIndex();
                    port_->close();
                    port_.reset();
                    return;
                }
            }
        }
        port_->close();
        port_.reset();
    }
}

}  // namespace pellicor
