/*
 * Shows the session's trend nodes in a list beside a plot, runs the polling controls, and writes
 * the samples to CSV or the plot to PNG. Changes in the model ask for new points through
 * ScheduleRefresh, which arms one clock timer; Refresh then settles the time range, decimates each
 * ticked node and hands the whole picture to the chart. The zoom methods and Refresh share
 * follow_, spanMs_, viewFrom_ and viewTo_. Chart line i stands for model row i, so the lines are
 * rebuilt when rows are inserted or the model is reset. Code that sets the pause button or the
 * poll box itself blocks their signals, or their handlers would run again.
 */
#include "app/TrendsWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/HistoryDialog.h"
#include "app/MainWindow.h"
#include "app/TrendChart.h"
#include "app/Views.h"
#include "link/Clock.h"
#include "nodes/FileErrors.h"
#include "session/AdapterSession.h"
#include "trends/TrendCsv.h"
#include "trends/TrendNodes.h"
#include "ui/Prompts.h"

namespace pellicor {

namespace {

// The lines get new points at most this often (20 times a second).
constexpr std::uint32_t kRefreshMs = 50;
// Following everything: at least this much time is shown, the newest sample at the right.
constexpr std::int64_t kLeastFollowSpanMs = 5'000;
// Zooming in stops at this width.
constexpr std::int64_t kLeastSpanMs = 100;

// The conversion gives local time, as on the chart's time axis, so a readout can be compared with
// the ticks.
QString TimeText(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Six significant digits with no trailing zeros: 1.0 reads "1" and 0.25 reads "0.25".
QString SecondsText(double seconds) {
    return QString::number(seconds, 'g', 6);
}

// The colour of what is wrong: a dark red that stays readable on the light backgrounds.
const QColor kErrorColour(0xb0, 0x00, 0x20);

// A label in the error colour, or back in the window's.
void ShowAsError(QLabel* label, bool error) {
    // Starts from the parent's palette and not the label's own, which may still hold the red of an
    // earlier call; that is how passing false brings the normal colour back.
    QPalette palette = label->parentWidget() ? label->parentWidget()->palette() : QPalette();
    if (error)
        palette.setColor(QPalette::WindowText, kErrorColour);
    label->setPalette(palette);
}

// The node list: a silent node's newest value ("no reply since …") in the error colour.
class NodeListDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    // The changes touch the option of this one cell, so the view's own palette and the other
    // columns keep their colours.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == trendcolumn::kNewest &&
            index.data(trendrole::kSilentSince).isValid()) {
            option->palette.setColor(QPalette::Text, kErrorColour);
            // In a selected row the text is drawn in HighlightedText on Highlight, so both change
            // together: red text on the usual selection colour could be hard to read.
            option->palette.setColor(QPalette::HighlightedText, Qt::white);
            option->palette.setColor(QPalette::Highlight, kErrorColour);
        }
    }
};

}  // namespace

// The delegated constructor has built the widgets by the time this body runs; AddHistory relies on
// that, as it uses buttons_ and savePlot_.
TrendsWindow::TrendsWindow(MainWindow& owner)
    : TrendsWindow(owner.session(), *owner.env().clock, owner.env().prompts, &owner) {
    if (owner.history() != nullptr)
        AddHistory(*owner.history());
}

// The click handler keeps a reference to the store, so the store must outlive this window.
void TrendsWindow::AddHistory(HistoryStore& store) {
    auto* history = new QPushButton(QStringLiteral("&History…"));
    history->setToolTip(QStringLiteral("The samples kept in the history file, for any range"));
    buttons_->addWidget(history);
    // Build ends its tab chain at savePlot_, so the new button is hooked on there and keyboard
    // order follows the order on screen.
    setTabOrder(savePlot_, history);
    connect(history, &QPushButton::clicked, this, [this, &store] {
        HistoryDialog dialog(session_, store, clock_, this);
        dialog.exec();
    });
}

// The order of the calls matters. Build makes the widgets the others use, and Connect comes after
// it so that setting first values runs no handlers. RebuildLines precedes Refresh, which draws no
// more rows than the chart has lines. prompts may be null: problems then go unreported, and the
// export and save commands do nothing.
TrendsWindow::TrendsWindow(AdapterSession& session, Clock& clock, Prompts* prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), clock_(clock), prompts_(prompts) {
    InstallViewAccessibility();
    Build();
    Connect();
    RebuildLines();
    FitColumns();
    ShowPollState();
    ShowNewest();
    Refresh();
    SetUpView(*this, nodes_, QSize(1000, 560));
}

