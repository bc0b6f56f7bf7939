#pragma once
// The main window's message log (1010): the view of the session's log lines, which shows each
// line at once, except while the receiver hands over a turn of frames: their lines show together
// when the turn ends.

#include <QObject>
#include <memory>
#include <optional>

#include "ui/MessageLog.h"

namespace pellicor {

class AdapterSession;
class Clock;
class Prompts;
class TemplateDialog;

class LogPanel final : public QObject {
    Q_OBJECT
  public:
    LogPanel(TemplateDialog& window, AdapterSession& session, Clock& clock, Prompts* prompts);
    ~LogPanel() override;

    MessageLog& messageLog() { return *messageLog_; }

  private:
    std::unique_ptr<MessageLog> messageLog_;
    // Open over each turn of received frames: their log lines show together.
    std::optional<MessageLog::Batch> batch_;
};

}  // namespace pellicor
