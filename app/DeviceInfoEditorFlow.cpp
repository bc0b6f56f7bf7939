// The device information editor's flow on the main window: open the editor on the activated
// row, and after OK update the row, send the node its new serial settings (command 0x4A) and
// keep them in Manager.ini.
//
// The editor is modal but the main window keeps handling frames meanwhile, so node announcements
// can add rows above the edited one. The edited node is therefore tied to its IEEE address, the
// key its settings are filed under: after OK its row is found again by that address, and a node
// whose row has gone is still sent its settings (to the short address it had) and stored.

#include <QTreeView>

#include "app/DeviceEditor.h"
#include "app/ListRows.h"
#include "app/MainWindow.h"
#include "protocol/Tables.h"

namespace pellicor {

void MainWindow::OnEditWindowCall() {
    if (jobRunning())
        return;  // its OK writes to the port: held back while a job runs
    const NodeList which = editSource_ == 1 ? NodeList::EndDevices : NodeList::Routers;
    QTreeView* list = which == NodeList::EndDevices ? endDeviceList() : routerList();
    const int row = SelectionMark(list);
    if (!HasRow(list, row))
        return;  // no node chosen: nothing to edit

    QString deviceName = CellText(list, row, column::kDeviceName);
    const QString baudText = CellText(list, row, column::kBaudRate);
    const QString flowText = CellText(list, row, column::kFlowControl);
    // The editor shows the row's short address text; the node is sent its settings at the short
    // address its row carries.
    QString shortAddressText = CellText(list, row, column::kShortAddress);
    const QString rowAddressText = QString::fromStdString(
        ShortAddressText(ShortAddressOfRow(list, row).value_or(ShortAddress{})));
    const QString ieeeText = CellText(list, row, column::kMacAddress);

    int dataModeIndex = session_.storedDataMode(ieeeText);
    int flowFlag = flowText == QLatin1String("1") ? 1 : 0;
    // A rate the table does not know (a hand-edited Manager.ini) preselects nothing.
    int baudIndex = BaudIndexForText(baudText.toStdString()).value_or(-1);

    int accepted = 0;
    {
        DeviceEditor editor(this);
        editor.SetReferences(deviceName, shortAddressText, ieeeText, baudIndex, flowFlag,
                             dataModeIndex);
        editor.exec();
        accepted = editor.acceptedFlag();
    }
    if (accepted != 1)
        return;

    // The row that still carries the node's IEEE address takes the new texts, the node is sent
    // its settings (at the short address its row has by now) and Manager.ini keeps them.
    // A combo box left without a choice gives -1: that setting is unknown.
    const auto chosen = [](int index) {
        return index >= 0 ? std::optional<int>(index) : std::nullopt;
    };
    session_.applyNodeSettings(which, row, ieeeText, rowAddressText,
                               NodeSettings{.name = deviceName,
                                            .baudIndex = chosen(baudIndex),
                                            .flow = flowFlag == 1,
                                            .dataModeIndex = chosen(dataModeIndex)});
}

}  // namespace pellicor
