#pragma once
// The strip in which a window shows a running job (see link/Job.h): a line saying what it is
// doing, a progress bar and a "Cancel" button, placed in dialog units like the template's own
// controls. While it shows, the controls it stands in for (the window's status line, the button
// that started the job) are hidden; they come back as they are when it hides, so whatever was
// written to them meanwhile - a port lost while the job ran - is shown then.

#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "link/Job.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace pellicor {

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
    JobPanel(TemplateDialog& dialog, const Layout& layout, std::function<void()> onCancel);

    // Shows the panel (if hidden) with the progress.
    void show(const JobProgress& progress);
    void hide();
    bool isShown() const { return shown_; }

    QLabel* line() const { return line_; }
    QProgressBar* bar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    TemplateDialog& dialog_;
    std::vector<int> standsFor_;
    std::vector<QWidget*> covered_;  // the controls hidden while it shows
    QLabel* line_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool shown_ = false;
};

}  // namespace pellicor
