#pragma once
// The main window's node lists: the Router list (1011) and the End Device list (1007), views of
// the session's rows, with their columns, their clicks and activations, and the device editor
// they open ("Edit window call", 1036, and a row's activation). The panel keeps which list is the
// destination of Digital and ADC and which list the edited row is in, and it sets and follows the
// node selection that the lists share with the views of the network.

#include <QObject>
#include <optional>

#include "session/AdapterSession.h"

class QTreeView;

namespace pellicor {

class NodeSelection;
class TemplateDialog;

class NodeListsPanel final : public QObject {
    Q_OBJECT
  public:
    // Takes the two lists and the editor's button of the window's template.
    NodeListsPanel(TemplateDialog& window, AdapterSession& session, NodeSelection& selection);

    QTreeView* routerList() const { return routers_; }
    QTreeView* endDeviceList() const { return endDevices_; }
    QTreeView* listView(NodeList list) const;

    // A click anywhere in a list (a row or its empty part) makes it the destination of Digital
    // and ADC, but only while a port is open.
    void OnRouterListClick();
    void OnEndDeviceListClick();
    // Activating a row opens the device information editor on that list, port open or not.
    void OnRouterListActivate();
    void OnEndDeviceListActivate();
    // Opens the device editor on the selection mark of the list the edited row is in; after OK
    // the row takes the new texts, the node is sent its new serial settings and Manager.ini keeps
    // them.
    void OnEditWindowCall();

    // The list Digital and ADC go to: none until a list is clicked while a port is open.
    std::optional<NodeList> destination() const { return destination_; }
    // The list the device editor opens on (the Router list until an End Device row is
    // activated).
    NodeList editSource() const { return editSource_; }

  private:
    void InitListColumns();
    // The lists set the node selection and follow it.
    void ConnectSelection();
    // Chooses the selected node's row as a click on it does; false when it has none.
    bool ChooseSelectedRow();

    TemplateDialog& window_;
    AdapterSession& session_;
    NodeSelection& selection_;
    QTreeView* routers_;
    QTreeView* endDevices_;
    std::optional<NodeList> destination_;
    NodeList editSource_ = NodeList::Routers;
    bool followingSelection_ = false;  // a list is being moved to the selection: it sets nothing
};

}  // namespace pellicor
