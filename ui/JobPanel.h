#pragma once
// The strip in which a window shows a running job (see link/Job.h): a line saying what it is
// doing, a progress bar and a "Cancel" button, placed in dialog units like the template's own
// controls. While it shows, the controls it stands in for (the window's status line, the button
// that started the job) are hidden; they come back as they are when it hides, so whatever was
// written to them meanwhile - a port lost while the job ran - is shown then.
//
// A button that takes the place of another - "Cancel" where "Scan" was just pressed, "Scan" again
// where "Cancel" was - ignores mouse presses for the platform's double-click interval after it
// appears (measured on the window's Clock): the second click of a double click is not taken as a
// press on the button that has just come up under the pointer.
//
// The window keeps the focus for the job: keepFocus() when the job begins notes the control
// that has it, restoreFocus() when the job has ended and its controls are back gives it back.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "link/Job.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace pellicor {

class Clock;
class TemplateDialog;

class JobPanel final : public QObject {
    Q_OBJECT
  public:
    struct Layout {
        QRect line;                  // dialog units
        QRect bar;                   // dialog units
        QRect cancel;                // dialog units
        std::vector<int> standsFor;  // ids of the controls hidden while it shows
    };

    // Builds the hidden panel on the dialog. onCancel runs when "Cancel" is pressed.
    JobPanel(TemplateDialog& dialog, Clock& clock, const Layout& layout,
             std::function<void()> onCancel);

    // Shows the panel (if hidden) with the progress.
    void show(const JobProgress& progress);
    void hide();
    bool isShown() const { return shown_; }

    // Notes the dialog's control that has the focus (a job begins).
    void keepFocus();
    // Gives the noted control the focus again when it can take it (enabled and shown); else the
    // focus stays where it is.
    void restoreFocus();

    QLabel* line() const { return line_; }
    QProgressBar* bar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The widget has just appeared in the place of another: presses are ignored for a while.
    void guardPresses(QWidget* widget);

    TemplateDialog& dialog_;
    Clock& clock_;
    std::vector<int> standsFor_;
    std::vector<QWidget*> covered_;  // the controls hidden while it shows
    QLabel* line_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool shown_ = false;
    std::map<QObject*, std::uint32_t> appearedMs_;  // guarded widgets and when they appeared
    QPointer<QWidget> focusBefore_;
};

}  // namespace pellicor
