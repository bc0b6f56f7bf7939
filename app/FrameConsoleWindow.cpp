/*
 * Builds the frame console and answers what the user does in it. One table shows either the
 * session's live model or a model read from a capture file, and Show() is the single place that
 * swaps them. The filter boxes, search and copy work on whichever model is shown, while pausing,
 * clearing and saving act on the session's own recording. Typed text is parsed once for the
 * preview and again when sent, and the session has the last word on whether it goes out. An opened
 * capture's model belongs to the window, so it has to stay alive until the table has been given
 * another.
 */
#include "app/FrameConsoleWindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "app/MainWindow.h"
#include "app/Views.h"
#include "capture/FrameConsoleModel.h"
#include "capture/FrameText.h"
#include "capture/Pcapng.h"
#include "capture/TypedFrame.h"
#include "ui/Prompts.h"

namespace pellicor {

namespace {

// The command codes of the command set, for the command filter.
constexpr std::uint8_t kCommands[] = {CMD_IDENTIFY,          CMD_NODE_INFO,    CMD_ADDRESS_LIST,
                                      CMD_NODE_TYPE,         CMD_NODE_DATA,    CMD_FILE_DATA,
                                      CMD_SET_SERIAL,        CMD_ADC,          CMD_FILE_SEND,
                                      CMD_ADD_SHORT_ADDRESS, CMD_DIGITAL,      CMD_SET_PAN_ID,
                                      CMD_SET_CHANNEL_MASK,  CMD_NODE_ANNOUNCE};

// The English locale is fixed, so counts look the same on every system: 12345 becomes "12,345".
QString Count(std::int64_t n) {
    return QLocale(QLocale::English).toString(static_cast<qlonglong>(n));
}

// Records that want attention stand out by a background; their summary says why in words.
class AttentionDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    // The base call comes first because it fills the option from the model's own roles and would
    // overwrite the colours set here. Only the ordinary text colour is changed, so a selected row
    // normally keeps its highlight colours.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(FrameConsoleModel::AttentionRole).toBool()) {
            option->backgroundBrush = QColor(255, 214, 153);  // amber, dark text stays readable
            option->palette.setColor(QPalette::Text, Qt::black);
        }
    }
};

}  // namespace