// A pending callback holds this, so it has to be cancelled before the window goes away.
TrendsWindow::~TrendsWindow() {
    if (refreshTimer_)
        clock_.cancel(refreshTimerId_);
}

// Widgets are created without a parent and get one when they are put into a layout or the
// splitter; from then on Qt deletes them with the window.
void TrendsWindow::Build() {
    setWindowTitle(QStringLiteral("Trends"));

    auto* nodesLabel = new QLabel(QStringLiteral("&Nodes:"));
    nodes_ = new QTreeView;
    // Setting the model also creates the selection model that Connect listens to. A later setModel
    // would replace it and leave that connection behind on the old one.
    nodes_->setModel(&session_.trends());
    nodes_->setAccessibleName(QStringLiteral("Nodes"));  // a list has no label relation
    // The view does not take ownership of a delegate, so the delegate is made a child of the view.
    nodes_->setItemDelegate(new NodeListDelegate(nodes_));
    nodes_->setRootIsDecorated(false);
    nodes_->setUniformRowHeights(true);
    nodes_->setSelectionBehavior(QAbstractItemView::SelectRows);
    nodes_->setSelectionMode(QAbstractItemView::SingleSelection);
    nodes_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Sized to the contents when rows come or change, not with every sample: fitting the columns
    // lays out the text of every row.
    nodes_->header()->setSectionResizeMode(QHeaderView::Interactive);
    nodes_->setToolTip(QStringLiteral(
        "Tick a node to poll it and show its line; F2 edits its scale, offset and unit"));
    nodesLabel->setBuddy(nodes_);
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(nodesLabel);
    leftLayout->addWidget(nodes_);

    chart_ = new TrendChart;
    chart_->setMinimumSize(360, 260);  // leaves the node list room for every column at 1000 wide
    chart_->setFocusPolicy(Qt::StrongFocus);
    chart_->setAccessibleName(QStringLiteral("Plot"));
    chart_->setToolTip(
        QStringLiteral("Drag to zoom into a time range, or use the wheel; Space pauses"));
    // The plot with its own buttons under it, so the row of buttons under everything stays
    // narrow enough for a small screen.
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(chart_, 1);
    plotButtons_ = new QHBoxLayout;
    rightLayout->addLayout(plotButtons_);
    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->addWidget(left);
    splitter_->addWidget(right);
    // Extra width from a larger window goes to the plot; the list gets more through FitListWidth.
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({380, 620});
    splitter_->setChildrenCollapsible(false);
    // The signal comes from moving the handle, not from setSizes, so the adjustments in
    // FitListWidth don't count as the user's choice.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { splitByUser_ = true; });

    pollBox_ = new QCheckBox(QStringLiteral("Poll &every"));
    period_ = new QDoubleSpinBox;
    period_->setRange(0.1, 86400.0);
    period_->setDecimals(1);
    period_->setSingleStep(1.0);
    period_->setValue(1.0);
    period_->setSuffix(QStringLiteral(" s"));
    period_->setAccessibleName(QStringLiteral("Poll every (seconds)"));
    pollStatus_ = new QLabel;
    pollStatus_->setTextFormat(Qt::PlainText);  // port errors as the system gives them
    pollStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pollStatus_->setWordWrap(true);  // a long reason wraps: it never widens the window
    auto* pollRow = new QHBoxLayout;
    pollRow->addWidget(pollBox_);
    pollRow->addWidget(period_);
    pollRow->addSpacing(12);
    pollRow->addWidget(pollStatus_, 1);

    pause_ = new QPushButton(QStringLiteral("&Pause"));
    pause_->setCheckable(true);
    pause_->setToolTip(
        QStringLiteral("Stop following the newest values, or follow them again "
                       "(Space)"));
    auto* zoomIn = new QPushButton(QStringLiteral("Zoom &In"));
    zoomIn->setToolTip(QStringLiteral("Ctrl++"));
    auto* zoomOut = new QPushButton(QStringLiteral("Zoom &Out"));
    zoomOut->setToolTip(QStringLiteral("Ctrl+-"));
    auto* reset = new QPushButton(QStringLiteral("&Reset Zoom"));
    reset->setToolTip(QStringLiteral("Show every sample and follow the newest (Ctrl+0)"));
    zoomedOnly_ = new QCheckBox(QStringLiteral("&Zoomed range only"));
    // Off at first; Refresh sets it again after each redraw from zoomed().
    zoomedOnly_->setEnabled(false);
    auto* exportCsv = new QPushButton(QStringLiteral("E&xport CSV…"));
    auto* savePlot = new QPushButton(QStringLiteral("&Save Plot As…"));
    savePlot_ = savePlot;
    plotButtons_->addWidget(pause_);
    plotButtons_->addWidget(zoomIn);
    plotButtons_->addWidget(zoomOut);
    plotButtons_->addWidget(reset);
    plotButtons_->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons_ = buttons;
    buttons->addStretch(1);
    buttons->addWidget(zoomedOnly_);
    buttons->addWidget(exportCsv);
    buttons->addWidget(savePlot);

    pointer_ = new QLabel;
    pointer_->setTextFormat(Qt::PlainText);  // node names and units as they are stored
    pointer_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pointer_->setWordWrap(true);
    newest_ = new QLabel;
    newest_->setTextFormat(Qt::PlainText);
    newest_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    newest_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter_, 1);
    layout->addLayout(pollRow);
    layout->addWidget(newest_);
    layout->addWidget(pointer_);
    layout->addLayout(buttons);

    // Each call places its second widget right after its first, so the pairs have to form one
    // chain from front to back. The plot comes first although the list stands to its left.
    setTabOrder(chart_, nodes_);
    setTabOrder(nodes_, pollBox_);
    setTabOrder(pollBox_, period_);
    setTabOrder(period_, pause_);
    setTabOrder(pause_, zoomIn);
    setTabOrder(zoomIn, zoomOut);
    setTabOrder(zoomOut, reset);
    setTabOrder(reset, zoomedOnly_);
    setTabOrder(zoomedOnly_, exportCsv);
    setTabOrder(exportCsv, savePlot);

    connect(pause_, &QPushButton::toggled, this, [this](bool paused) { setFollowing(!paused); });
    connect(zoomIn, &QPushButton::clicked, this, &TrendsWindow::zoomIn);
    connect(zoomOut, &QPushButton::clicked, this, &TrendsWindow::zoomOut);
    connect(reset, &QPushButton::clicked, this, &TrendsWindow::resetZoom);
    connect(exportCsv, &QPushButton::clicked, this, &TrendsWindow::exportCsv);
    connect(savePlot, &QPushButton::clicked, this, &TrendsWindow::savePlot);

    AddAction(QKeySequence::ZoomIn, &TrendsWindow::zoomIn);
    // On keyboards where plus is a shifted equals sign, this lets the user zoom in without holding
    // Shift.
    AddAction(QKeySequence(QStringLiteral("Ctrl+=")), &TrendsWindow::zoomIn);
    AddAction(QKeySequence::ZoomOut, &TrendsWindow::zoomOut);
    AddAction(QKeySequence(QStringLiteral("Ctrl+0")), &TrendsWindow::resetZoom);
}

