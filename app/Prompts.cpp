#include "app/Prompts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace pellicor {

void QtPrompts::message(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString QtPrompts::openFileName(QWidget* parent, const QString& defaultSuffix,
                                const QStringList& filters) {
    QFileDialog dialog(parent);
    dialog.setWindowTitle(QCoreApplication::translate("QFileDialog", "Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Any name is taken, as typed; the default suffix is added only where that names a file (the
    // dialog's own default suffix would turn a chosen "image" into "image.txt").
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : ChosenFilePath(files.first(), defaultSuffix);
}

QString ChosenFilePath(const QString& answer, const QString& defaultSuffix) {
    const QFileInfo chosen(answer);
    if (chosen.exists() || !chosen.suffix().isEmpty() || defaultSuffix.isEmpty())
        return chosen.absoluteFilePath();
    const QFileInfo withSuffix(answer + QLatin1Char('.') + defaultSuffix);
    return withSuffix.exists() ? withSuffix.absoluteFilePath() : chosen.absoluteFilePath();
}

}  // namespace pellicor
