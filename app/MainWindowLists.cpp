#include <QTreeWidget>

#include "app/CPellicorDlg.h"

namespace pellicor {

QTreeWidget* CPellicorDlg::routerList() const {
    return item<QTreeWidget>(idc::kRouterList);
}

QTreeWidget* CPellicorDlg::endDeviceList() const {
    return item<QTreeWidget>(idc::kEndDeviceList);
}

QTreeWidget* CPellicorDlg::listForDeviceType(std::uint8_t deviceType) const {
    return deviceType == kTypeEndDevice ? endDeviceList() : routerList();
}

int CPellicorDlg::SelectionMark(QTreeWidget* list) {
    if (list == nullptr || list->currentItem() == nullptr)
        return -1;
    return list->indexOfTopLevelItem(list->currentItem());
}

}  // namespace pellicor
