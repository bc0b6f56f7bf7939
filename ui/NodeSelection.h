#pragma once
// The node the windows have selected: one selection for the main window's two lists, the map's
// outline and its drawing. A view sets it when the user chooses a node there (a row becomes
// current, a box is clicked, the outline's arrow keys reach a node) and follows it when another
// view sets it; "open this node" asks for the device editor on the node's row. No view reaches
// into another to select or open a row.
//
// A node is known by its addresses as the rows and the hierarchy know it: the IEEE address where
// it is known, else the short address. With it the selection keeps the row that is chosen:
// the row it was chosen by, or, for a node chosen in a view of the network, the row that carries
// its addresses in the list of its device type first, then in the other (a node can have a row in
// both lists, or none yet). The row is held by index, so rows added above it do not move the
// choice. The adapter can be selected too; it has no row.
//
// A node that goes away is no longer selected: when the hierarchy drops it (a cancelled
// discovery), the hierarchy is reset (Refresh, Close Port), or the list of its row is emptied, the
// selection becomes empty and says so with `by` null.

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <optional>

#include "network/HierarchyModel.h"
#include "protocol/Commands.h"
#include "session/AdapterSession.h"

namespace pellicor {

class NodeListModel;

class NodeSelection final : public QObject {
    Q_OBJECT
  public:
    // The hierarchy's numbers: the adapter, and no node.
    static constexpr int kAdapter = -1;
    static constexpr int kNone = -2;

    NodeSelection(const HierarchyModel& hierarchy, const NodeListModel& routers,
                  const NodeListModel& endDevices, QObject* parent = nullptr);

    // ---- Set by the view the user chooses in (`by`, handed on to the followers) ----
    // The list's row has become current: its node is selected, by that row.
    void selectRow(NodeList list, int row, const QObject* by);
    // The hierarchy's node (kAdapter: the adapter) has been chosen: it is selected, with the row
    // that carries its addresses, if any. A node the hierarchy does not hold empties the
    // selection.
    void selectNode(int node, const QObject* by);
    void clear(const QObject* by);
    // Asks for the device editor on the selected node's row (the main window opens it).
    void open(const QObject* by);

    // ---- What is selected ----
    bool isEmpty() const { return kind_ == Kind::None; }
    bool isAdapter() const { return kind_ == Kind::Adapter; }
    // The node in the hierarchy: kAdapter, or kNone when nothing is selected or the selected
    // row's node has no place there.
    int node() const;
    // The node's addresses (its current ones while the hierarchy holds it); zero and empty when
    // no node is selected.
    ShortAddress shortAddress() const;
    std::optional<IeeeAddress> ieee() const;
    // The chosen row where it is now; none when the node has no row or nothing is selected.
    std::optional<NodeRow> row() const;

  signals:
    // Every choice, also of the node already selected (a choice acts as a click does), and the
    // selection's going with its node (`by` null).
    void changed(const QObject* by);
    // "Open this node".
    void openRequested(const QObject* by);

  private:
    enum class Kind { None, Adapter, Node };

    const NodeListModel& Rows(NodeList list) const;
    // The hierarchy's node with the addresses of the list's row; kNone when none.
    int NodeOfRow(NodeList list, int row) const;
    void Set(Kind kind, int node, const ShortAddress& shortAddress,
             const std::optional<IeeeAddress>& ieee, std::optional<NodeList> list, int row);
    // The selected node while the hierarchy holds it; null otherwise.
    const HierarchyModel::Node* HeldNode() const;
    // Empties the selection after its node has gone, and says so.
    void Gone();

    const HierarchyModel& hierarchy_;
    const NodeListModel& routers_;
    const NodeListModel& endDevices_;
    Kind kind_ = Kind::None;
    int node_ = kNone;
    ShortAddress shortAddress_{};
    std::optional<IeeeAddress> ieee_;
    NodeList list_ = NodeList::Routers;
    QPersistentModelIndex row_;  // invalid: no row
    bool rowLeaving_ = false;    // the chosen row's list is being emptied
};

}  // namespace pellicor
