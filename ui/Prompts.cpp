#include "ui/Prompts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace pellicor {

namespace {

// Runs a modal file dialog; the chosen file's full path, or an empty string when cancelled. The
// dialog adds the default suffix itself only where it is given one (saving).
QString RunFileDialog(QWidget* parent, const char* title, QFileDialog::AcceptMode acceptMode,
                      QFileDialog::FileMode fileMode, const QString& dialogSuffix,
                      const QStringList& filters, const QString& suggestedName = {}) {
    QFileDialog dialog(parent);
    dialog.setWindowTitle(QCoreApplication::translate("QFileDialog", title));
    dialog.setAcceptMode(acceptMode);
    dialog.setFileMode(fileMode);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(dialogSuffix);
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
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString QtPrompts::openFileName(QWidget* parent, const QString& defaultSuffix,
                                const QStringList& filters) {
    // Any name is taken, as typed; the default suffix is added only where that names a file (the
    // dialog's own default suffix would turn a chosen "image" into "image.txt").
    const QString answer = RunFileDialog(parent, "Open", QFileDialog::AcceptOpen,
                                         QFileDialog::AnyFile, QString(), filters);
    return answer.isEmpty() ? QString() : ChosenFilePath(answer, defaultSuffix);
}

QString QtPrompts::saveFileName(QWidget* parent, const QString& suggestedName,
                                const QString& defaultSuffix, const QStringList& filters) {
    return RunFileDialog(parent, "Save As", QFileDialog::AcceptSave, QFileDialog::AnyFile,
                         defaultSuffix, filters, suggestedName);
}

QString ChosenFilePath(const QString& answer, const QString& defaultSuffix) {
    const QFileInfo chosen(answer);
    if (chosen.exists() || !chosen.suffix().isEmpty() || defaultSuffix.isEmpty())
        return chosen.absoluteFilePath();
    const QFileInfo withSuffix(answer + QLatin1Char('.') + defaultSuffix);
    return withSuffix.exists() ? withSuffix.absoluteFilePath() : chosen.absoluteFilePath();
}

}  // namespace pellicor