// The action sits in no menu, so it has to be added to the window itself for its shortcut to work;
// the window context makes it work whichever child has the focus.
void TrendsWindow::AddAction(const QKeySequence& keys, void (TrendsWindow::*slot)()) {
    auto* action = new QAction(this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
}

void TrendsWindow::Connect() {
    TrendNodes& trends = session_.trends();
    // addLine only appends, while a new row may come in anywhere, so the lines are made anew to
    // keep line and row numbers equal.
    connect(&trends, &QAbstractItemModel::rowsInserted, this, [this] {
        RebuildLines();
        FitColumns();
        ScheduleRefresh();
    });
    connect(&trends, &QAbstractItemModel::modelReset, this, [this] {
        // The set holds row numbers, which mean nothing once the model has been reset.
        silentRows_.clear();
        RebuildLines();
        FitColumns();
        ShowNewest();
        ScheduleRefresh();
    });
    connect(&trends, &TrendNodes::sampleAdded, this, [this](int row) {
        const TrendNode& node = session_.trends().node(row);
        if (node.ticked)
            ScheduleRefresh();
        // "no reply since …" is wider than a value: the columns are fitted when it comes or goes.
        if (node.samples.silentSince().has_value() != silentRows_.contains(row)) {
            // silentRows_ remembers which rows were last seen silent, so the costly fit runs on a
            // change and not with each sample. With row 2 in the set, its first reply removes it
            // and fits the columns; the next reply finds both sides false and does nothing.
            if (silentRows_.contains(row))
                silentRows_.remove(row);
            else
                silentRows_.insert(row);
            FitColumns();
        }
        if (row == SelectedRow())
            ShowNewest();
        if (session_.poller().running())
            ShowPollState();  // a polled node fell silent or answers again
    });
    connect(&trends, &TrendNodes::tickedChanged, this, [this](int row, bool ticked) {
        // The line is shown or hidden at once; its points follow with the scheduled refresh, since
        // an unticked node has none in the chart.
        chart_->setLineVisible(row, ticked);
        // Polling runs on the list of addresses handed over at its start, so a changed tick needs
        // a restart. Unticking the last node ends the polling inside RestartPolling.
        if (session_.poller().running())
            RestartPolling();
        ScheduleRefresh();
    });
    connect(&trends, &TrendNodes::nodeChanged, this, [this](int row) {
        chart_->setLineLabel(row, session_.trends().node(row).label());
        FitColumns();
        if (row == SelectedRow())
            ShowNewest();
        ScheduleRefresh();
    });
    connect(&trends, &TrendNodes::problem, this, [this](const QString& text) {
        if (prompts_ != nullptr)
            prompts_->message(this, text);
    });
    connect(nodes_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ShowNewest(); });

    const AdcPoller& poller = session_.poller();
    connect(&poller, &AdcPoller::stopped, this, &TrendsWindow::OnPollStopped);
    connect(&poller, &AdcPoller::stateChanged, this, &TrendsWindow::ShowPollState);
    connect(pollBox_, &QCheckBox::toggled, this, &TrendsWindow::OnPollToggled);
    connect(period_, &QDoubleSpinBox::valueChanged, this, [this] {
        if (session_.poller().running())
            RestartPolling();
    });

    connect(chart_, &TrendChart::zoomRequested, this, &TrendsWindow::showRange);
    connect(chart_, &TrendChart::pointerMoved, this, &TrendsWindow::ShowPointer);
    connect(chart_, &TrendChart::pointerLeft, this, [this] { pointer_->clear(); });
    connect(chart_, &TrendChart::plotResized, this, &TrendsWindow::ScheduleRefresh);
}

