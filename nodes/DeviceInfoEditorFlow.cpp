// PLACEHOLDER: replaced by the subsystem that owns these handlers.
#include "app/CPellicorDlg.h"

namespace pellicor {
void CPellicorDlg::OnEditWindowCall() {}
int CPellicorDlg::SendNodeSettings(int) { return 0; }
}  // namespace pellicor
