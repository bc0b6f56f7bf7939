/*
 * Shows the hierarchy as an outline tree and as a scene with one painted item, and zooms, copies
 * and saves the picture. Clicks, Enter and moves in the outline end in chooseNode or openNode,
 * which write to the NodeSelection shared with the main window; its changed signal leads to
 * ShowSelected, which updates both views. Model signals lead to Relayout, which recomputes the
 * drawing before the item and the scene read it. Node numbers run from 0, with -1 for the adapter
 * and kNoNode for nothing.
 */
#include "app/NetworkMapWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSplitter>
#include <QStyleOptionGraphicsItem>
#include <QSvgGenerator>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <map>

#include "app/MainWindow.h"
#include "app/MapDrawing.h"
#include "app/Views.h"
#include "network/HierarchyModel.h"
#include "nodes/FileErrors.h"
#include "session/AdapterSession.h"
#include "ui/NodeSelection.h"
#include "ui/PlainText.h"
#include "ui/Prompts.h"

namespace pellicor {

namespace {

// The limits are absolute scales, the step a factor. From 100 %, six steps in reach about 3.81;
// the seventh would give 4.77 and is held at 4.0.
constexpr double kZoomStep = 1.25;
constexpr double kLeastZoom = 0.1;
constexpr double kMostZoom = 4.0;
// Fit goes no smaller than a label line this many pixels high (where labels can still be read):
// a larger map scrolls there instead.
constexpr double kLeastReadableLine = 11.0;

bool IsEnterKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Gives three kinds of answer: kNoNode for an invalid index, -1 for the adapter's row, else the
// node's number. The adapter is told by its role before nodeOf is asked.
int NodeOfIndex(const QModelIndex& index) {
    if (!index.isValid())
        return MapDrawing::kNoNode;
    return index.data(HierarchyModel::IsAdapterRole).toBool() ? -1 : HierarchyModel::nodeOf(index);
}

// The selection's node as the drawing numbers it.
int ShownNode(int selected) {
    return selected == NodeSelection::kNone ? MapDrawing::kNoNode : selected;
}

QString NodeName(const HierarchyModel& hierarchy, int node) {
    // Only the adapter is caught here; any other number must be a valid index into nodes().
    if (node < 0)
        return QStringLiteral("the adapter");
    return QStringLiteral("the node %1")
        .arg(QString::fromStdString(
            ShortAddressText(hierarchy.nodes()[static_cast<std::size_t>(node)].shortAddress)));
}

}  // namespace

// The drawing as one item of the scene: it paints what MapDrawing lays out.
class MapItem final : public QGraphicsItem {
  public:
    // Both arguments are kept as references. The item therefore paints the layout and the
    // selection as they are at that moment, and a change of selection needs no more than an
    // update().
    MapItem(const MapDrawing& drawing, const int& selected)
        : drawing_(drawing), selected_(selected) {
        setFlag(ItemUsesExtendedStyleOption, true);  // the exposed rectangle, for culling
    }
    QRectF boundingRect() const override { return drawing_.bounds(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
        drawing_.paint(*painter, option->exposedRect, selected_);
    }
    void changed() {
        prepareGeometryChange();
        update();
    }

  private:
    const MapDrawing& drawing_;
    const int& selected_;
};

// The drawing's view: a click on a node chooses it, a double click or Enter opens it, dragging
// elsewhere pans, the wheel zooms around the pointer, the arrow keys scroll; hovering over a node
// shows its details.
class MapView final : public QGraphicsView {
  public:
    // The view decides what was hit, and the window decides what it means: through these the view
    // reports actions and reads the selection, and it keeps no selection of its own.
    struct Handlers {
        std::function<void(int)> choose;
        std::function<void(int)> open;
        std::function<void(double)> zoom;
        std::function<QString(int)> toolTip;
        std::function<int()> selected;
    };

