#include "app/AboutBox.h"

#include <QDir>
#include <QLineEdit>

#include "ui/PlainText.h"

namespace pellicor {

namespace {

void ShowPath(QLineEdit* edit, const QString& path) {
    const QString shown = path.isEmpty() ? QStringLiteral("(not saved: there is no folder for it)")
                                         : QDir::toNativeSeparators(path);
    edit->setText(shown);
    edit->setToolTip(PlainToolTip(shown));
    edit->setCursorPosition(0);  // a long path shows from its start
}

}  // namespace

// OK (id 1) closes the box through the template dialog's standard command.
AboutBox::AboutBox(const FileLocations& files, QWidget* parent) : TemplateDialog(100, parent) {
    ShowPath(item<QLineEdit>(aboutid::kSettingsPath), files.settingsFile());
    ShowPath(item<QLineEdit>(aboutid::kReceivedPath), files.receivedFile());
}

}  // namespace pellicor
