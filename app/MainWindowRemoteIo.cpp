// The "PC System command" requests: Digital and ADC to the chosen node, the "End Device" switch
// and the "Add short address" option of the host adapter. None of them waits for a reply.

#include <QCheckBox>
#include <QSignalBlocker>
#include <QTreeView>
#include <optional>

#include "app/ListRows.h"
#include "app/MainWindow.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

namespace pellicor {

namespace {

// Sends a two-byte-address request to the selection mark of the list that the destination
// names, one byte per write.
void SendToDestination(MainWindow& dlg, bool (AdapterSession::*send)(const ShortAddress&)) {
    QTreeView* list = nullptr;
    if (dlg.destination() == 1) {
        list = dlg.routerList();
    } else if (dlg.destination() == 2) {
        list = dlg.endDeviceList();
    }
    const int row = list != nullptr ? MainWindow::SelectionMark(list) : -1;
    if (row < 0) {
        dlg.env().prompts->message(&dlg, QStringLiteral("Please select destination"));
        return;
    }
    if (!(dlg.session().*send)(ShortAddressOfRow(list, row).value_or(ShortAddress{}))) {
        dlg.env().prompts->message(&dlg, QStringLiteral("writefile error"));
    }
}

}  // namespace

void MainWindow::OnDigital() {
    SendToDestination(*this, &AdapterSession::sendDigital);
}

void MainWindow::OnADC() {
    SendToDestination(*this, &AdapterSession::sendAdc);
}

void MainWindow::OnEndDeviceCheck() {
    const bool checked = item<QCheckBox>(idc::kEndDevice)->isChecked();
    for (const int id : {idc::kRefresh, idc::kDigital, idc::kRssi, idc::kBroadcast, idc::kAdc}) {
        EnableItem(id, !checked);
    }
}

void MainWindow::OnAddShortAddress() {
    std::optional<WaitCursor> wait(std::in_place);
    auto* box = item<QCheckBox>(idc::kAddShortAddress);
    const bool state = box->isChecked();  // the box has already toggled
    if (!session_.setAddShortAddress(state)) {
        wait.reset();
        // The adapter did not hear the new state: the box goes back to the state it last heard.
        {
            const QSignalBlocker blocker(box);
            box->setChecked(session_.addShortAddress());
        }
        env_.prompts->message(this, QStringLiteral("writefile error"));
        return;
    }
}

}  // namespace pellicor