// ---- Lines and refreshes ------------------------------------------------------------------------

void TrendsWindow::FitColumns() {
    // This fit may also make a column narrower, so the minimum widths below are applied after it
    // each time.
    for (int column = 0; column < trendcolumn::kCount; ++column)
        nodes_->resizeColumnToContents(column);
    // The numbers that grow with every sample get room ahead, so their columns rarely cut them.
    const QFontMetrics metrics(nodes_->font());
    const int margin = 2 * nodes_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    // Raises a column to the width of a sample text and never narrows it, so a longer real value
    // keeps its room.
    const auto widen = [&](int column, const QString& widest) {
        const int width = metrics.horizontalAdvance(widest) + margin;
        if (nodes_->columnWidth(column) < width)
            nodes_->setColumnWidth(column, width);
    };
    widen(trendcolumn::kNewest, QStringLiteral("-88888.88 mm"));
    widen(trendcolumn::kSamples, QStringLiteral("8888888"));
    // Comes last because it adds up the column widths set above.
    FitListWidth();
}

void TrendsWindow::FitListWidth() {
    // Every column in view (the unit and the IEEE address last) where the window has room for
    // them all beside the plot's least width; in a smaller window the plot keeps its share (a
    // list still cut would gain nothing). The list never narrows here, and a split the user chose
    // stays.
    if (splitByUser_)
        return;
    // QTreeView declares sizeHintForColumn protected, while the base class has it public, so the
    // call goes through a base pointer.
    const QAbstractItemView* view = nodes_;
    const QHeaderView* header = nodes_->header();
    int need = 2 * nodes_->frameWidth();
    if (nodes_->verticalScrollBar()->isVisible())
        need += nodes_->verticalScrollBar()->width();
    for (int column = 0; column < trendcolumn::kCount; ++column) {
        // The header stretches the last column over the space left, so its present width says
        // nothing about its need; the larger of the contents' and the heading's hint is taken
        // instead.
        need += column + 1 < trendcolumn::kCount
                    ? nodes_->columnWidth(column)
                    : std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
    }
    const QList<int> sizes = splitter_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // The hint covers the chart's minimum width and the row of buttons under it, whichever is
    // wider.
    const int plotLeast = splitter_->widget(1)->minimumSizeHint().width();
    // With sizes 380 and 620 and a plot least of 360, a need of 450 gives 450 and 550. A need of
    // 700 exceeds the 640 available, and one of 300 already fits, so both leave the split alone.
    if (need <= sizes.value(0) || need > total - plotLeast)
        return;
    splitter_->setSizes({need, total - need});
}

