// PLACEHOLDER: replaced by the subsystem that owns these handlers.
#include "app/CPellicorDlg.h"

namespace pellicor {
void CPellicorDlg::InitListColumns() {}
int CPellicorDlg::AddNodeRow(QTreeWidget*, std::uint8_t, const ShortAddress&, const IeeeAddress&) { return -1; }
void CPellicorDlg::OnNodesReady() {}
void CPellicorDlg::OnRouterListClick() {}
void CPellicorDlg::OnEndDeviceListClick() {}
void CPellicorDlg::OnRouterListActivate() {}
void CPellicorDlg::OnEndDeviceListActivate() {}
}  // namespace pellicor
