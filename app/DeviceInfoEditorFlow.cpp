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

    // The editor shows the row's short address text; the node is sent its settings at the short
    // address its row carries.
    const QString shortAddressText = CellText(list, row, column::kShortAddress);
    const QString rowAddressText = QString::fromStdString(
        ShortAddressText(ShortAddressOfRow(list, row).value_or(ShortAddress{})));
    const QString ieeeText = CellText(list, row, column::kMacAddress);

    // What the row and Manager.ini say of the node. A rate the table does not know (a
    // hand-edited Manager.ini) preselects nothing.
    const int storedMode = session_.storedDataMode(ieeeText);
    const NodeSettings shown{
        .name = CellText(list, row, column::kDeviceName),
        .baudIndex = BaudIndexForText(CellText(list, row, column::kBaudRate).toStdString()),
        .flow = CellText(list, row, column::kFlowControl) == QLatin1String("1"),
        .dataModeIndex = storedMode >= 0 ? std::optional<int>(storedMode) : std::nullopt};

    std::optional<NodeSettings> confirmed;
    {
        DeviceEditor editor(this);
        editor.SetNode(shown, shortAddressText, ieeeText);
        confirmed = editor.edit();
    }
    if (!confirmed)
        return;

    // The row that still carries the node's IEEE address takes the new texts, the node is sent
    // its settings (at the short address its row has by now) and Manager.ini keeps them.
    session_.applyNodeSettings(which, row, ieeeText, rowAddressText, *confirmed);
}

}  // namespace pellicor
