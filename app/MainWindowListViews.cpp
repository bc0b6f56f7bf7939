// The Router list (1011) and the End Device list (1007): views of the session's rows, their
// columns, and the selection state the other handlers read.

#include <QHeaderView>
#include <QTreeView>
#include <algorithm>
#include <array>

#include "app/CPellicorDlg.h"
#include "app/ListRows.h"
#include "ui/DialogUnits.h"

namespace pellicor {

namespace {

// The columns' widths in pixels at the reference font (their texts are the model's headers).
constexpr std::array<int, 5> kColumnWidths{74, 59, 70, 79, 110};

// The column widths are pixels for the templates' reference font ("MS Shell Dlg", 8 points, on a
// 96 DPI screen), whose average character is 6 pixels wide. Like the rest of the layout they
// grow and shrink with the font the window really has, so a 16-digit MAC address still fits its
// column; with the reference font they are exactly these pixels.
constexpr int kReferenceBaseX = 6;

void SetUpColumns(QTreeView* list, NodeListModel& rows, int baseX) {
    if (list == nullptr)
        return;
    list->setModel(&rows);
    list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int i = 0; i < static_cast<int>(kColumnWidths.size()); ++i) {
        const int width = kColumnWidths[static_cast<std::size_t>(i)];
        list->setColumnWidth(i, (width * baseX + kReferenceBaseX / 2) / kReferenceBaseX);
    }
    // The widths are the columns' own, not stretched to the view.
    list->header()->setStretchLastSection(false);
    list->setRootIsDecorated(false);
    list->setSortingEnabled(false);
}

}  // namespace

void CPellicorDlg::InitListColumns() {
    const int baseX = DialogUnits(font()).baseX();
    SetUpColumns(routerList(), session_.routers(), baseX);
    SetUpColumns(endDeviceList(), session_.endDevices(), baseX);
}

void CPellicorDlg::OnNodesReady() {
    session_.addDiscoveredRows();
}

// A click anywhere in a list (a row or its empty part) makes it the target of Digital and ADC,
// but only while a port is open.
void CPellicorDlg::OnRouterListClick() {
    if (session_.isOpen())
        destination_ = 1;
}

void CPellicorDlg::OnEndDeviceListClick() {
    if (session_.isOpen())
        destination_ = 2;
}

// Activating a row opens the device information editor on that list, port open or not.
void CPellicorDlg::OnRouterListActivate() {
    editSource_ = 0;
    OnEditWindowCall();
}

void CPellicorDlg::OnEndDeviceListActivate() {
    editSource_ = 1;
    OnEditWindowCall();
}

QTreeView* CPellicorDlg::listView(NodeList list) const {
    return list == NodeList::EndDevices ? endDeviceList() : routerList();
}

void CPellicorDlg::SelectNodeRow(NodeList list, int row) {
    QTreeView* view = listView(list);
    if (!HasRow(view, row))
        return;
    SelectRow(view, row);
    view->scrollTo(view->model()->index(row, 0));
    if (list == NodeList::EndDevices)
        OnEndDeviceListClick();
    else
        OnRouterListClick();
}

void CPellicorDlg::OpenNodeRow(NodeList list, int row) {
    if (!HasRow(listView(list), row))
        return;
    SelectNodeRow(list, row);
    if (list == NodeList::EndDevices)
        OnEndDeviceListActivate();
    else
        OnRouterListActivate();
}

}  // namespace pellicor
