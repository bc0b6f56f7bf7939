#pragma once
// Controls held back while something runs (a job, a scan, a reading): each is disabled while held,
// and afterwards it takes the state it is wanted in - the one it had when it was held, or the one
// the window asked for meanwhile. A window that enables and disables its controls through the
// hold never enables a held control too early, and never loses a change made while it was held.

#include <QPointer>
#include <QWidget>
#include <initializer_list>
#include <vector>

namespace pellicor {

class ControlHold {
  public:
    // Holds the controls back (null ones are passed over): each is disabled, and the state it had
    // is what it gets back. A control already held keeps the state it was first held with.
    void hold(std::initializer_list<QWidget*> controls);
    void hold(const std::vector<QWidget*>& controls);
    // Whether the control is held back.
    bool holds(const QWidget* control) const;
    bool empty() const { return held_.empty(); }
    // Enables or disables a control: at once when it is not held, else when the hold ends.
    void setEnabled(QWidget* control, bool enabled);
    // Gives each held control the state it is wanted in (controls that are gone are passed over);
    // nothing is held afterwards.
    void release();

  private:
    void holdOne(QWidget* control);

    struct Held {
        QPointer<QWidget> control;
        bool wanted;
    };
    std::vector<Held> held_;  // in the order they were held
};

}  // namespace pellicor