// The steps depend on each other: the controls are made first, then the menus, then the model is
// shown, and the signals are connected last. Filling the combo boxes therefore does not run
// ApplyFilter() on a half-built window.
FrameConsoleWindow::FrameConsoleWindow(MainWindow& owner)
    : QWidget(&owner, Qt::Window),
      owner_(owner),
      session_(owner.session()),
      prompts_(owner.env().prompts) {
    InstallViewAccessibility();
    setWindowTitle(QStringLiteral("Frames"));
    // With this attribute off, closing the window hides it and keeps the object, so the filters,
    // the typed frame and an opened capture are still there when it is shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);

    // Filters, search and pause.
    auto* filters = new QHBoxLayout;
    auto* directionLabel = new QLabel(QStringLiteral("D&irection:"), this);
    direction_ = new QComboBox(this);
    // ApplyFilter() goes by position: 0 is both directions, 1 to the adapter, 2 from the adapter.
    // Reordering these items changes what the filter does.
    direction_->addItem(QStringLiteral("Both directions"));
    direction_->addItem(DirectionText(RecordDirection::ToAdapter));
    direction_->addItem(DirectionText(RecordDirection::FromAdapter));
    directionLabel->setBuddy(direction_);
    auto* commandLabel = new QLabel(QStringLiteral("&Command:"), this);
    command_ = new QComboBox(this);
    command_->addItem(QStringLiteral("All commands"));
    // The code is stored as the item's data, so ApplyFilter() need not parse the label. The digits
    // are padded to two and upper-cased apart from the prefix: 0x4D is formatted as "4d", then
    // "4D", and shown after a lower-case "0x".
    for (const std::uint8_t code : kCommands) {
        command_->addItem(QStringLiteral("0x%1 %2").arg(
                              QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper(),
                              CommandName(code)),
                          code);
    }
    commandLabel->setBuddy(command_);
    // The boxes are as wide as their longest item where there is room, and may shrink to a few
    // characters (their lists still show every item whole), so the window fits a small screen.
    for (QComboBox* box : {direction_, command_}) {
        // The order matters. Under this policy the minimum size hint measures eight characters,
        // and that width is pinned as the minimum. Switching to AdjustToContents afterwards makes
        // the preferred width that of the longest item; measured after the switch, the minimum
        // would be that wide too.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
        box->setMinimumWidth(box->minimumSizeHint().width());
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    auto* nodeLabel = new QLabel(QStringLiteral("N&ode:"), this);
    node_ = new QLineEdit(this);
    node_->setPlaceholderText(QStringLiteral("short address"));
    // Accepts an unfinished address while it is being typed, from nothing up to four hex digits.
    // ApplyFilter() waits for the fourth digit.
    node_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,4}")), node_));
    node_->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("short address")) + 16);
    nodeLabel->setBuddy(node_);
    auto* searchLabel = new QLabel(QStringLiteral("&Search:"), this);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("hex bytes or text"));
    searchLabel->setBuddy(search_);
    auto* findButton = new QPushButton(QStringLiteral("Find &Next"), this);
    pause_ = new QCheckBox(QStringLiteral("&Pause"), this);
    for (QWidget* w : std::initializer_list<QWidget*>{directionLabel, direction_, commandLabel,
                                                      command_, nodeLabel, node_, searchLabel,
                                                      search_, findButton, pause_}) {
        filters->addWidget(w);
    }
    // The search line takes the spare width of the row.
    filters->setStretchFactor(search_, 1);
    layout->addLayout(filters);

    // The table.
    table_ = new QTableView(this);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setWordWrap(false);
    table_->setTabKeyNavigation(false);  // the arrows move in the table, Tab leaves it
    table_->setItemDelegate(new AttentionDelegate(table_));
    table_->verticalHeader()->hide();
    // Every row gets the same height from the font, so no row has to be measured from its contents
    // as frames arrive.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setAccessibleName(QStringLiteral("Frames"));
    layout->addWidget(table_, 1);

    // The typed frame, its preview and the message line.
    auto* typedRow = new QHBoxLayout;
    auto* typedLabel = new QLabel(QStringLiteral("F&rame (hex):"), this);
    typed_ = new QLineEdit(this);
    typed_->setPlaceholderText(QStringLiteral("command code and payload, for example 4D 79 6F"));
    typedLabel->setBuddy(typed_);
    send_ = new QPushButton(QStringLiteral("Sen&d"), this);
    typedRow->addWidget(typedLabel);
    typedRow->addWidget(typed_, 1);
    typedRow->addWidget(send_);
    layout->addLayout(typedRow);
    preview_ = new QLabel(this);
    preview_->setTextFormat(Qt::PlainText);  // it quotes what was typed
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(preview_);
    message_ = new QLabel(this);
    message_->setTextFormat(Qt::PlainText);  // a capture's comments and file names as they are
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(message_);

    // The menus must exist before Show(), which enables or disables liveAction_. Show() in turn
    // must come before the column widths, because the header ignores a width for a column it does
    // not have yet.
    BuildMenus();
    Show(&session_.frames());

    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Widths are counted in digits of the window's font, so they follow its size: with a digit 7
    // pixels wide, the time column is 98 pixels.
    table_->setColumnWidth(FrameConsoleModel::kTime, digit * 14);
    table_->setColumnWidth(
        FrameConsoleModel::kDirection,
        fontMetrics().horizontalAdvance(QStringLiteral("from the adapter")) + 12);
    table_->setColumnWidth(FrameConsoleModel::kCommand, digit * 22);
    table_->setColumnWidth(FrameConsoleModel::kNode, digit * 6);
    table_->setColumnWidth(FrameConsoleModel::kLength, digit * 7);
    table_->setColumnWidth(FrameConsoleModel::kSummary, digit * 46);

    connect(direction_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    connect(command_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    connect(node_, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { findNext(true); });
    connect(findButton, &QPushButton::clicked, this, [this] { findNext(true); });
    connect(pause_, &QCheckBox::toggled, this, [this](bool on) { setPaused(on); });
    connect(typed_, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
    connect(typed_, &QLineEdit::returnPressed, this, [this] { sendTypedFrame(); });
    connect(send_, &QPushButton::clicked, this, [this] { sendTypedFrame(); });
    // Held back from the start of a job to its end, as every other write.
    connect(&session_, &AdapterSession::jobStarted, this, [this] { UpdateSendState(true); });
    connect(&session_, &AdapterSession::jobEnded, this, [this] { UpdateSendState(false); });

    // No signal has fired yet, so both states are set by hand once. A job may already be running
    // when the console is created.
    UpdatePreview();
    UpdateSendState(session_.jobRunning());
    SetUpView(*this, table_, QSize(1200, 560), closeAction_);
}

// Defined here, where FrameConsoleModel is a complete type: the unique_ptr member cannot delete it
// from the header, which only declares it.
FrameConsoleWindow::~FrameConsoleWindow() = default;

void FrameConsoleWindow::BuildMenus() {
    auto* bar = new QMenuBar(this);
    // Needs the layout the constructor has already set. Placed in the layout, the bar stays above
    // the filters and takes no room from them.
    layout()->setMenuBar(bar);
    // Makes a menu entry and also registers it on the window, so its keys work wherever the focus
    // is in the console. A focused line edit still claims Copy for its own text first. The action
    // is returned for the two callers that keep it.
    auto add = [this](QMenu* menu, const QString& text, const QKeySequence& keys, auto fn) {
        QAction* action = menu->addAction(text);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, fn);
        addAction(action);
        return action;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("&Open Capture…"), QKeySequence::Open, [this] { openCapture(); });
    add(file, QStringLiteral("&Save Capture As…"), QKeySequence::Save, [this] { saveCaptureAs(); });
    liveAction_ = add(file, QStringLiteral("&Live Frames"), QKeySequence(QStringLiteral("Ctrl+L")),
                      [this] { showLive(); });
    file->addSeparator();
    // Clears the session's recording even while an opened capture is in the table.
    add(file, QStringLiteral("Cl&ear Capture"), QKeySequence(), [this] {
        session_.clearCapture();
        ShowMessage(QStringLiteral("The capture was cleared."));
    });
    file->addSeparator();
    // It gets no keys here; the constructor passes the action to SetUpView() at its end.
    closeAction_ = add(file, QStringLiteral("&Close"), QKeySequence(), [this] { close(); });
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    add(edit, QStringLiteral("&Copy as Hex"), QKeySequence::Copy, [this] { copyAsHex(); });
    // The old query is selected, so typing replaces it.
    add(edit, QStringLiteral("&Find…"), QKeySequence::Find, [this] {
        search_->setFocus();
        search_->selectAll();
    });
    add(edit, QStringLiteral("Find &Next"), QKeySequence::FindNext, [this] { findNext(true); });
    add(edit, QStringLiteral("Find &Previous"), QKeySequence::FindPrevious,
        [this] { findNext(false); });
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    // Goes through the check box, whose toggled signal calls setPaused(), so the box and the model
    // stay in step.
    add(view, QStringLiteral("&Pause"), QKeySequence(QStringLiteral("Ctrl+P")),
        [this](bool) { pause_->toggle(); });
}

// Null until the table has its first model, as on the first call of Show().
FrameConsoleModel* FrameConsoleWindow::shownModel() const {
    return qobject_cast<FrameConsoleModel*>(table_->model());
}

// Puts a model in the table. The previous model must still be alive during the call, and for a
// capture fileName_ must be set beforehand because the title is made from it. The old model is
// disconnected first, otherwise live frames arriving behind an opened capture would keep moving
// the table.
void FrameConsoleWindow::Show(FrameConsoleModel* model) {
    if (FrameConsoleModel* old = shownModel())
        disconnect(old, nullptr, this, nullptr);
    table_->setModel(model);
    // The table follows new rows while it is at its end.
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        // Read before the insertion, because new rows raise the maximum and the old end would no
        // longer look like one. A value of 40 with a maximum of 40 counts as the end, 39 does not,
        // so someone reading further up is left in place.
        const QScrollBar* bar = table_->verticalScrollBar();
        follow_ = bar->value() == bar->maximum();
    });
    connect(model, &FrameConsoleModel::rowsAppended, this, [this] {
        if (follow_)
            table_->scrollToBottom();
    });
    liveAction_->setEnabled(model != &session_.frames());
    setWindowTitle(model == &session_.frames()
                       ? QStringLiteral("Frames")
                       : QStringLiteral("Frames - %1").arg(QFileInfo(fileName_).fileName()));
    // The new model starts without the choices standing in the filter boxes, so they are applied
    // to it now. This also scrolls to the last row.
    ApplyFilter();
    // Pausing concerns the live model, so the box is greyed while a capture is shown.
    pause_->setEnabled(model == &session_.frames());
}