// Unticked nodes get a line too, only hidden, so that line numbers match rows. The new lines have
// no points until the next Refresh, so callers schedule one.
void TrendsWindow::RebuildLines() {
    const TrendNodes& trends = session_.trends();
    chart_->removeAllLines();
    for (int row = 0; row < trends.count(); ++row) {
        chart_->addLine(trends.node(row).label());
        chart_->setLineVisible(row, trends.node(row).ticked);
    }
}

// Any number of requests share one timer. The flag is set even when a timer is already running, so
// its callback knows there is work.
void TrendsWindow::ScheduleRefresh() {
    refreshDue_ = true;
    if (refreshTimer_)
        return;
    std::uint32_t wait = 0;
    if (lastRefreshMs_) {
        // The difference is kept in 32 unsigned bits, so it stays right when a 32-bit count wraps:
        // from 4294967290 to 10 is 16 ms. A refresh 20 ms ago gives a wait of 30 ms, one 50 ms or
        // more ago a wait of 0.
        const std::uint32_t since = clock_.nowMs() - *lastRefreshMs_;
        wait = since >= kRefreshMs ? 0 : kRefreshMs - since;
    }
    refreshTimer_ = true;
    refreshTimerId_ = clock_.callAfter(wait, [this] {
        // Cleared before the refresh, so that a request made while it runs can arm the next timer.
        refreshTimer_ = false;
        // In a hidden window nothing is drawn and refreshDue_ stays set; showEvent picks it up.
        if (refreshDue_ && isVisible())
            Refresh();
    });
}

// Skips the rate limit and the visibility check. A timer already armed is left to run and then
// finds refreshDue_ false, unless something new was asked for.
void TrendsWindow::refreshNow() {
    Refresh();
}

void TrendsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The list's scroll bar counts as visible only once the window is shown, so the width worked
    // out earlier may lack it.
    FitListWidth();
    if (refreshDue_)
        ScheduleRefresh();
}

void TrendsWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitListWidth();  // a window made wider gives the list the room its columns want first
}

void TrendsWindow::Refresh() {
    // Cleared at the start, so a request that arrives during the redraw is kept for the next one.
    refreshDue_ = false;
    lastRefreshMs_ = clock_.nowMs();
    ++refreshes_;
    const TrendNodes& trends = session_.trends();

    std::int64_t from = viewFrom_;
    std::int64_t to = viewTo_;
    if (follow_) {
        const auto span = trends.timeSpan(true);
        // The right edge is the newest sample, or the present time while there is none.
        to = span ? span->second : clock_.wallMs();
        // With samples from 100000 to 103000 and no chosen span, from is 100000; as 3000 ms is
        // under the least 5000, it moves back to 98000. A chosen span of 2000 gives 101000 and is
        // not widened.
        from = spanMs_ ? to - *spanMs_ : (span ? span->first : to);
        if (!spanMs_ && to - from < kLeastFollowSpanMs)
            from = to - kLeastFollowSpanMs;
        // Kept so that pausing and zooming start from the range on the screen.
        viewFrom_ = from;
        viewTo_ = to;
    }

    const int columns = chart_->plotColumns();
    ChartValues values;
    QString unit;
    bool oneUnit = true;
    bool anyLine = false;
    // The lower of the two counts keeps both the model and the chart within bounds should they
    // differ.
    const int lines = std::min(trends.count(), chart_->lineCount());
    // These lists are members so that their memory is reused from one refresh to the next.
    lines_.resize(static_cast<std::size_t>(lines));
    breaks_.resize(static_cast<std::size_t>(lines));
    for (int row = 0; row < lines; ++row) {
        const TrendNode& node = trends.node(row);
        QList<QPointF>& points = lines_[static_cast<std::size_t>(row)];
        std::vector<qsizetype>& breaks = breaks_[static_cast<std::size_t>(row)];
        // The kept lists may still hold points from when the node was ticked, so they are emptied.
        // An unticked node also has no say in the value range or the unit.
        if (!node.ticked) {
            points.clear();
            breaks.clear();
            continue;
        }
        // The same values object goes through each call, so it ends up covering the ticked lines
        // together.
        ChartLine(node.samples, node.scale, from, to, columns, decimated_, points, breaks, values);
        // The first ticked line sets the unit and one that differs drops the title: mm, mm and V
        // leave the axis without one.
        if (!anyLine)
            unit = node.scale.unit;
        else if (unit != node.scale.unit)
            oneUnit = false;
        anyLine = true;
    }
    double low = values.low;
    double high = values.high;
    const bool whole = values.whole;
    // True when no value fell inside the range: low is still plus infinity and high minus
    // infinity. The axis then gets 0 to 1, as it can't be laid out on infinities.
    if (low > high) {
        low = 0;
        high = 1;
    }
    chart_->show(from, to, low, high, whole, lines_, breaks_);
    chart_->setValueTitle(oneUnit ? unit : QString());
    zoomedOnly_->setEnabled(zoomed());
}

