// The node lists: their columns, clicks and activations, the destination of Digital and ADC,
// how they set and follow the node selection, and the device editor's flow.
//
// The editor is modal but the main window keeps handling frames meanwhile, so node announcements
// can add rows above the edited one. The edited node is therefore tied to its IEEE address, the
// key its settings are filed under: after OK its row is found again by that address, and a node
// whose row has gone is still sent its settings (to the short address it had) and stored.

#include "app/NodeListsPanel.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeView>
#include <array>
#include <functional>
#include <utility>

#include "app/DeviceEditor.h"
#include "app/ListRows.h"
#include "app/MainWindowIds.h"
#include "protocol/Tables.h"
#include "ui/DialogUnits.h"
#include "ui/NodeSelection.h"
#include "ui/TemplateDialog.h"

namespace pellicor {

namespace {

// The columns' widths in pixels at the reference font (their texts are the model's headers).
constexpr std::array<int, 5> kColumnWidths{74, 59, 70, 79, 110};

// The column widths are pixels for the templates' reference font ("MS Shell Dlg", 8 points, on a
// 96 DPI screen), whose average character is 6 pixels wide. Like the rest of the layout they
// grow and shrink with the font the window really has, so a 16-digit MAC address still fits its
// column; with the reference font they are exactly these pixels.
constexpr int kReferenceBaseX = 6;

void SetUpColumns(QTreeView* list, NodeListModel& rows, int baseX) {
    if (list == nullptr)
        return;
    list->setModel(&rows);
    list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int i = 0; i < static_cast<int>(kColumnWidths.size()); ++i) {
        const int width = kColumnWidths[static_cast<std::size_t>(i)];
        list->setColumnWidth(i, (width * baseX + kReferenceBaseX / 2) / kReferenceBaseX);
    }
    // The widths are the columns' own, not stretched to the view.
    list->header()->setStretchLastSection(false);
    list->setRootIsDecorated(false);
    list->setSortingEnabled(false);
}

// A left mouse button released anywhere in a list's viewport, on a row or on empty space: the
// list's click notification.
class ClickNotifier final : public QObject {
  public:
    ClickNotifier(QObject* parent, std::function<void()> onClick)
        : QObject(parent), onClick_(std::move(onClick)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            onClick_();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> onClick_;
};

}  // namespace

NodeListsPanel::NodeListsPanel(TemplateDialog& window, AdapterSession& session,
                               NodeSelection& selection)
    : window_(window),
      session_(session),
      selection_(selection),
      routers_(window.item<QTreeView>(idc::kRouterList)),
      endDevices_(window.item<QTreeView>(idc::kEndDeviceList)) {
    // A row is activated by a double click on it, also on desktops that activate items with a
    // single click (a single click only selects and sets the destination); Enter is swallowed.
    connect(endDevices_, &QTreeView::doubleClicked, this, [this] { OnEndDeviceListActivate(); });
    connect(routers_, &QTreeView::doubleClicked, this, [this] { OnRouterListActivate(); });
    connect(window.item<QAbstractButton>(idc::kEditWindowCall), &QAbstractButton::clicked, this,
            [this] { OnEditWindowCall(); });
    endDevices_->viewport()->installEventFilter(
        new ClickNotifier(this, [this] { OnEndDeviceListClick(); }));
    routers_->viewport()->installEventFilter(
        new ClickNotifier(this, [this] { OnRouterListClick(); }));
    InitListColumns();
    ConnectSelection();
}

void NodeListsPanel::InitListColumns() {
    const int baseX = DialogUnits(window_.font()).baseX();
    SetUpColumns(routers_, session_.routers(), baseX);
    SetUpColumns(endDevices_, session_.endDevices(), baseX);
}

void NodeListsPanel::OnRouterListClick() {
    if (session_.isOpen())
        destination_ = NodeList::Routers;
}

void NodeListsPanel::OnEndDeviceListClick() {
    if (session_.isOpen())
        destination_ = NodeList::EndDevices;
}

void NodeListsPanel::OnRouterListActivate() {
    editSource_ = NodeList::Routers;
    OnEditWindowCall();
}

void NodeListsPanel::OnEndDeviceListActivate() {
    editSource_ = NodeList::EndDevices;
    OnEditWindowCall();
}

QTreeView* NodeListsPanel::listView(NodeList list) const {
    return list == NodeList::EndDevices ? endDevices_ : routers_;
}

void NodeListsPanel::ConnectSelection() {
    // A row that becomes current (by mouse or keyboard) selects its node; the window's own moves
    // of a list to the selection do not.
    for (const NodeList list : {NodeList::Routers, NodeList::EndDevices}) {
        QTreeView* view = listView(list);
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, &selection_,
                [this, list, view](const QModelIndex& current) {
                    if (followingSelection_ || !current.isValid())
                        return;
                    selection_.selectRow(list, current.row(), view);
                });
    }
    // A node chosen in another view is chosen in the lists as a click on its row; a list's own
    // choice leaves the other list's row as it is.
    connect(&selection_, &NodeSelection::changed, this, [this](const QObject* by) {
        if (by != routers_ && by != endDevices_)
            ChooseSelectedRow();
    });
    // Opening the node opens the device editor on its row, port open or not.
    connect(&selection_, &NodeSelection::openRequested, this, [this] {
        const auto row = selection_.row();
        if (!row || !ChooseSelectedRow())
            return;
        if (row->list == NodeList::EndDevices)
            OnEndDeviceListActivate();
        else
            OnRouterListActivate();
    });
}