    MapView(QGraphicsScene* scene, const MapDrawing& drawing, const HierarchyModel& hierarchy,
            Handlers handlers, QWidget* parent)
        : QGraphicsView(scene, parent),
          drawing_(drawing),
          hierarchy_(hierarchy),
          handlers_(std::move(handlers)) {
        // The base class starts a pan on any left press it receives, so the press handler keeps
        // presses on a node from reaching it.
        setDragMode(ScrollHandDrag);
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // This also governs the scale() call that zoomBy makes from outside: the point under the
        // pointer stays where it is while the wheel zooms.
        setTransformationAnchor(AnchorUnderMouse);
        setFocusPolicy(Qt::StrongFocus);
        setBackgroundBrush(Qt::white);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            // The item is never moved from the scene's origin, so scene coordinates are the
            // drawing's own and can go straight to nodeAt.
            const int node = drawing_.nodeAt(mapToScene(event->position().toPoint()));
            if (node != MapDrawing::kNoNode) {
                setFocus(Qt::MouseFocusReason);
                handlers_.choose(node);
                event->accept();
                return;
            }
        }
        QGraphicsView::mousePressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            const int node = drawing_.nodeAt(mapToScene(event->position().toPoint()));
            if (node != MapDrawing::kNoNode) {
                // The first press of the double click has already chosen the node through
                // mousePressEvent; openNode chooses it again, so it does not depend on that.
                handlers_.open(node);
                event->accept();
                return;
            }
        }
        QGraphicsView::mouseDoubleClickEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override {
        // Only the sign of the vertical turn counts: a delta of 120 and one of 15 both zoom by one
        // step. A purely sideways turn has 0 here and goes to the base class, which scrolls.
        const int steps = event->angleDelta().y();
        if (steps == 0) {
            QGraphicsView::wheelEvent(event);
            return;
        }
        handlers_.zoom(steps > 0 ? kZoomStep : 1 / kZoomStep);
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // The adapter, -1, counts as selected, and openNode answers it with a status text. With
        // nothing selected, Enter is left to the base class.
        if (IsEnterKey(event) && handlers_.selected() != MapDrawing::kNoNode) {
            handlers_.open(handlers_.selected());
            event->accept();
            return;
        }
        QGraphicsView::keyPressEvent(event);
    }
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            // Tooltip events of a scroll area arrive at its viewport, so the position is already
            // in the coordinates mapToScene expects.
            const int node = drawing_.nodeAt(mapToScene(help->pos()));
            if (node == MapDrawing::kNoNode)
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), handlers_.toolTip(node), viewport());
            return true;
        }
        return QGraphicsView::viewportEvent(event);
    }

  public:
    const MapDrawing& drawing() const { return drawing_; }
    const HierarchyModel& hierarchy() const { return hierarchy_; }
    int selected() const { return handlers_.selected(); }

  private:
    const MapDrawing& drawing_;
    const HierarchyModel& hierarchy_;
    Handlers handlers_;
};

// A box of the drawing to assistive tools: named and described as the outline's item of the same
// node (the hierarchy's accessible texts), where it is drawn on the screen, selected with it.
class MapBoxInterface final : public QAccessibleInterface {
  public:
    // Keeps the node's number instead of a pointer to its box, because a relayout rebuilds the
    // list of boxes. Each query looks the box up again, and the QPointer turns null when the view
    // is destroyed.
    MapBoxInterface(MapView* view, int node) : view_(view), node_(node) {}

