#pragma once
// Message boxes and the open-file and save-file dialogs. The program never calls QMessageBox or
// QFileDialog directly: it goes through the Prompts it was given, so tests can answer and record
// them.

#include <QString>
#include <QStringList>

class QWidget;

namespace pellicor {

class Prompts {
  public:
    virtual ~Prompts() = default;
    // A modal message box with the text and an OK button.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // A modal open-file dialog; filters as "TXT Files (*.txt)". Returns the chosen file's full
    // path (see ChosenFilePath), or an empty string when the user cancelled.
    virtual QString openFileName(QWidget* parent, const QString& defaultSuffix,
                                 const QStringList& filters) = 0;
    // A modal save-file dialog that offers suggestedName and asks before replacing a file.
    // Returns the chosen file's full path, or an empty string when the user cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& suggestedName,
                                 const QString& defaultSuffix, const QStringList& filters) = 0;
};

// The file an open-file dialog's answer names: the answer itself when that file exists or has a
// suffix; otherwise the answer with the default suffix when that file exists (typing "notes"
// opens notes.txt); otherwise the answer as typed. So a file without a suffix can be chosen.
QString ChosenFilePath(const QString& answer, const QString& defaultSuffix);

// The real ones: QMessageBox and QFileDialog.
class QtPrompts final : public Prompts {
  public:
    void message(QWidget* parent, const QString& text) override;
    QString openFileName(QWidget* parent, const QString& defaultSuffix,
                         const QStringList& filters) override;
    QString saveFileName(QWidget* parent, const QString& suggestedName,
                         const QString& defaultSuffix, const QStringList& filters) override;
};

}  // namespace pellicor
