// "Set All": writes the PAN ID, the channel and the serial settings shown in the dialog to the
// adapter, reached at the settings at which it last answered.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "app/ZigBeeNodeConfig.h"
#include "link/OpenErrorHint.h"
#include "link/PortDevice.h"
#include "protocol/Commands.h"
#include "protocol/Tables.h"
#include "ui/Prompts.h"

namespace pellicor {

namespace {
constexpr std::uint32_t kAfterPanIdMs = 200;
constexpr std::uint32_t kAfterChannelMs = 200;
constexpr std::uint32_t kAfterSerialMs = 50;
}  // namespace

void ZigBeeNodeConfig::OnSetAll() {
    if (reader_.running || scanRunning() || busyTimer_ != 0)
        return;  // held back until the reader, the scan or the busy time has ended

    SetStatus(QString());
    // Up to four characters as typed; missing ones count as non-hex in the hex-pair rule.
    const QByteArray panId = item<QLineEdit>(cfgid::kPanId)->text().left(4).toLatin1();
    const Bytes panRequest = SetPanIdRequest(std::string_view(panId.constData(), panId.size()));
    const QString portName = ComPortText();

    // A port of its own: the dialog's port and stored settings stay as they are.
    std::unique_ptr<PortDevice> port = env_.ports->createDevice();
    if (!port->open(portName.toStdString())) {
        const int code = port->lastError();
        env_.prompts->message(
            this, WithOpenErrorHint(
                      QStringLiteral("open port %1 error %2").arg(portName, QString::number(code)),
                      code));
        return;
    }
    ConfigureDialogPort(*port, storedBaudIndex_, storedDataModeIndex_);
    Clock& clock = *env_.clock;

    bool written = port->write(panRequest);
    if (written) {
        clock.sleepMs(kAfterPanIdMs);
        const int channel = item<QComboBox>(cfgid::kChannel)->currentIndex();
        written = port->write(SetChannelMaskRequest(ChannelMaskForIndex(channel)));
    }
    if (written) {
        clock.sleepMs(kAfterChannelMs);
        const int baud = item<QComboBox>(cfgid::kBaudRate)->currentIndex();
        const bool flow = item<QCheckBox>(cfgid::kFlowControl)->isChecked();
        const int mode = item<QComboBox>(cfgid::kDataMode)->currentIndex();
        written = port->write(SetSerialRequest(ShortAddress{0, 0}, std::uint8_t(baud), flow ? 1 : 0,
                                               std::uint8_t(mode + 1)));
    }
    if (written)
        clock.sleepMs(kAfterSerialMs);
    port->close();
    // A write that failed ends the settings there and says so; the adapter may hold part of them.
    SetStatus(written ? QStringLiteral("Setting finish") : QStringLiteral("writefile error"));
}

}  // namespace pellicor