// Builds the filter anew from the three controls, setting a field only where a control narrows the
// choice. Every change ends with the table at its last row.
void FrameConsoleWindow::ApplyFilter() {
    FrameConsoleModel::Filter filter;
    if (direction_->currentIndex() == 1)
        filter.direction = RecordDirection::ToAdapter;
    else if (direction_->currentIndex() == 2)
        filter.direction = RecordDirection::FromAdapter;
    // Item 0 is "All commands" and carries no code, so it must not be read as one.
    if (command_->currentIndex() > 0)
        filter.command = static_cast<std::uint8_t>(command_->currentData().toUInt());
    // A partial address does not filter: "1A2" leaves the node unset, "1A2F" sets it.
    if (node_->text().size() == 4)
        filter.node = ShortAddressFromText(node_->text().toLatin1().toStdString());
    if (FrameConsoleModel* model = shownModel()) {
        model->setFilter(filter);
        table_->scrollToBottom();
    }
}

// Callable directly or from the check box. Called directly with the box unchecked and true,
// setChecked() re-enters this method, and the inner call pauses the model and shows the message.
// The outer call then finds the model already paused and returns, so the message is set once.
void FrameConsoleWindow::setPaused(bool paused) {
    if (pause_->isChecked() != paused)
        pause_->setChecked(paused);  // comes back here through toggled
    FrameConsoleModel& live = session_.frames();
    if (live.paused() == paused)
        return;
    live.setPaused(paused);
    ShowMessage(paused ? QStringLiteral("Paused: the table stays as it is; every record is still "
                                        "kept for the capture.")
                       : QStringLiteral("Going on."));
}

