// PLACEHOLDER: replaced by the subsystem that owns these handlers.
#include "app/CPellicorDlg.h"

namespace pellicor {
void CPellicorDlg::DiscoverNetwork() {}
int CPellicorDlg::StoreAddressList() { return 0; }
}  // namespace pellicor
