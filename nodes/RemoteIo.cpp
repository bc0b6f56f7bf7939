// PLACEHOLDER: replaced by the subsystem that owns these handlers.
#include "app/CPellicorDlg.h"

namespace pellicor {
void CPellicorDlg::OnDigital() {}
void CPellicorDlg::OnADC() {}
void CPellicorDlg::OnEndDeviceCheck() {}
void CPellicorDlg::OnAddShortAddress() {}
void CPellicorDlg::OnRSSI() {}
}  // namespace pellicor
