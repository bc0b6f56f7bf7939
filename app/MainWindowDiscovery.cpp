// The main window's side of discovery: the session runs the job on its port; the window shows
// its progress and goes to the open state when it ends (OnDiscoveryEnded).

#include "app/CPellicorDlg.h"

namespace pellicor {

void CPellicorDlg::DiscoverNetwork() {
    session_.startDiscovery();
}

}  // namespace pellicor
