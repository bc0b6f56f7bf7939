#pragma once
// A QDialog built from a dialog template: every control placed in dialog units converted with the
// dialog font's metrics (horizontal unit = average character width / 4, vertical unit =
// character height / 8) and named "id<number>". For assistive tools a control with text of its
// own is named by its current text; an edit, combo box or list by the label beside or above it.
// Code reaches a control by its id: item<QComboBox>(1005). A push button with id 1 (OK) calls
// accept() and one with id 2 (Cancel) calls reject(); a window overrides those to act on them.

#include <QDialog>
#include <QHash>

#include "ui/DialogTemplate.h"

namespace pellicor {

class TemplateDialog : public QDialog {
    Q_OBJECT
  public:
    TemplateDialog(int templateId, QWidget* parent = nullptr);

    QWidget* itemWidget(int id) const;
    template <class T>
    T* item(int id) const {
        return qobject_cast<T*>(itemWidget(id));
    }

    const DialogTemplate& dialogTemplate() const { return *template_; }

  private:
    const DialogTemplate* template_;
    QHash<int, QWidget*> items_;
};

}  // namespace pellicor
