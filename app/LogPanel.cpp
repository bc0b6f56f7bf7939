#include "app/LogPanel.h"

#include <QPlainTextEdit>

#include "app/MainWindowIds.h"
#include "session/AdapterSession.h"
#include "ui/TemplateDialog.h"

namespace pellicor {

LogPanel::LogPanel(TemplateDialog& window, AdapterSession& session, Clock& clock, Prompts* prompts)
    : messageLog_(std::make_unique<MessageLog>(
          window.item<QPlainTextEdit>(idc::kLog), session.log(),
          [&session] { return session.logSnapshot(); }, clock, prompts)) {
    connect(&session, &AdapterSession::batchBegins, this, [this] { batch_.emplace(*messageLog_); });
    connect(&session, &AdapterSession::batchEnds, this, [this] { batch_.reset(); });
}

// The turn's lines (a batch left open) show before the view goes.
LogPanel::~LogPanel() = default;

}  // namespace pellicor
