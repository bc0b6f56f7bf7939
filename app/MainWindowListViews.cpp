// The Router list (1011) and the End Device list (1007): views of the session's rows, their
// columns, the selection state the other handlers read, and how they set and follow the node
// selection they share with the views of the network.

#include <QHeaderView>
#include <QTreeView>
#include <algorithm>
#include <array>

#include "app/ListRows.h"
#include "app/MainWindow.h"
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

void MainWindow::InitListColumns() {
    const int baseX = DialogUnits(font()).baseX();
    SetUpColumns(routerList(), session_.routers(), baseX);
    SetUpColumns(endDeviceList(), session_.endDevices(), baseX);
}

void MainWindow::OnNodesReady() {
    session_.addDiscoveredRows();
}

// A click anywhere in a list (a row or its empty part) makes it the target of Digital and ADC,
// but only while a port is open.
void MainWindow::OnRouterListClick() {
    if (session_.isOpen())
        destination_ = 1;
}

void MainWindow::OnEndDeviceListClick() {
    if (session_.isOpen())
        destination_ = 2;
}

// Activating a row opens the device information editor on that list, port open or not.
void MainWindow::OnRouterListActivate() {
    editSource_ = 0;
    OnEditWindowCall();
}

void MainWindow::OnEndDeviceListActivate() {
    editSource_ = 1;
    OnEditWindowCall();
}

QTreeView* MainWindow::listView(NodeList list) const {
    return list == NodeList::EndDevices ? endDeviceList() : routerList();
}

void MainWindow::ConnectSelection() {
    // A row that becomes current (by mouse or keyboard) selects its node; the window's own moves
    // of a list to the selection do not.
    for (const NodeList list : {NodeList::Routers, NodeList::EndDevices}) {
        QTreeView* view = listView(list);
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, &selection_,
                [this, list, view](const QModelIndex& current) {
                    if (followingSelection_ || !current.isValid())
                        return;
                    selection_.selectRow(list, current.row(), view);
                });
    }
    // A node chosen in another view is chosen in the lists as a click on its row; a list's own
    // choice leaves the other list's row as it is.
    connect(&selection_, &NodeSelection::changed, this, [this](const QObject* by) {
        if (by != routerList() && by != endDeviceList())
            ChooseSelectedRow();
    });
    // Opening the node opens the device editor on its row, port open or not.
    connect(&selection_, &NodeSelection::openRequested, this, [this] {
        const auto row = selection_.row();
        if (!row || !ChooseSelectedRow())
            return;
        if (row->list == NodeList::EndDevices)
            OnEndDeviceListActivate();
        else
            OnRouterListActivate();
    });
}

bool MainWindow::ChooseSelectedRow() {
    const auto row = selection_.row();
    if (!row)
        return false;
    QTreeView* view = listView(row->list);
    if (!HasRow(view, row->row))
        return false;
    const bool wasFollowing = followingSelection_;
    followingSelection_ = true;
    SelectRow(view, row->row);
    followingSelection_ = wasFollowing;
    view->scrollTo(view->model()->index(row->row, 0));
    if (row->list == NodeList::EndDevices)
        OnEndDeviceListClick();
    else
        OnRouterListClick();
    return true;
}

}  // namespace pellicor
