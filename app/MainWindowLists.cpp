/*
 * Looks up the two node list views by control id and reads a list's current row, with -1 for no
 * list or no current row.
 */
#include <QTreeView>

#include "app/MainWindow.h"

namespace pellicor {

QTreeView* MainWindow::routerList() const {
    return item<QTreeView>(idc::kRouterList);
}

QTreeView* MainWindow::endDeviceList() const {
    return item<QTreeView>(idc::kEndDeviceList);
}

int MainWindow::SelectionMark(QTreeView* list) {
    if (list == nullptr || !list->currentIndex().isValid())
        return -1;
    return list->currentIndex().row();
}

}  // namespace pellicor
