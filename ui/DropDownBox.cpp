/*
 * Signals first, so a directly connected slot refills the list before it opens.
 */
#include "ui/DropDownBox.h"

namespace pellicor {

void DropDownBox::showPopup() {
    emit aboutToDropDown();
    QComboBox::showPopup();
}

}  // namespace pellicor
