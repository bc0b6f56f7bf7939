#pragma once
// The main window's "File transfer" group: choosing a file ("Browse", 1037, into "File path:",
// 1038), sending it to the selected end device ("Send", 1009: the session's send job) and the name
// received file blocks are saved under ("File save", 1039).

#include <QObject>
#include <QString>

#include "session/AdapterSession.h"

namespace pellicor {

class FileSendJob;
class NodeListsPanel;
class Prompts;
class TemplateDialog;

class FileTransferPanel final : public QObject {
    Q_OBJECT
  public:
    // Takes the group's controls of the window's template and reads "End Device" (1017).
    FileTransferPanel(TemplateDialog& window, AdapterSession& session, const NodeListsPanel& lists,
                      Prompts* prompts);

    void OnBrowse();
    // Starts the send to the End Device list's selection mark, or to the adapter's own end
    // device when "End Device" is checked.
    void OnSend();
    // The status line after a cancelled send: what went out, so the user knows where the node's
    // copy ends.
    static QString CancelledText(const FileSendJob* send);

  private:
    TemplateDialog& window_;
    AdapterSession& session_;
    const NodeListsPanel& lists_;
    Prompts* prompts_;
};

}  // namespace pellicor
