#include <QTreeView>

#include "app/CPellicorDlg.h"

namespace pellicor {

QTreeView* CPellicorDlg::routerList() const {
    return item<QTreeView>(idc::kRouterList);
}

QTreeView* CPellicorDlg::endDeviceList() const {
    return item<QTreeView>(idc::kEndDeviceList);
}

int CPellicorDlg::SelectionMark(QTreeView* list) {
    if (list == nullptr || !list->currentIndex().isValid())
        return -1;
    return list->currentIndex().row();
}

}  // namespace pellicor