    int node() const { return node_; }
    // A node that has left the map makes its interface invalid without deleting it; text, rect and
    // state all check this before they use the box.
    bool isValid() const override {
        return view_ != nullptr && view_->drawing().boxOf(node_) != nullptr;
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return view_ != nullptr ? view_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        switch (t) {
            case QAccessible::Name:
                return view_->hierarchy().accessibleName(node_);
            case QAccessible::Description:
                return view_->hierarchy().accessibleDescription(node_);
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        // The box goes from scene to viewport coordinates, with zoom and scrolling applied, and
        // then to the screen, where assistive tools expect it.
        const QRect shown = view_->mapFromScene(view_->drawing().boxOf(node_)->rect).boundingRect();
        return {view_->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selected = view_->selected() == node_;
        // The boxes are no widgets and cannot take keyboard focus. While the view has it, the
        // selected box is reported as the focused one.
        state.focused = state.selected && view_->hasFocus();
        const QRect shown = view_->mapFromScene(view_->drawing().boxOf(node_)->rect).boundingRect();
        state.offscreen = !view_->viewport()->rect().intersects(shown);
        return state;
    }

  private:
    QPointer<MapView> view_;
    int node_;
};

// The drawing to assistive tools: a canvas whose children are its scroll bars and then its boxes,
// in the drawing's order.
class MapViewInterface final : public QAccessibleWidget {
  public:
    explicit MapViewInterface(MapView* view)
        : QAccessibleWidget(view, QAccessible::Canvas), view_(view) {}
    ~MapViewInterface() override {
        // The box interfaces have no QObject whose destruction would drop them from Qt's cache, so
        // they are removed here by their ids.
        for (const auto& [node, id] : boxes_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override {
        // The boxes are counted after the widget's own children; child and indexOfChild must use
        // the same offset.
        return QAccessibleWidget::childCount() + static_cast<int>(view_->drawing().boxes().size());
    }
    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const auto& boxes = view_->drawing().boxes();
        // With two widget children, index 2 is box 0, the adapter, and index 3 is box 1. An index
        // past the last box gives null.
        const auto at = static_cast<std::size_t>(index - widgets);
        return at < boxes.size() ? box(boxes[at].node) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // The place is searched by node number, since a relayout can give the same node another
        // place in the list.
        if (const auto* shown = dynamic_cast<const MapBoxInterface*>(child)) {
            const auto& boxes = view_->drawing().boxes();
            for (std::size_t k = 0; k < boxes.size(); ++k) {
                if (boxes[k].node == shown->node())
                    return QAccessibleWidget::childCount() + static_cast<int>(k);
            }
            return -1;
        }
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Boxes are tested only inside the viewport, so a point on a scroll bar falls through to
        // the base class even when a box lies scrolled away beneath it.
        const QPoint inView = view_->viewport()->mapFromGlobal(QPoint(x, y));
        if (view_->viewport()->rect().contains(inView)) {
            const int node = view_->drawing().nodeAt(view_->mapToScene(inView));
            if (node != MapDrawing::kNoNode)
                return box(node);
        }
        return QAccessibleWidget::childAt(x, y);
    }

    // The box's interface, made once and kept (with the cache's id) while the view lives.
    QAccessibleInterface* box(int node) const {
        // An entry stays after its node has gone. Its interface then reports itself invalid, and
        // serves again if a later layout has a box with that number.
        const auto found = boxes_.find(node);
        if (found != boxes_.end())
            return QAccessible::accessibleInterface(found->second);
        auto* made = new MapBoxInterface(view_, node);
        // Registering hands the interface to Qt's cache, which owns it from then on; only the id
        // is kept here.
        boxes_[node] = QAccessible::registerAccessibleInterface(made);
        return made;
    }

  private:
    MapView* view_;
    // Mutable because interfaces are made on demand inside const queries such as child and
    // childAt.
    mutable std::map<int, QAccessible::Id> boxes_;
};

QAccessibleInterface* MapViewFactory(const QString& className, QObject* object) {
    // MapView declares no Q_OBJECT, so its meta-object carries the name of its base,
    // QGraphicsView. The cast then picks out the MapView objects from other graphics views, and a
    // null result lets other factories answer.
    if (className == QLatin1String("QGraphicsView")) {
        if (auto* view = dynamic_cast<MapView*>(object))
            return new MapViewInterface(view);
    }
    return nullptr;
}

NetworkMapWindow::NetworkMapWindow(MainWindow& owner)
    : owner_(owner),
      session_(owner.session()),
      nodeSelection_(owner.nodeSelection()),
      selected_(MapDrawing::kNoNode) {
    // Before the window's name and the drawing's view are made: an interface is kept once asked
    // for, and setting a name asks for it.
    InstallViewAccessibility();
    // A function's static is initialised once per process, so opening the window again does not
    // install the factory a second time.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(MapViewFactory);
        return true;
    }();
    (void)factoryInstalled;
    setWindowTitle(QStringLiteral("Network Map"));
    setAccessibleName(QStringLiteral("Network Map"));
    // The drawing has to exist before BuildControls, which hands out references to it, and the
    // controls before the two connect steps and Relayout, which use the outline, the item and the
    // status label.
    drawing_ = std::make_unique<MapDrawing>(session_.hierarchy(), font());
    BuildControls();
    ConnectModel();
    ConnectSelection();
    Relayout();
    ShowCount();
    ShowSelected(ShownNode(nodeSelection_.node()));  // what was chosen before the window opened
    SetUpView(*this, outline_, QSize(1000, 600));
}

NetworkMapWindow::~NetworkMapWindow() = default;

QWidget* NetworkMapWindow::drawingView() const {
    return view_;
}

void NetworkMapWindow::BuildControls() {
    auto* layout = new QVBoxLayout(this);

    // The buttons, each with its shortcut on the window.
    auto* buttons = new QHBoxLayout;
    // One function serves both the button's click and an action that carries the shortcuts, so the
    // two cannot drift apart. The tooltip names the first key only, and the check for an empty
    // list guards front().
    auto addButton = [&](const QString& text, const QList<QKeySequence>& keys,
                         const QString& description, std::function<void()> act) {
        auto* button = new QPushButton(text, this);
        button->setAccessibleDescription(description);
        if (!keys.isEmpty()) {
            button->setToolTip(QStringLiteral("%1 (%2)").arg(
                description, keys.front().toString(QKeySequence::NativeText)));
        }
        connect(button, &QPushButton::clicked, this, act);
        buttons->addWidget(button);
        auto* action = new QAction(text, this);
        action->setShortcuts(keys);
        // The shortcut works whichever control in this window has the focus, the outline as well
        // as the drawing.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, act);
        addAction(action);
        return button;
    };
    // On layouts where plus is the shifted equals key, Ctrl+= zooms in without Shift.
    addButton(QStringLiteral("Zoom In"),
              {QKeySequence::ZoomIn, QKeySequence(QStringLiteral("Ctrl+="))},
              QStringLiteral("Zoom in"), [this] { zoomBy(kZoomStep); });
    addButton(QStringLiteral("Zoom Out"), {QKeySequence::ZoomOut}, QStringLiteral("Zoom out"),
              [this] { zoomBy(1 / kZoomStep); });
    addButton(QStringLiteral("Fit"), {QKeySequence(QStringLiteral("Ctrl+0"))},
              QStringLiteral("Show the whole map"), [this] { fit(); });
    addButton(QStringLiteral("Copy"), {QKeySequence::Copy}, QStringLiteral("Copy the picture"),
              [this] { copyMap(); });
    addButton(QStringLiteral("Save Map As…"), {QKeySequence(QStringLiteral("Ctrl+S"))},
              QStringLiteral("Save the picture as PNG or SVG"), [this] { saveMapAs(); });
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The outline beside the drawing.
    auto* split = new QSplitter(Qt::Horizontal, this);
    outline_ = new QTreeView(split);
    // The outline shows the session's own model, not a copy; the drawing is laid out from the same
    // one, so both number nodes alike.
    outline_->setModel(&session_.hierarchy());
    outline_->setAccessibleName(QStringLiteral("Network outline"));
    outline_->setAccessibleDescription(
        QStringLiteral("The adapter and its nodes as a tree; Enter opens the device editor"));
    outline_->setUniformRowHeights(true);
    outline_->setSelectionBehavior(QAbstractItemView::SelectRows);
    outline_->setSelectionMode(QAbstractItemView::SingleSelection);
    outline_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outline_->header()->setStretchLastSection(false);
    outline_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    outline_->expandAll();
    // Both objects are watched because a tree gets key events itself, while mouse and tooltip
    // events go to its viewport.
    outline_->installEventFilter(this);
    outline_->viewport()->installEventFilter(this);

    scene_ = new QGraphicsScene(this);
    // The item and the view keep references to this MapDrawing, and the item one to selected_.
    // Relayout therefore changes the drawing in place; putting a new object into drawing_ would
    // leave them pointing at a destroyed one.
    item_ = new MapItem(*drawing_, selected_);
    scene_->addItem(item_);
    view_ = new MapView(scene_, *drawing_, session_.hierarchy(),
                        MapView::Handlers{
                            .choose = [this](int node) { chooseNode(node); },
                            .open = [this](int node) { openNode(node); },
                            .zoom = [this](double factor) { zoomBy(factor); },
                            .toolTip = [this](int node) { return toolTipFor(node); },
                            .selected = [this] { return selected_; },
                        },
                        split);
    view_->setAccessibleName(QStringLiteral("Network map"));
    view_->setAccessibleDescription(QStringLiteral(
        "The network as a picture; the outline holds the same nodes for the keyboard"));
    split->addWidget(outline_);
    split->addWidget(view_);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    // These are the starting widths; the stretch factors above give the map the larger share when
    // the window grows.
    split->setSizes({400, 600});
    layout->addWidget(split, 1);

    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);  // file names as they are
    // Read as the text it shows (a name of its own would be read in its place).
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(status_);

    setTabOrder(outline_, view_);
}

void NetworkMapWindow::ConnectModel() {
    HierarchyModel& model = session_.hierarchy();
    auto relayout = [this] { Relayout(); };
    connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
        // The tree connected itself to the model earlier, in setModel, so it already knows the new
        // rows here. Without the expand, children of a node that had none before would stay folded
        // away.
        outline_->expand(parent);
        Relayout();
    });
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this] { modelChanging_ = true; });
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [this] {
        modelChanging_ = false;
        // The layout waits for rowsRemoved because until then the model still holds the rows that
        // are leaving.
        Relayout();
    });
    connect(&model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int, int, const QModelIndex& destination) {
                // The new parent may never have been expanded, and the moved node would vanish
                // from the outline under it.
                outline_->expand(destination);
                Relayout();
            });
    // A changed name, type or note can change the size of a box and so the places of others, which
    // is why a repaint alone is not enough.
    connect(&model, &QAbstractItemModel::dataChanged, this, relayout);
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { modelChanging_ = true; });
    // A message about rows (none yet) is over once the rows of a discovery are in, or gone.
    // The map has grown under a view that may have been opened before: the adapter is shown.
    connect(&session_, &AdapterSession::nodesReady, this, [this] {
        SetStatus(QString());
        ShowAdapter();
    });
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        modelChanging_ = false;
        // Clearing the message is enough here: Relayout ends in ShowCount, which then writes the
        // new count. A reset also loses the tree's expanded state, hence expandAll.
        message_.clear();
        outline_->expandAll();
        Relayout();
    });
}

