/*
 * Disables controls for a while, then gives each the state it is wanted in. held_ pairs a control
 * with that state. holdOne() notes it, setEnabled() rewrites it during the hold, and release()
 * applies it in the order of holding.
 */
#include "ui/ControlHold.h"

#include <algorithm>
#include <utility>

namespace pellicor {

void ControlHold::hold(std::initializer_list<QWidget*> controls) {
    for (QWidget* control : controls)
        holdOne(control);
}

void ControlHold::hold(const std::vector<QWidget*>& controls) {
    for (QWidget* control : controls)
        holdOne(control);
}

void ControlHold::holdOne(QWidget* control) {
    if (control == nullptr || holds(control))
        return;
    // The state is read before the control is disabled below; read afterwards, it would be false
    // for every control.
    held_.push_back(Held{control, control->isEnabled()});
    control->setEnabled(false);
}

bool ControlHold::holds(const QWidget* control) const {
    return control != nullptr && std::any_of(held_.begin(), held_.end(), [control](const Held& h) {
               return h.control == control;
           });
}

void ControlHold::setEnabled(QWidget* control, bool enabled) {
    if (control == nullptr)
        return;
    const auto at = std::find_if(held_.begin(), held_.end(),
                                 [control](const Held& h) { return h.control == control; });
    if (at != held_.end()) {
        at->wanted = enabled;  // taken when the hold ends
        return;
    }
    control->setEnabled(enabled);
}

void ControlHold::release() {
    // Taken out first: a control's change of state may run code that holds or releases again.
    const std::vector<Held> held = std::exchange(held_, {});
    for (const Held& h : held) {
        // Checked at each control's turn, as the QPointer also turns null when an earlier
        // setEnabled() in this loop destroys the widget.
        if (h.control != nullptr)
            h.control->setEnabled(h.wanted);
    }
}

}  // namespace pellicor
