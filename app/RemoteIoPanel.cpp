// The "PC System command" requests: Digital and ADC to the chosen node, the "End Device" switch
// and the "Add short address" option of the host adapter. None of them waits for a reply.

#include "app/RemoteIoPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QSignalBlocker>
#include <QTreeView>
#include <optional>

#include "app/ListRows.h"
#include "app/MainWindowIds.h"
#include "app/NodeListsPanel.h"
#include "ui/ControlHold.h"
#include "ui/Prompts.h"
#include "ui/TemplateDialog.h"
#include "ui/WaitCursor.h"

namespace pellicor {

RemoteIoPanel::RemoteIoPanel(TemplateDialog& window, AdapterSession& session,
                             const NodeListsPanel& lists, ControlHold& jobHold, Prompts* prompts)
    : window_(window), session_(session), lists_(lists), jobHold_(jobHold), prompts_(prompts) {
    connect(window.item<QAbstractButton>(idc::kDigital), &QAbstractButton::clicked, this,
            [this] { OnDigital(); });
    connect(window.item<QAbstractButton>(idc::kAdc), &QAbstractButton::clicked, this,
            [this] { OnADC(); });
    // A check box's handler runs on every change the user makes, by mouse, keyboard or an
    // assistive tool's "Toggle" action (which toggles without a click). Changes the program makes
    // itself are done with the box's signals blocked.
    connect(window.item<QAbstractButton>(idc::kEndDevice), &QAbstractButton::toggled, this,
            [this] { OnEndDeviceCheck(); });
    connect(window.item<QAbstractButton>(idc::kAddShortAddress), &QAbstractButton::toggled, this,
            [this] { OnAddShortAddress(); });
}

// Sends a two-byte-address request to the selection mark of the list that the destination
// names, one byte per write.
void RemoteIoPanel::SendToDestination(bool (AdapterSession::*send)(const ShortAddress&)) {
    const std::optional<NodeList> destination = lists_.destination();
    QTreeView* list = destination ? lists_.listView(*destination) : nullptr;
    const int row = list != nullptr ? SelectionMark(list) : -1;
    if (row < 0) {
        prompts_->message(&window_, QStringLiteral("Please select destination"));
        return;
    }
    if (!(session_.*send)(ShortAddressOfRow(list, row).value_or(ShortAddress{}))) {
        prompts_->message(&window_, QStringLiteral("writefile error"));
    }
}

void RemoteIoPanel::OnDigital() {
    SendToDestination(&AdapterSession::sendDigital);
}

void RemoteIoPanel::OnADC() {
    SendToDestination(&AdapterSession::sendAdc);
}

void RemoteIoPanel::OnEndDeviceCheck() {
    const bool checked = window_.item<QCheckBox>(idc::kEndDevice)->isChecked();
    for (const int id : {idc::kRefresh, idc::kDigital, idc::kRssi, idc::kBroadcast, idc::kAdc}) {
        jobHold_.setEnabled(window_.itemWidget(id), !checked);
    }
}

void RemoteIoPanel::OnAddShortAddress() {
    std::optional<WaitCursor> wait(std::in_place);
    auto* box = window_.item<QCheckBox>(idc::kAddShortAddress);
    const bool state = box->isChecked();  // the box has already toggled
    if (!session_.setAddShortAddress(state)) {
        wait.reset();
        // The adapter did not hear the new state: the box goes back to the state it last heard.
        {
            const QSignalBlocker blocker(box);
            box->setChecked(session_.addShortAddress());
        }
        prompts_->message(&window_, QStringLiteral("writefile error"));
        return;
    }
}

}  // namespace pellicor
