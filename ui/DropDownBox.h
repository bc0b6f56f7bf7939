#pragma once
// The combo box of the dialog templates: a QComboBox that says when its list is about to drop
// down, so a list that changes outside the program (the system's serial ports) can be read again
// just before the user looks at it.

#include <QComboBox>

namespace pellicor {

class DropDownBox final : public QComboBox {
    Q_OBJECT
  public:
    using QComboBox::QComboBox;

    // Opens the list, by mouse, key or an assistive tool's action; aboutToDropDown comes first.
    void showPopup() override;

  signals:
    void aboutToDropDown();
};

}  // namespace pellicor
