// The stored name and serial settings of a node, put into its row of the Router or End Device
// list.

#include <QTreeWidget>

#include "app/CPellicorDlg.h"
#include "app/ListRows.h"
#include "nodes/NodeSettingsStore.h"

namespace pellicor {

int CPellicorDlg::LoadNodeRow(std::uint8_t deviceType, int row, const QString& ieeeText) {
    const auto texts = NodeSettingsStore(env().files.settingsDir).LoadRowTexts(ieeeText);
    if (!texts)
        return 0;
    QTreeWidget* list = listForDeviceType(deviceType);
    SetCellText(list, row, column::kDeviceName, texts->name);
    SetCellText(list, row, column::kBaudRate, texts->baudText);
    SetCellText(list, row, column::kFlowControl, texts->flowText);
    return 1;
}

}  // namespace pellicor