void NetworkMapWindow::ConnectSelection() {
    // The outline and the drawing show the node selected here or elsewhere (by a list's row).
    connect(&nodeSelection_, &NodeSelection::changed, this,
            [this] { ShowSelected(ShownNode(nodeSelection_.node())); });
    // Choosing a node in the outline (mouse or keyboard) selects it; the outline's own moves
    // while rows leave do not.
    connect(outline_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // ShowSelected moves the current index itself with syncing_ set; without this
                // test, showing a selection would count as choosing it again.
                if (syncing_ || modelChanging_)
                    return;
                const int node = NodeOfIndex(current);
                if (node == MapDrawing::kNoNode) {
                    nodeSelection_.clear(this);
                    return;
                }
                chooseNode(node);
            });
}

void NetworkMapWindow::Relayout() {
    // The order matters: the item and the scene rectangle both read the bounds that this call
    // computes.
    drawing_->relayout();
    item_->changed();
    // Set by hand because a scene left to find its own rectangle only ever grows, and a smaller
    // map would keep the old scroll range.
    scene_->setSceneRect(drawing_->bounds());
    ShowCount();
}

// The status line: what the last action had to say, else how many nodes the map holds.
void NetworkMapWindow::ShowCount() {
    if (!message_.isEmpty())
        return;
    const int count = session_.hierarchy().nodeCount();
    status_->setText(count == 1 ? QStringLiteral("1 node") : QStringLiteral("%1 nodes").arg(count));
}