bool NodeListsPanel::ChooseSelectedRow() {
    const auto row = selection_.row();
    if (!row)
        return false;
    QTreeView* view = listView(row->list);
    if (!HasRow(view, row->row))
        return false;
    const bool wasFollowing = followingSelection_;
    followingSelection_ = true;
    SelectRow(view, row->row);
    followingSelection_ = wasFollowing;
    view->scrollTo(view->model()->index(row->row, 0));
    if (row->list == NodeList::EndDevices)
        OnEndDeviceListClick();
    else
        OnRouterListClick();
    return true;
}

void NodeListsPanel::OnEditWindowCall() {
    if (session_.jobRunning())
        return;  // its OK writes to the port: held back while a job runs
    const NodeList which = editSource_;
    QTreeView* list = listView(which);
    const int row = SelectionMark(list);
    if (!HasRow(list, row))
        return;  // no node chosen: nothing to edit

    // The editor shows the row's short address text; the node is sent its settings at the short
    // address its row carries.
    const QString shortAddressText = CellText(list, row, column::kShortAddress);
    const ShortAddress rowAddress = ShortAddressOfRow(list, row).value_or(ShortAddress{});
    const QString ieeeText = CellText(list, row, column::kMacAddress);
    // The node is its row's IEEE address (the key its settings are filed under).
    const IeeeAddress ieee =
        RowsOf(list)->values(row).value_or(NodeRowValues{}).ieee.value_or(IeeeAddress{});

    // What the row and Manager.ini say of the node. A rate the table does not know (a
    // hand-edited Manager.ini) preselects nothing.
    const int storedMode = session_.storedDataMode(ieee);
    const NodeSettings shown{
        .name = CellText(list, row, column::kDeviceName),
        .baudIndex = BaudIndexForText(CellText(list, row, column::kBaudRate).toStdString()),
        .flow = CellText(list, row, column::kFlowControl) == QLatin1String("1"),
        .dataModeIndex = storedMode >= 0 ? std::optional<int>(storedMode) : std::nullopt};

    std::optional<NodeSettings> confirmed;
    {
        DeviceEditor editor(&window_);
        editor.SetNode(shown, shortAddressText, ieeeText);
        confirmed = editor.edit();
    }
    if (!confirmed)
        return;

    // The row that still carries the node's IEEE address takes the new texts, the node is sent
    // its settings (at the short address its row has by now) and Manager.ini keeps them.
    session_.applyNodeSettings(NodeSettingsChange{
        .ieee = ieee,
        .shortAddress = rowAddress,
        .settings = *confirmed,
        .formerRow = NodeRow{which, row},
    });
}

}  // namespace pellicor
