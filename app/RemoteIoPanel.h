#pragma once
// The main window's remote I/O: "Digital" (1016) and "ADC" (1018) to the chosen node of the
// destination list, the "End Device" switch (1017) and the host adapter's "Add short address"
// option (1054). None of them waits for a reply.

#include <QObject>

#include "session/AdapterSession.h"

namespace pellicor {

class ControlHold;
class NodeListsPanel;
class Prompts;
class TemplateDialog;

class RemoteIoPanel final : public QObject {
    Q_OBJECT
  public:
    // Takes the four controls of the window's template; the controls it enables and disables go
    // through the hold of the window's jobs.
    RemoteIoPanel(TemplateDialog& window, AdapterSession& session, const NodeListsPanel& lists,
                  ControlHold& jobHold, Prompts* prompts);

    // A request to the selection mark of the destination list, one byte per write.
    void OnDigital();
    void OnADC();
    // "End Device": the requests a host adapter set up as an end device cannot make are disabled.
    void OnEndDeviceCheck();
    // "Add short address": the adapter is told the box's new state.
    void OnAddShortAddress();

  private:
    void SendToDestination(bool (AdapterSession::*send)(const ShortAddress&));

    TemplateDialog& window_;
    AdapterSession& session_;
    const NodeListsPanel& lists_;
    ControlHold& jobHold_;
    Prompts* prompts_;
};

}  // namespace pellicor
