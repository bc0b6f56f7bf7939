// The main window's "Configuration" button: the adapter configuration dialog, run modally on
// ports of its own. Nothing passes between the two windows.

#include "app/CPellicorDlg.h"
#include "app/ZigBeeNodeConfig.h"

namespace pellicor {

void CPellicorDlg::OnConfiguration() {
    ZigBeeNodeConfig dialog(env_, this);
    dialog.exec();
}

}  // namespace pellicor
