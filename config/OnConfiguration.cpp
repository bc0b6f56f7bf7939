// PLACEHOLDER: replaced by the subsystem that owns these handlers.
#include "app/CPellicorDlg.h"

namespace pellicor {
void CPellicorDlg::OnConfiguration() {}
}  // namespace pellicor
