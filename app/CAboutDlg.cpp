#include "app/CAboutDlg.h"

namespace pellicor {

// OK (id 1) closes the box through the template dialog's standard command; nothing else to do.
CAboutDlg::CAboutDlg(QWidget* parent) : TemplateDialog(100, parent) {}

}  // namespace pellicor
