// PLACEHOLDER: replaced by the subsystem that owns these handlers.
#include "app/CPellicorDlg.h"

namespace pellicor {
int CPellicorDlg::LoadNodeRow(std::uint8_t, int, const QString&) { return 0; }
}  // namespace pellicor
