#pragma once
// The About box (template 100): the icon, the version line and OK, which closes it.

#include "res/TemplateDialog.h"

namespace pellicor {

class CAboutDlg : public TemplateDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace pellicor
