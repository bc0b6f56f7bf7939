// The device information editor's flow on the main window: open the editor on the activated
// row, and after OK update the row, send the node its new serial settings (command 0x4A) and
// keep them in Manager.ini.
//
// The editor is modal but the main window keeps handling frames meanwhile, so node announcements
// can add rows above the edited one. The edited node is therefore tied to its IEEE address, the
// key its settings are filed under: after OK its row is found again by that address, and a node
// whose row has gone is still sent its settings (to the short address it had) and stored.

#include <QTreeWidget>
#include <string>

#include "app/CPellicorDlg.h"
#include "ui/Prompts.h"
#include "link/SendFrame.h"
#include "app/ListRows.h"
#include "app/CEdit_DeviceInfo_Dialog.h"
#include "nodes/FileErrors.h"
#include "nodes/NodeSettingsStore.h"
#include "app/NodeTexts.h"
#include "protocol/Tables.h"

namespace pellicor {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The baud code of a baud text by exact comparison; a text that is none of the six rates counts
// as 38400, the rate every unknown choice falls back to.
std::uint8_t BaudCodeForText(const QString& baudText) {
    const auto index = BaudIndexForText(baudText.toStdString());
    return static_cast<std::uint8_t>(index.value_or(3));
}

// The node's row: the row it had when the editor opened if that still carries its IEEE address,
// otherwise the topmost row that does; -1 when the node is no longer listed.
int FindNodeRow(const QTreeWidget* list, int formerRow, const QString& ieeeText) {
    if (RowItem(list, formerRow) != nullptr &&
        CellText(list, formerRow, column::kMacAddress) == ieeeText) {
        return formerRow;
    }
    for (int row = 0; row < RowCount(list); ++row) {
        if (CellText(list, row, column::kMacAddress) == ieeeText)
            return row;
    }
    return -1;
}

// Command 0x4A to the node, one byte per write; "writefile error" at the first failed byte, the
// rest of the frame is then not written.
void WriteNodeSettings(CPellicorDlg& dlg, const QString& shortAddressText, const QString& baudText,
                       const QString& flowText, int dataModeIndex) {
    const Bytes request = SetSerialRequest(
        ShortAddressFromRowText(shortAddressText.left(4)), BaudCodeForText(baudText),
        flowText == QLatin1String("1") ? 1 : 0, static_cast<std::uint8_t>(dataModeIndex & 0xFF));
    if (!WriteBytewise(dlg.port(), request)) {
        dlg.env().prompts->message(&dlg, QStringLiteral("writefile error"));
    }
}

}  // namespace

void CPellicorDlg::OnEditWindowCall() {
    if (jobRunning())
        return;  // its OK writes to the port: held back while a job runs
    QTreeWidget* list = editSource_ == 1 ? endDeviceList() : routerList();
    const int row = SelectionMark(list);
    if (RowItem(list, row) == nullptr)
        return;  // no node chosen: nothing to edit

    QString deviceName = CellText(list, row, column::kDeviceName);
    QString baudText = CellText(list, row, column::kBaudRate);
    QString flowText = CellText(list, row, column::kFlowControl);
    QString shortAddressText = CellText(list, row, column::kShortAddress);
    const QString ieeeText = CellText(list, row, column::kMacAddress);

    int dataModeIndex = 0;
    const NodeSettingsStore store(env_.files.settingsDir);
    if (store.LoadNodeDataMode(ieeeText, dataModeIndex) == 0)
        dataModeIndex = 0;
    int flowFlag = flowText == QLatin1String("1") ? 1 : 0;
    // A rate the table does not know (a hand-edited Manager.ini) preselects nothing.
    int baudIndex = BaudIndexForText(baudText.toStdString()).value_or(-1);

    int accepted = 0;
    {
        CEdit_DeviceInfo_Dialog editor(this);
        editor.SetReferences(deviceName, shortAddressText, ieeeText, baudIndex, flowFlag,
                             dataModeIndex);
        editor.exec();
        accepted = editor.acceptedFlag();
    }
    if (accepted != 1)
        return;

    flowText = flowFlag == 1 ? QStringLiteral("1") : QStringLiteral("0");
    baudText = ToQString(BaudTextForIndex(baudIndex));

    const int nodeRow = FindNodeRow(list, row, ieeeText);
    if (nodeRow >= 0) {
        SetCellText(list, nodeRow, column::kDeviceName, deviceName);
        SetCellText(list, nodeRow, column::kBaudRate, baudText);
        SetCellText(list, nodeRow, column::kFlowControl, flowText);
        // An announcement may have given the node a new short address meanwhile.
        shortAddressText = CellText(list, nodeRow, column::kShortAddress);
    }
    WriteNodeSettings(*this, shortAddressText, baudText, flowText, dataModeIndex);
    // The settings are never lost without a word: a save that failed names the file and why.
    QString error;
    if (!store.SaveNodeSettings(deviceName, baudText, flowText, ieeeText, dataModeIndex, &error))
        env_.prompts->message(this, FileErrorText("write", store.filePath(), error));
}

}  // namespace pellicor
