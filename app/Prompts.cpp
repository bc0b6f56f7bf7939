/*
 * Shows modal message boxes and file dialogs; opening and saving share one helper, which is given
 * their titles, modes and suggested name and returns an empty string when no file was chosen.
 */
#include "app/Prompts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace pellicor {

namespace {

// Runs a modal file dialog; the chosen file's full path, or an empty string when cancelled.
QString RunFileDialog(QWidget* parent, const char* title, QFileDialog::AcceptMode acceptMode,
                      QFileDialog::FileMode fileMode, const QString& defaultSuffix,
                      const QStringList& filters, const QString& suggestedName = {}) {
    QFileDialog dialog(parent);
    // The title is looked up in the "QFileDialog" translation context and stays as passed when
    // there is no translation.
    dialog.setWindowTitle(QCoreApplication::translate("QFileDialog", title));
    dialog.setAcceptMode(acceptMode);
    dialog.setFileMode(fileMode);
    dialog.setNameFilters(filters);
    // Added only to a name typed without a suffix: with "png", "map" becomes "map.png" and
    // "map.svg" stays.
    dialog.setDefaultSuffix(defaultSuffix);
    if (!suggestedName.isEmpty())
        dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : QFileInfo(files.first()).absoluteFilePath();
}

}  // namespace

void QtPrompts::message(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    parent);
    // Without this the box guesses the format, and a text containing tags could be shown as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString QtPrompts::openFileName(QWidget* parent, const QString& defaultSuffix,
                                const QStringList& filters) {
    return RunFileDialog(parent, "Open", QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
                         defaultSuffix, filters);
}

QString QtPrompts::saveFileName(QWidget* parent, const QString& suggestedName,
                                const QString& defaultSuffix, const QStringList& filters) {
    // AnyFile accepts a name that does not exist yet, which ExistingFile, used for opening,
    // refuses.
    return RunFileDialog(parent, "Save As", QFileDialog::AcceptSave, QFileDialog::AnyFile,
                         defaultSuffix, filters, suggestedName);
}

}  // namespace pellicor