void FrameConsoleWindow::findNext(bool forward) {
    FrameConsoleModel* model = shownModel();
    const QString query = search_->text().trimmed();
    if (model == nullptr || query.isEmpty())
        return;
    const QModelIndex current = table_->currentIndex();
    // With no current row the search is given the position just outside the table: among 200 rows,
    // -1 going forward and 200 going back.
    const int from = current.isValid() ? current.row() : (forward ? -1 : model->rowCount());
    const int row = model->find(query, from, forward);
    if (row < 0) {
        ShowMessage(QStringLiteral("\"%1\" is not found in the records shown.").arg(query));
        return;
    }
    // Selecting the row also makes it the current one, so the next search goes on from here. When
    // nothing is found, the selection stays as it was.
    table_->selectRow(row);
    table_->scrollTo(model->index(row, 0));
    // Removes a "not found" left by an earlier search.
    ShowMessage({});
}

void FrameConsoleWindow::copyAsHex() {
    FrameConsoleModel* model = shownModel();
    if (model == nullptr)
        return;
    QList<int> rows;
    // selectedRows() gives one index per selected row, so a row is not counted once for each of
    // its columns.
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows << index.row();
    // With nothing selected, the clipboard keeps what it had.
    if (rows.isEmpty())
        return;
    QApplication::clipboard()->setText(model->hexOfRows(rows));
    ShowMessage(QStringLiteral("%1 copied as hex.")
                    .arg(rows.size() == 1 ? QStringLiteral("1 record")
                                          : QStringLiteral("%1 records").arg(Count(rows.size()))));
}

