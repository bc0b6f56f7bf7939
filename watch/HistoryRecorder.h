#pragma once
// Keeps a session's samples in the history: every ADC reply with its value, every poll without a
// reply as a sample without one, and every line of the message log. The window and
// `pellicor-cli watch` both record through it, so the history holds the same whoever asked.

#include <QObject>

namespace pellicor {

class AdapterSession;
class HistoryStore;

class HistoryRecorder final : public QObject {
    Q_OBJECT
  public:
    HistoryRecorder(AdapterSession& session, HistoryStore& store, QObject* parent = nullptr);
};

}  // namespace pellicor
