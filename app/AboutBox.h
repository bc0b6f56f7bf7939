#pragma once
// The About box (template 100): the icon, the version line, OK, which closes it, and where the
// program keeps Manager.ini and FileRecive.txt.

#include "nodes/FileLocations.h"
#include "ui/TemplateDialog.h"

namespace pellicor {

// Control ids of template 100.
namespace aboutid {
inline constexpr int kSettingsPath = 1001;  // the full path of Manager.ini
inline constexpr int kReceivedPath = 1002;  // the full path of FileRecive.txt
}  // namespace aboutid

class AboutBox : public TemplateDialog {
    Q_OBJECT
  public:
    explicit AboutBox(const FileLocations& files, QWidget* parent = nullptr);
};

}  // namespace pellicor
