// "Set All": writes the PAN ID, the channel and the serial settings shown in the dialog to the
// adapter, reached at the settings at which it last answered (the session's Set All).

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "app/ZigBeeNodeConfig.h"
#include "link/OpenErrorHint.h"
#include "protocol/Tables.h"
#include "session/AdapterSession.h"
#include "ui/Prompts.h"

namespace pellicor {

void ZigBeeNodeConfig::OnSetAll() {
    if (reader_.running || scanRunning() || busyTimer_ != 0)
        return;  // held back until the reader, the scan or the busy time has ended

    SetStatus(QString());
    // Up to four characters as typed; missing ones count as non-hex in the hex-pair rule.
    const QByteArray panId = item<QLineEdit>(cfgid::kPanId)->text().left(4).toLatin1();
    const bool flow = item<QCheckBox>(cfgid::kFlowControl)->isChecked();
    const AdapterSettings settings{
        .panIdText = panId.toStdString(),
        .channelIndex = item<QComboBox>(cfgid::kChannel)->currentIndex(),
        .baudIndex = item<QComboBox>(cfgid::kBaudRate)->currentIndex(),
        .flowControl = flow,
        .dataModeIndex = item<QComboBox>(cfgid::kDataMode)->currentIndex(),
    };

    // A port of its own: the dialog's port and stored settings stay as they are. RTS follows
    // "FlowControl", as for every port of the dialog.
    const AdapterSettingsResult result = session_.writeAdapterSettings(
        ComPortText().toStdString(), LineSettingsFor(storedBaudIndex_, storedDataModeIndex_, flow),
        settings);
    if (result.outcome == AdapterSettingsResult::Outcome::OpenFailed) {
        env_.prompts->message(this, WithOpenErrorHint(result.error.text, result.error.code));
        return;
    }
    // A write that failed ends the settings there and says so; the adapter may hold part of them.
    SetStatus(result.status);
}

}  // namespace pellicor