// Saves the session's recording, whichever model the table shows and whatever the filters hide.
void FrameConsoleWindow::saveCaptureAs() {
    // What is there when the dialog opens is what the file gets.
    const CaptureSpool::Snapshot snapshot = session_.captureSnapshot();
    if (prompts_ == nullptr)
        return;
    // The quoted parts of the format are copied as they stand; unquoted, some of their letters
    // would be read as date fields. The time has no colons, which Windows does not allow in file
    // names: 14:07:09 becomes 140709.
    const QString suggested =
        QDateTime::fromMSecsSinceEpoch(session_.clock().wallMs())
            .toString(QStringLiteral("'pellicor-capture-'yyyy-MM-dd'-'HHmmss'.pcapng'"));
    const QString path = prompts_->saveFileName(
        this, suggested, QStringLiteral("pcapng"),
        {QStringLiteral("pcapng Captures (*.pcapng)"), QStringLiteral("All Files (*)")});
    if (path.isEmpty())
        return;
    // An empty string means success, here as in ReadCapture().
    const QString error = session_.capture().saveTo(path, snapshot);
    if (!error.isEmpty()) {
        prompts_->message(this, QStringLiteral("Cannot save the capture to \"%1\": %2")
                                    .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    // The count comes from the snapshot, so it leaves out frames that arrived while the dialog was
    // open.
    ShowMessage(QStringLiteral("Saved %1 to %2.")
                    .arg(snapshot.records() == 1
                             ? QStringLiteral("1 record")
                             : QStringLiteral("%1 records").arg(Count(snapshot.records())),
                         QDir::toNativeSeparators(path)));
}

// Reads the file into a model of its own and touches the window only once that has succeeded.
// Cancelling, or a file that cannot be opened or read, leaves the table, title and current capture
// as they were.
void FrameConsoleWindow::openCapture() {
    if (prompts_ == nullptr)
        return;
    const QString path = prompts_->openFileName(
        this, QStringLiteral("pcapng"),
        {QStringLiteral("pcapng Captures (*.pcapng)"), QStringLiteral("All Files (*)")});
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        prompts_->message(this, QStringLiteral("Cannot open the capture \"%1\": %2")
                                    .arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    auto model = std::make_unique<FrameConsoleModel>(session_.clock());
    CaptureInfo info;
    const QString error = ReadCapture(
        file, [&](FrameRecord&& record) { model->append(record); }, &info);
    if (!error.isEmpty()) {
        prompts_->message(this, QStringLiteral("Cannot open the capture \"%1\": %2")
                                    .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    model->commit();
    // Set before Show(), which puts the name in the title.
    fileName_ = path;
    // Shown before it is moved into fileModel_: that move destroys the previous capture's model,
    // which the table would otherwise still be using.
    Show(model.get());
    fileModel_ = std::move(model);  // the one shown before (if any) goes now
    QString text =
        QStringLiteral("Showing %1: %2")
            .arg(QDir::toNativeSeparators(path),
                 info.records == 1 ? QStringLiteral("1 record")
                                   : QStringLiteral("%1 records").arg(Count(info.records)));
    // The message gives the file's full count, so it has to say when the table holds fewer. A
    // capture of exactly kCapRecords gets no such note; one record more does.
    if (static_cast<std::size_t>(info.records) > FrameConsoleModel::kCapRecords)
        text += QStringLiteral(", the most recent %1 in the table")
                    .arg(Count(FrameConsoleModel::kCapRecords));
    if (info.skipped > 0)
        text += QStringLiteral("; %1 packets of other kinds left out").arg(Count(info.skipped));
    text += QLatin1Char('.');
    // Each comment follows the closing full stop as a sentence of its own.
    for (const QString& comment : info.comments)
        text += QLatin1Char(' ') + comment;
    ShowMessage(text);
}

void FrameConsoleWindow::showLive() {
    if (shownModel() == &session_.frames())
        return;
    // The table moves to the live model before the capture's model is destroyed on the next line;
    // the other order would delete a model still in use.
    Show(&session_.frames());
    fileModel_.reset();
    fileName_.clear();
    ShowMessage(QStringLiteral("Showing the live frames."));
}

void FrameConsoleWindow::UpdatePreview() {
    const TypedFrame parsed = ParseTypedFrame(typed_->text());
    // An empty line is no mistake, so the parser's result is dropped and any error colour is taken
    // off.
    if (typed_->text().trimmed().isEmpty()) {
        preview_->setText(QString());
        ShowAsError(*preview_, false);
        return;
    }
    // A refusal shows here, once, as an error; Send does not repeat it on the message line.
    preview_->setText(parsed.error.isEmpty()
                          ? QStringLiteral("Goes out as: %1").arg(HexText(parsed.frame))
                          : parsed.error);
    ShowAsError(*preview_, !parsed.error.isEmpty());
}

// Disabling the button stops clicks only. Return in the frame line still reaches sendTypedFrame(),
// where the session's JobRunning answer covers that case.
void FrameConsoleWindow::UpdateSendState(bool running) {
    send_->setEnabled(!running);
    send_->setToolTip(running ? QStringLiteral("Held back while a job runs") : QString());
}

// Parses the line afresh rather than relying on the preview's text. The typed line is not cleared
// afterwards, so the same frame can be sent again with another Return.
void FrameConsoleWindow::sendTypedFrame() {
    const TypedFrame parsed = ParseTypedFrame(typed_->text());
    if (!parsed.error.isEmpty()) {
        // The preview says why already: it is said again to a screen reader, not printed twice.
        ShowMessage({});
        typed_->setFocus();
        QAccessibleEvent again(preview_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&again);
        return;
    }
    switch (session_.sendTypedFrame(parsed.frame)) {
        case TypedSend::Sent:
            ShowMessage(QStringLiteral("Sent %1.").arg(HexText(parsed.frame)));
            break;
        case TypedSend::JobRunning:
            ShowMessage(QStringLiteral("Held back: a job is running; send it when it has ended."),
                        true);
            break;
        case TypedSend::PortClosed:
            ShowMessage(QStringLiteral("Refused: the port is not open."), true);
            break;
        case TypedSend::WriteFailed:
            ShowMessage(QStringLiteral("writefile error"), true);
            break;
    }
}

// Replaces the previous message. Since error defaults to false, an ordinary or empty message also
// takes off the error colour left by the one before.
void FrameConsoleWindow::ShowMessage(const QString& text, bool error) {
    message_->setText(text);
    ShowAsError(*message_, error);
}

}  // namespace pellicor
