// PLACEHOLDER: replaced by the subsystem that owns these handlers.
#include "app/CPellicorDlg.h"

namespace pellicor {
void CPellicorDlg::OnBrowse() {}
void CPellicorDlg::OnSend() {}
int CPellicorDlg::SaveFileBlock(const std::vector<std::uint8_t>&) { return 0; }
}  // namespace pellicor
