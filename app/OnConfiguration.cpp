// The main window's "Configuration" button: the adapter configuration dialog, run modally on
// ports of its own (the session's adapter configuration). Nothing passes between the two windows.

#include "app/CPellicorDlg.h"
#include "app/ZigBeeNodeConfig.h"

namespace pellicor {

void CPellicorDlg::OnConfiguration() {
    ZigBeeNodeConfig dialog(env_, session_, this);
    dialog.exec();
}

}  // namespace pellicor