// ---- Following and zooming ----------------------------------------------------------------------

void TrendsWindow::setFollowing(bool follow) {
    // Pausing leaves viewFrom_ and viewTo_ as the last refresh set them, so the picture stands
    // still. Following again keeps spanMs_, so a zoomed width now moves with the newest sample.
    follow_ = follow;
    {
        // setChecked would otherwise emit toggled, whose handler calls this method again.
        const QSignalBlocker blocker(pause_);
        pause_->setChecked(!follow);
    }
    ScheduleRefresh();
}

// Takes the two ends in either order and widens a range that is too narrow about its middle: 1000
// to 1040 has its middle at 1020 and becomes 970 to 1070. Following stops, or the next refresh
// would replace the range with the newest one.
void TrendsWindow::showRange(std::int64_t fromMs, std::int64_t toMs) {
    if (toMs < fromMs)
        std::swap(fromMs, toMs);
    if (toMs - fromMs < kLeastSpanMs) {
        const std::int64_t middle = fromMs + (toMs - fromMs) / 2;
        fromMs = middle - kLeastSpanMs / 2;
        toMs = fromMs + kLeastSpanMs;
    }
    viewFrom_ = fromMs;
    viewTo_ = toMs;
    spanMs_ = toMs - fromMs;
    setFollowing(false);
}

void TrendsWindow::zoomIn() {
    const std::int64_t width = std::max(viewTo_ - viewFrom_, kLeastSpanMs);
    const std::int64_t narrower = std::max(width / 2, kLeastSpanMs);
    // While following, only the span changes: the right edge stays at the newest sample, so there
    // is no middle to keep.
    if (follow_) {
        spanMs_ = narrower;
        ScheduleRefresh();
        return;
    }
    const std::int64_t middle = viewFrom_ + width / 2;
    // Paused at 0 to 1000, this gives 250 to 750. The end is the start plus the full width, not
    // the middle plus half, so an odd width such as 125 doesn't lose a millisecond.
    showRange(middle - narrower / 2, middle - narrower / 2 + narrower);
}

// The reverse of zoomIn: paused at 250 to 750 it goes back to 0 to 1000, about the same middle.
void TrendsWindow::zoomOut() {
    const std::int64_t width = std::max(viewTo_ - viewFrom_, kLeastSpanMs);
    const std::int64_t wider = width * 2;
    if (follow_) {
        spanMs_ = wider;
        ScheduleRefresh();
        return;
    }
    const std::int64_t middle = viewFrom_ + width / 2;
    showRange(middle - wider / 2, middle - wider / 2 + wider);
}

void TrendsWindow::resetZoom() {
    // Without a span, Refresh takes the range from the oldest sample to the newest.
    spanMs_.reset();
    setFollowing(true);
}