void NetworkMapWindow::SetStatus(const QString& text) {
    // The message is stored before ShowCount looks at it. A text makes ShowCount return at once,
    // while an empty one lets it write the count, so SetStatus(QString()) means going back to the
    // count.
    message_ = text;
    status_->setText(text);
    ShowCount();
}

QString NetworkMapWindow::statusText() const {
    return status_->text();
}

void NetworkMapWindow::ShowSelected(int node) {
    // The earlier value is put back instead of false, so a call nested in another leaves the outer
    // one still guarded.
    const bool wasSyncing = syncing_;
    syncing_ = true;
    const QModelIndex at =
        node == MapDrawing::kNoNode ? QModelIndex() : session_.hierarchy().indexOfNode(node);
    if (at.isValid()) {
        outline_->selectionModel()->setCurrentIndex(
            at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        outline_->scrollTo(at);
    } else {
        // Clearing the selection leaves the current index where it was, and Enter in the outline
        // acts on the current index; so that is reset as well.
        outline_->selectionModel()->clearSelection();
        outline_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    syncing_ = wasSyncing;
    // Takes the number only if the model has an index for it, so a node the model does not know is
    // shown as nothing selected.
    selected_ = at.isValid() ? node : MapDrawing::kNoNode;
    // boxOf answers null for kNoNode, so without a selection the view stays where it is. Otherwise
    // it scrolls just enough to show the box with 24 pixels around it.
    if (const MapDrawing::Box* box = drawing_->boxOf(selected_))
        view_->ensureVisible(box->rect, 24, 24);
    item_->update();
    // The drawing's selected box, for assistive tools following the drawing.
    if (QAccessible::isActive() && drawing_->boxOf(selected_) != nullptr) {
        if (auto* face =
                dynamic_cast<MapViewInterface*>(QAccessible::queryAccessibleInterface(view_))) {
            // The event is built from the interface, because a box has no QObject to name as its
            // source.
            QAccessibleEvent selection(face->box(selected_), QAccessible::Selection);
            QAccessible::updateAccessibility(&selection);
            // The focus event is sent only while the drawing has the keyboard, so a screen reader
            // that follows the outline is not drawn away from it.
            if (view_->hasFocus()) {
                QAccessibleEvent focus(face->box(selected_), QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        }
    }
}

void NetworkMapWindow::chooseNode(int node) {
    // The old message goes first, so one that openNode sets afterwards stays.
    SetStatus(QString());
    nodeSelection_.selectNode(node, this);  // the lists choose its row, if it has one
}

void NetworkMapWindow::openNode(int node) {
    // Choosing comes first for two reasons: it clears the status line, which would wipe the
    // messages below, and row() answers for the selected node.
    chooseNode(node);
    if (node < 0) {
        SetStatus(QStringLiteral("The adapter has no row: its settings are in Configuration"));
        return;
    }
    if (!nodeSelection_.row()) {
        SetStatus(QStringLiteral("No list has a row for %1 yet: there is no device editor to open")
                      .arg(NodeName(session_.hierarchy(), node)));
        return;
    }
    // The editor is held back while a job runs; the node stays chosen, and the status line says
    // why nothing opened.
    if (owner_.jobRunning()) {
        SetStatus(QStringLiteral("The device editor opens when the running job has ended"));
        return;
    }
    // The main window does the opening: its handler for openRequested chooses the row in its list
    // and starts the editor from there.
    nodeSelection_.open(this);
}

// ---- Zoom --------------------------------------------------------------------------------------

double NetworkMapWindow::zoom() const {
    // The view is only ever scaled evenly in both directions, so the horizontal factor is the
    // zoom.
    return view_->transform().m11();
}

void NetworkMapWindow::zoomBy(double factor) {
    // scale() multiplies the present zoom, so the limited target is turned back into a ratio. At
    // 3.5, a step in wants 4.375, is held at 4.0 and scales by about 1.14; at the limit itself the
    // ratio is 1.
    const double wanted = std::clamp(zoom() * factor, kLeastZoom, kMostZoom);
    view_->scale(wanted / zoom(), wanted / zoom());
}

void NetworkMapWindow::fit() {
    // Everything in view, never larger than 100 % nor smaller than labels can be read at: a map
    // too large for that scrolls, from the adapter.
    view_->fitInView(drawing_->bounds(), Qt::KeepAspectRatio);
    // With a font 16 pixels high this is 11 / 16, about 0.69. The cap at 1.0 is for fonts under 11
    // pixels, which would otherwise ask for more than 100 %.
    const double least = std::min(1.0, kLeastReadableLine / QFontMetricsF(font()).height());
    if (zoom() > 1.0) {
        view_->setTransform(QTransform());
    } else if (zoom() < least) {
        view_->setTransform(QTransform::fromScale(least, least));
        // Returns after showing the adapter, since centring on the middle of a map that does not
        // fit could scroll the adapter out of view.
        ShowAdapter();
        return;
    }
    view_->centerOn(drawing_->bounds().center());
}

void NetworkMapWindow::ShowAdapter() {
    const MapDrawing::Box* adapter = drawing_->boxOf(-1);
    // A null box means nothing is laid out, and the view is left alone.
    if (adapter == nullptr)
        return;
    // Across, the adapter in the middle; down, as far as its box needs (the top of the map).
    const QRectF shown = view_->mapToScene(view_->viewport()->rect()).boundingRect();
    // The vertical centre is passed back unchanged, so this call moves the view sideways only;
    // ensureVisible then does the part up or down.
    view_->centerOn(adapter->rect.center().x(), shown.center().y());
    view_->ensureVisible(adapter->rect, 24, 24);
}

// ---- Tooltips ----------------------------------------------------------------------------------

QString NetworkMapWindow::toolTipFor(int node) const {
    const HierarchyModel& hierarchy = session_.hierarchy();
    if (node < 0)
        return QStringLiteral("Adapter\nType: coordinator");
    // A number past the list gives an empty text, for which QToolTip shows nothing.
    if (node >= static_cast<int>(hierarchy.nodes().size()))
        return {};
    const HierarchyModel::Node& shown = hierarchy.nodes()[static_cast<std::size_t>(node)];
    QStringList lines;
    lines << QStringLiteral("Short address: %1")
                 .arg(QString::fromStdString(ShortAddressText(shown.shortAddress)));
    lines << QStringLiteral("IEEE address: %1")
                 .arg(shown.ieeeText.isEmpty() ? QStringLiteral("not known") : shown.ieeeText);
    lines << QStringLiteral("Type: %1").arg(DeviceTypeWord(shown.deviceType));
    lines << QStringLiteral("Name: %1")
                 .arg(shown.name.isEmpty() ? QStringLiteral("none stored") : shown.name);
    lines << QStringLiteral("Settings: %1")
                 .arg(shown.settings.isEmpty() ? QStringLiteral("none stored") : shown.settings);
    // Milliseconds since the epoch, shown in local time; no value means that no frame from this
    // address is known.
    const auto last = session_.lastFrameFrom(shown.shortAddress);
    lines << QStringLiteral("Last frame: %1")
                 .arg(last ? QDateTime::fromMSecsSinceEpoch(*last).toString(
                                 QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                           : QStringLiteral("none since the port was opened"));
    if (shown.parentUnknown)
        lines << QStringLiteral("Parent unknown");
    // The same test that puts the note into the box; here both numbers are given, what the node
    // reported and how many are kept.
    if (shown.reportedChildren > kStoredChildren) {
        lines << QStringLiteral("More children than stored: %1 reported, %2 kept")
                     .arg(shown.reportedChildren)
                     .arg(kStoredChildren);
    }
    return PlainToolTip(lines.join(QLatin1Char('\n')));
}

bool NetworkMapWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == outline_->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int node = NodeOfIndex(outline_->indexAt(help->pos()));
        if (node == MapDrawing::kNoNode)
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), toolTipFor(node), outline_->viewport());
        // Handled even over empty space, so the tree does not show a tooltip of its own.
        return true;
    }
    if (watched == outline_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int node = NodeOfIndex(outline_->indexAt(mouse->position().toPoint()));
        // Taking the event keeps the tree from folding or unfolding the node on a double click.
        // Other buttons and empty space go on to the tree.
        if (mouse->button() == Qt::LeftButton && node != MapDrawing::kNoNode) {
            openNode(node);
            return true;
        }
    }
    if (watched == outline_ && event->type() == QEvent::KeyPress &&
        IsEnterKey(static_cast<QKeyEvent*>(event))) {
        const int node = NodeOfIndex(outline_->currentIndex());
        if (node != MapDrawing::kNoNode)
            openNode(node);
        // Enter is used up even when no node is current, so the tree never acts on it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The picture -------------------------------------------------------------------------------

QImage NetworkMapWindow::mapImage() const {
    const QRectF bounds = drawing_->bounds();
    // One pixel for each unit of the drawing, whatever the zoom of the view.
    QImage image(bounds.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-bounds.topLeft());
    // The null rectangle asks for the whole drawing, and kNoNode leaves out the selection's frame
    // and ring, so the picture does not depend on what is chosen.
    drawing_->paint(painter, QRectF(), MapDrawing::kNoNode);
    painter.end();
    return image;
}

QByteArray NetworkMapWindow::mapSvg() const {
    const QRectF bounds = drawing_->bounds();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // Size and view box are the same extent, so one unit of the file is one unit of the drawing.
    generator.setSize(bounds.size().toSize());
    generator.setViewBox(bounds);
    generator.setTitle(QStringLiteral("Network Map"));
    generator.setDescription(QStringLiteral("The adapter and its nodes as discovery found them"));
    QPainter painter(&generator);
    drawing_->paint(painter, QRectF(), MapDrawing::kNoNode);
    // The generator writes the document to the buffer when painting ends; reading the buffer
    // before that would give an incomplete file.
    painter.end();
    return buffer.data();
}

bool NetworkMapWindow::saveMap(const QString& path, QString* error) {
    // The suffix alone decides, in any case: "map.SVG" becomes an SVG, while any other name, or
    // one without a suffix, becomes a PNG.
    const bool svg =
        QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save leaves an earlier picture as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error != nullptr)
            *error = FileErrorText("write", path, file.errorString());
        return false;
    }
    bool written = false;
    if (svg) {
        const QByteArray bytes = mapSvg();
        // A short write counts as a failure, not just an error result.
        written = file.write(bytes) == bytes.size();
    } else {
        written = mapImage().save(&file, "PNG");
    }
    // commit() is reached only after a complete write, and it can fail too; both cases share the
    // cleanup below.
    if (!written || !file.commit()) {
        if (error != nullptr)
            *error = FileErrorText("write", path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

void NetworkMapWindow::saveMapAs() {
    Prompts* prompts = owner_.env().prompts;
    if (prompts == nullptr)
        return;
    const QString path = prompts->saveFileName(
        this, QStringLiteral("network-map.png"), QStringLiteral("png"),
        {QStringLiteral("PNG Images (*.png)"), QStringLiteral("SVG Images (*.svg)")});
    // An empty path means the dialog was cancelled; the status line keeps its text.
    if (path.isEmpty())
        return;
    QString error;
    if (!saveMap(path, &error)) {
        SetStatus(error);
        prompts->message(this, error);
        return;
    }
    SetStatus(QStringLiteral("The map is saved in %1").arg(QDir::toNativeSeparators(path)));
}

void NetworkMapWindow::copyMap() {
    auto* picture = new QMimeData;
    picture->setImageData(mapImage());
    // The same picture in two forms: the receiving program takes the image or the SVG, whichever
    // it can use.
    picture->setData(QStringLiteral("image/svg+xml"), mapSvg());
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(picture);
    SetStatus(QStringLiteral("The map is copied"));
}

}  // namespace pellicor
