// The stored name and serial settings of a node, put into its row of the Router or End Device
// list.

#include "app/CPellicorDlg.h"

namespace pellicor {

int CPellicorDlg::LoadNodeRow(std::uint8_t deviceType, int row, const QString& ieeeText) {
    NodeListModel& rows =
        session_.rows(deviceType == kTypeEndDevice ? NodeList::EndDevices : NodeList::Routers);
    return session_.loadNodeRow(rows, row, ieeeText);
}

}  // namespace pellicor