void TrendsWindow::keyPressEvent(QKeyEvent* event) {
    // Space where no control takes it (the plot): pause or follow.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        setFollowing(!follow_);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Polling ------------------------------------------------------------------------------------

void TrendsWindow::OnPollToggled(bool on) {
    if (on) {
        // Drops the reason of an earlier stop, so it can't show up again as the reason for a later
        // one.
        stopText_.clear();
        RestartPolling();
        return;
    }
    session_.stopPolling();
    // Cleared after the stop, since OnPollStopped may have set a reason during it; a stop by the
    // user reads just "Not polling".
    stopText_.clear();
    ShowPollState();
}

void TrendsWindow::RestartPolling() {
    const std::vector<ShortAddress> nodes = session_.trends().tickedNodes();
    if (nodes.empty()) {
        session_.stopPolling();
        {
            // Without the blocker, unticking the box would run OnPollToggled and stop the polling
            // a second time.
            const QSignalBlocker blocker(pollBox_);
            pollBox_->setChecked(false);
        }
        // Set after stopPolling, so that this hint is what remains if the stop left a text of its
        // own.
        stopText_ = QStringLiteral("Tick the nodes to poll");
        ShowPollState();
        return;
    }
    // Rounded, because a decimal such as 0.1 has no exact binary form and cutting off could lose a
    // millisecond. The box's largest value, 86400 s, is 86400000 ms and fits 32 bits.
    const auto periodMs = static_cast<std::uint32_t>(std::lround(period_->value() * 1000.0));
    session_.startPolling(nodes, periodMs);  // a closed port: OnPollStopped says so
    ShowPollState();
}

void TrendsWindow::OnPollStopped(PollStop reason) {
    {
        // The handler of the box clears stopText_, so letting it run would be at odds with the
        // reason shown below.
        const QSignalBlocker blocker(pollBox_);
        pollBox_->setChecked(false);
    }
    stopText_ = PollStopText(reason);
    ShowPollState();
}

void TrendsWindow::ShowPollState() {
    const AdcPoller& poller = session_.poller();
    // The text follows the poller and not the check box, so it is right even when a start has
    // failed.
    if (!poller.running()) {
        pollStatus_->setText(stopText_.isEmpty() ? QStringLiteral("Not polling") : stopText_);
        ShowAsError(pollStatus_, false);
        return;
    }
    const auto count = static_cast<int>(poller.nodes().size());
    const QString nodes =
        count == 1 ? QStringLiteral("1 node") : QStringLiteral("%1 nodes").arg(count);
    QString text = QStringLiteral("Polling %1 every %2 s")
                       .arg(nodes, SecondsText(poller.effectivePeriodMs() / 1000.0));
    // If 20 nodes at 1 s are stretched to 2 s, the text reads "Polling 20 nodes every 2 s (1 s is
    // too short for 20 nodes: 100 ms each)".
    if (poller.stretched()) {
        text += QStringLiteral(" (%1 s is too short for %2: 100 ms each)")
                    .arg(SecondsText(poller.periodMs() / 1000.0), nodes);
    }
    if (poller.paused())
        text += QStringLiteral("; waiting while a job runs");
    // The polled nodes that stopped answering, each with the time of its first unanswered request.
    const TrendNodes& trends = session_.trends();
    QStringList silent;
    for (const ShortAddress& address : poller.nodes()) {
        // The poller's addresses are looked up again, as rows are what the model is read by; one
        // not found there is left out.
        const int row = trends.find(address);
        if (row < 0)
            continue;
        if (const auto since = trends.node(row).samples.silentSince())
            silent << trends.node(row).label() + QLatin1Char(' ') + TrendNoReplyText(*since);
    }
    if (!silent.isEmpty())
        text += QStringLiteral("; ") + silent.join(QStringLiteral(", "));
    pollStatus_->setText(text);
    ShowAsError(pollStatus_, !silent.isEmpty());
}

QString TrendsWindow::pollStatus() const {
    return pollStatus_->text();
}

// ---- Readouts -----------------------------------------------------------------------------------

int TrendsWindow::SelectedRow() const {
    // Goes by the current row, which is also what the currentChanged connection reports; -1 stands
    // for none.
    const QModelIndex current = nodes_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TrendsWindow::ShowPointer(std::int64_t timeMs, double value) {
    QString text =
        QStringLiteral("Pointer: %1, %2").arg(TimeText(timeMs), QString::number(value, 'g', 7));
    const int row = SelectedRow();
    if (row >= 0 && row < session_.trends().count()) {
        const TrendNode& node = session_.trends().node(row);
        const SampleSeries& samples = node.samples;
        if (!samples.empty()) {
            // The bound is the place of the first sample not before the pointer, cut to the last
            // sample when the pointer is beyond it. With samples at 1000 and 2000, a pointer at
            // 1400 lands on 2000, and since 400 is less than 600 it steps back to 1000. At equal
            // distance the later sample stays.
            std::size_t nearest = std::min(samples.lowerBound(timeMs), samples.size() - 1);
            if (nearest > 0 &&
                timeMs - samples.timeAt(nearest - 1) < samples.timeAt(nearest) - timeMs) {
                --nearest;
            }
            const Sample s = samples.at(nearest);
            // The three texts go into one arg call, which fills the places in a single pass; in
            // chained calls a node name containing "%2" would itself be filled in.
            text += QStringLiteral("; nearest of %1: %2 at %3")
                        .arg(node.label(), TrendValueText(node.scaled(s.raw), node.scale.unit),
                             TimeText(s.timeMs));
        }
    }
    pointer_->setText(text);
}

void TrendsWindow::ShowNewest() {
    const int row = SelectedRow();
    if (row < 0 || row >= session_.trends().count()) {
        newest_->setText(QStringLiteral("Select a node to read its newest value"));
        ShowAsError(newest_, false);
        return;
    }
    const TrendNode& node = session_.trends().node(row);
    const auto silentSince = node.samples.silentSince();
    // Set before the branches below, so that the colour is right for each of them, including a
    // node that has never answered.
    ShowAsError(newest_, silentSince.has_value());
    if (node.samples.empty()) {
        newest_->setText(silentSince ? QStringLiteral("%1: %2, no value yet")
                                           .arg(node.label(), TrendNoReplyText(*silentSince))
                                     : QStringLiteral("%1: no value yet").arg(node.label()));
        return;
    }
    const Sample s = node.samples.back();
    QString value = TrendValueText(node.scaled(s.raw), node.scale.unit);
    // The raw number is added only where the scale changes it; otherwise it would say the same
    // thing twice.
    if (!node.scale.isIdentity())
        value += QStringLiteral(" (raw %1)").arg(s.raw);
    if (silentSince) {
        // Silent: said first, and the last value given as what it is, an old one.
        newest_->setText(
            QStringLiteral("%1: %2; last value %3 at %4")
                .arg(node.label(), TrendNoReplyText(*silentSince), value, TimeText(s.timeMs)));
        return;
    }
    newest_->setText(
        QStringLiteral("Newest of %1: %2 at %3").arg(node.label(), value, TimeText(s.timeMs)));
}

QString TrendsWindow::pointerReadout() const {
    return pointer_->text();
}

QString TrendsWindow::newestReadout() const {
    return newest_->text();
}

// ---- Files --------------------------------------------------------------------------------------

void TrendsWindow::exportCsv() {
    if (prompts_ == nullptr)
        return;
    // The quoted parts of the pattern are taken as they stand; unquoted, letters such as d and s
    // in the name would be replaced by parts of the date and time.
    const QString suggested =
        QDateTime::fromMSecsSinceEpoch(clock_.wallMs())
            .toString(QStringLiteral("'pellicor-trends-'yyyy-MM-dd'-'HHmmss'.csv'"));
    const QString path = prompts_->saveFileName(
        this, suggested, QStringLiteral("csv"),
        {QStringLiteral("CSV Files (*.csv)"), QStringLiteral("All Files (*)")});
    if (path.isEmpty())
        return;
    std::optional<TimeRange> range;
    // A disabled box keeps its tick, so after Reset Zoom the tick alone must not limit the export;
    // the window has to be zoomed as well.
    if (zoomedOnly_->isChecked() && zoomed())
        range = TimeRange{viewFrom_, viewTo_};
    QString error;
    if (!WriteTrendCsv(session_.trends(), path, range, &error))
        prompts_->message(this, error);
}

void TrendsWindow::savePlot() {
    if (prompts_ == nullptr)
        return;
    const QString suggested =
        QDateTime::fromMSecsSinceEpoch(clock_.wallMs())
            .toString(QStringLiteral("'pellicor-trends-'yyyy-MM-dd'-'HHmmss'.png'"));
    const QString path = prompts_->saveFileName(
        this, suggested, QStringLiteral("png"),
        {QStringLiteral("PNG Files (*.png)"), QStringLiteral("All Files (*)")});
    if (path.isEmpty())
        return;
    // The format is given outright, so the file is a PNG whatever extension the user types.
    QImageWriter writer(path, "png");
    // Saves the chart as last drawn, so while paused it is the paused picture and not the newest
    // samples.
    if (!writer.write(chart_->image()))
        prompts_->message(this, FileErrorText("write", path, writer.errorString()));
}

}  // namespace pellicor
