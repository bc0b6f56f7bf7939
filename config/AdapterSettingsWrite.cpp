/*
 * Opens a port, sends the adapter its PAN ID, channel and serial settings in that order, and
 * closes the port again. The flag written links the steps: once a write fails, the later requests
 * and pauses are skipped, but the close still runs. The calls block for about 450 ms in pauses
 * alone when all goes well.
 */
#include "config/AdapterSettingsWrite.h"

#include <memory>

#include "protocol/Commands.h"
#include "protocol/Tables.h"

namespace pellicor {

namespace {
constexpr std::uint32_t kAfterPanIdMs = 200;
constexpr std::uint32_t kAfterChannelMs = 200;
constexpr std::uint32_t kAfterSerialMs = 50;
}  // namespace

AdapterSettingsResult WriteAdapterSettings(PortProvider& ports, Clock& clock,
                                           const std::string& portName, const LineSettings& reach,
                                           const AdapterSettings& settings) {
    using Outcome = AdapterSettingsResult::Outcome;
    // A view into settings.panIdText, cut to four characters; a shorter text is passed on at its
    // shorter length.
    const std::string_view pan = std::string_view(settings.panIdText).substr(0, 4);
    const Bytes panRequest = SetPanIdRequest(pan);

    std::unique_ptr<PortDevice> port = ports.createDevice();
    if (!port->open(portName)) {
        const int code = port->lastError();
        return {Outcome::OpenFailed,
                {code, QStringLiteral("open port %1 error %2")
                           .arg(QString::fromStdString(portName))
                           .arg(code)},
                QString()};
    }
    // The port runs at reach throughout; settings.baudIndex and settings.dataModeIndex only travel
    // inside the last request.
    port->configure(reach);

    bool written = port->write(panRequest);
    if (written) {
        clock.sleepMs(kAfterPanIdMs);
        written = port->write(SetChannelMaskRequest(ChannelMaskForIndex(settings.channelIndex)));
    }
    if (written) {
        clock.sleepMs(kAfterChannelMs);
        written = port->write(SetSerialRequest(
            ShortAddress{0, 0}, static_cast<std::uint8_t>(settings.baudIndex),
            settings.flowControl ? 1 : 0, static_cast<std::uint8_t>(settings.dataModeIndex + 1)));
    }
    if (written)
        clock.sleepMs(kAfterSerialMs);
    port->close();
    if (!written)
        return {Outcome::WriteFailed, {}, QStringLiteral("writefile error")};
    return {Outcome::Written, {}, QStringLiteral("Setting finish")};
}

}  // namespace pellicor
