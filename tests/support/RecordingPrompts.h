#pragma once
// Prompts that record every message box and answer the open-file dialog with a preset path.

#include <QString>
#include <QStringList>

#include "app/Prompts.h"

namespace pellicor::test {

class RecordingPrompts final : public Prompts {
  public:
    void message(QWidget*, const QString& text) override { messages << text; }
    QString openFileName(QWidget*, const QString& suffix, const QStringList& filters) override {
        lastSuffix = suffix;
        lastFilters = filters;
        return answer;
    }
    QStringList messages;
    QString answer;  // what the file dialog returns (empty: cancelled)
    QString lastSuffix;
    QStringList lastFilters;
};

}  // namespace pellicor::test
