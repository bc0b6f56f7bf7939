#pragma once
// Prompts that record every message box and answer the file dialogs with preset paths.

#include <QString>
#include <QStringList>
#include <functional>

#include "ui/Prompts.h"

namespace pellicor::test {

class RecordingPrompts final : public Prompts {
  public:
    void message(QWidget*, const QString& text) override { messages << text; }
    QString openFileName(QWidget*, const QString& suffix, const QStringList& filters) override {
        lastSuffix = suffix;
        lastFilters = filters;
        return answer;
    }
    QString saveFileName(QWidget*, const QString& suggestedName, const QString& suffix,
                         const QStringList& filters) override {
        lastSuggestedName = suggestedName;
        lastSuffix = suffix;
        lastFilters = filters;
        ++saveDialogs;
        if (whileSaveDialog)
            whileSaveDialog();
        return saveAnswer;
    }
    QStringList messages;
    QString answer;      // what the open-file dialog returns (empty: cancelled)
    QString saveAnswer;  // what the save-file dialog returns (empty: cancelled)
    int saveDialogs = 0;
    // Runs while the save-file dialog is open (its event loop handles what comes meanwhile).
    std::function<void()> whileSaveDialog;
    QString lastSuggestedName;
    QString lastSuffix;
    QStringList lastFilters;
};

}  // namespace pellicor::test
