// The main window shell: start-up, the message map, Open Port / Close Port, Refresh, closing,
// the About item, the Enter rule, the status line and the event-driven receiver.

#include "app/CPellicorDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "app/CAboutDlg.h"
#include "ui/PortBoxes.h"
#include "ui/WaitCursor.h"
#include "link/Clock.h"
#include "link/OpenErrorHint.h"
#include "link/ReceiveThreadProc.h"
#include "ui/MessageLog.h"
#include "ui/JobPanel.h"
#include "ui/Resources.h"

namespace pellicor {
namespace {

// How long the closing side pauses after closing the port: before it may be reopened, and
// before the program ends.
constexpr std::uint32_t kRefreshPauseMs = 50;
constexpr std::uint32_t kClosePauseMs = 467;

// The first eight node table entries are cleared before every discovery.
constexpr int kClearedEntries = 8;

// The controls that would write to the port, start another job or close the port: held back
// while a job runs.
constexpr int kHeldDuringJobs[] = {
    idc::kOpenPort, idc::kDigital, idc::kAdc,       idc::kSend,           idc::kConfiguration,
    idc::kRefresh,  idc::kRssi,    idc::kBroadcast, idc::kEditWindowCall, idc::kAddShortAddress};

bool HeldDuringJobs(int id) {
    return std::find(std::begin(kHeldDuringJobs), std::end(kHeldDuringJobs), id) !=
           std::end(kHeldDuringJobs);
}

// Received frames handled in one turn of the event loop at most; more wait for the next turn, so
// a flood leaves the window time to paint and answer.
constexpr std::size_t kFramesPerTurn = 4096;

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

bool IsEnterKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

CPellicorDlg::CPellicorDlg(const Environment& env, QWidget* parent)
    : TemplateDialog(102, parent), env_(env), port_(*env_.ports) {
    icon_ = LoadIconResource(kIconApplication);
    setWindowIcon(icon_);
    portOpenFlag_ = 0;
    destination_ = 0;

    port_.setStatusHandler(
        [this](const std::string& text) { SetStatusText(QString::fromStdString(text)); });
    port_.setLostHandler([this] { OnPortLost(); });
    messageLog_ =
        std::make_unique<MessageLog>(item<QPlainTextEdit>(idc::kLog), *env_.clock, env_.prompts);

    // Enter is swallowed for every control of this window (PreTranslateMessage): the filter
    // sits on the application, so it sees key presses before whichever child has the focus.
    qApp->installEventFilter(this);

    ConnectMessageMap();
    OnInitDialog();

    // A running job shows in the status area: its line over the status line, a progress bar and
    // "Cancel" beside it, aligned with the buttons of the column above. The status line and its
    // second line are hidden meanwhile.
    jobPanel_ = new JobPanel(*this,
                             JobPanel::Layout{.line = QRect(9, 275, 208, 8),
                                              .bar = QRect(221, 276, 134, 8),
                                              .cancel = QRect(360, 274, 50, 14),
                                              .standsFor = {idc::kStatus, idc::kStatusHint}},
                             [this] { CancelJob(); });
}

CPellicorDlg::~CPellicorDlg() {
    qApp->removeEventFilter(this);
    closing_ = true;
    CancelJob();
    StopReceiver();
    port_.ClosePort();
}

bool CPellicorDlg::OnInitDialog() {
    // The About item goes into the window's context menu (see contextMenuEvent).
    aboutItemText_ = LoadStringResource(kStringAboutBox);

    // Big and small icon: the icon carries 16, 32 and 48 pixel images.
    setWindowIcon(icon_);

    addressList_.count = 0;
    lastFrame_.clear();

    auto* ports = item<QComboBox>(idc::kComPort);
    AllowTypedPortPath(ports);
    for (const std::string& name : port_.ListComPorts()) {
        ports->addItem(QString::fromStdString(name));
    }
    ports->setCurrentIndex(-1);

    nodeTable_.nodeCount = 0;
    nodeTable_.fillIndex = 0;

    FillBaudRateBox(item<QComboBox>(idc::kBaudRate));
    FillDataModeBox(item<QComboBox>(idc::kDataMode));

    EnableItem(idc::kAddShortAddress, false);

    InitListColumns();

    portOpenFlag_ = 0;
    destination_ = 0;
    {
        auto* addShortAddress = item<QCheckBox>(idc::kAddShortAddress);
        const QSignalBlocker blocker(addShortAddress);
        addShortAddress->setChecked(true);
    }

    EnableItem(idc::kDigital, false);
    EnableItem(idc::kAdc, false);
    return true;
}

// The message map: every control's notification bound to its handler, in the documented order.
// Private messages are queued calls (frames, see StartReceiver) made by their senders; closing
// is closeEvent, the About item contextMenuEvent.
void CPellicorDlg::ConnectMessageMap() {
    auto onClick = [this](int id, void (CPellicorDlg::*handler)()) {
        connect(item<QAbstractButton>(id), &QAbstractButton::clicked, this,
                [this, handler] { (this->*handler)(); });
    };
    // A check box's handler runs on every change the user makes, by mouse, keyboard or an
    // assistive tool's "Toggle" action (which toggles without a click). Changes the program makes
    // itself are done with the box's signals blocked.
    auto onToggle = [this](int id, void (CPellicorDlg::*handler)()) {
        connect(item<QAbstractButton>(id), &QAbstractButton::toggled, this,
                [this, handler] { (this->*handler)(); });
    };
    onClick(idc::kSend, &CPellicorDlg::OnSend);
    onClick(idc::kRefresh, &CPellicorDlg::OnRefresh);
    onClick(idc::kRssi, &CPellicorDlg::OnRSSI);
    onClick(idc::kDigital, &CPellicorDlg::OnDigital);
    onToggle(idc::kEndDevice, &CPellicorDlg::OnEndDeviceCheck);
    onClick(idc::kOpenPort, &CPellicorDlg::OnOpenPort);
    // A row is activated by a double click on it, also on desktops that activate items with a
    // single click (a single click only selects and sets the destination); Enter is swallowed.
    connect(endDeviceList(), &QTreeWidget::itemDoubleClicked, this,
            [this] { OnEndDeviceListActivate(); });
    connect(routerList(), &QTreeWidget::itemDoubleClicked, this,
            [this] { OnRouterListActivate(); });
    onClick(idc::kEditWindowCall, &CPellicorDlg::OnEditWindowCall);
    onClick(idc::kAdc, &CPellicorDlg::OnADC);
    onClick(idc::kBrowse, &CPellicorDlg::OnBrowse);
    onClick(idc::kConfiguration, &CPellicorDlg::OnConfiguration);
    endDeviceList()->viewport()->installEventFilter(
        new ClickNotifier(this, [this] { OnEndDeviceListClick(); }));
    routerList()->viewport()->installEventFilter(
        new ClickNotifier(this, [this] { OnRouterListClick(); }));
    onToggle(idc::kAddShortAddress, &CPellicorDlg::OnAddShortAddress);
}

void CPellicorDlg::OnOpenPort() {
    if (jobRunning())
        return;  // the button is held back while a job runs
    const WaitCursor wait;
    if (portOpenFlag_ == 1) {
        ClosePortSteps();
        return;
    }

    // The port name is the box's text: a listed name, a typed device path, or empty.
    const QString name = item<QComboBox>(idc::kComPort)->currentText().trimmed();
    if (!port_.OpenPort(name.toStdString())) {
        SetStatusText(QStringLiteral("Open port error!!"), OpenErrorHint(port_.lastOpenError()));
        return;
    }
    if (!port_.ConfigurePort(item<QComboBox>(idc::kBaudRate)->currentIndex(),
                             item<QComboBox>(idc::kDataMode)->currentIndex(),
                             item<QCheckBox>(idc::kFlowControl)->isChecked())) {
        return;  // the port is closed again and the status line says why
    }

    for (int i = 0; i < kClearedEntries; ++i) {
        nodeTable_.entries[static_cast<std::size_t>(i)].deviceType = kTypeCleared;
        nodeTable_.entries[static_cast<std::size_t>(i)].childCount = 0;
    }

    // The rest follows when the discovery has ended (OnDiscoveryEnded).
    DiscoverNetwork();
}

void CPellicorDlg::OnDiscoveryEnded(JobEnd end) {
    EndJob();
    if (closing_)
        return;  // the window is ending: it closes the port itself
    if (end == JobEnd::PortLost || !port_.isOpen()) {
        // The port went away during the discovery: the window is left as Close Port leaves it,
        // and the status line keeps what the port reported.
        const QString report = StatusText();
        ClosePortSteps();
        SetStatusText(report);
        return;
    }
    // Completed, cancelled (the nodes found so far are listed) or ended by a failed first write:
    // the port stays open.
    FinishOpenPort();
}

void CPellicorDlg::FinishOpenPort() {
    StartReceiver();
    portOpenFlag_ = 1;
    item<QPushButton>(idc::kOpenPort)->setText(QStringLiteral("Close Port"));
    EnableItem(idc::kConfiguration, false);
    EnableItem(idc::kDigital, true);
    EnableItem(idc::kAdc, true);
    EnableItem(idc::kAddShortAddress, true);
}

// The Close Port half of Open Port.
void CPellicorDlg::ClosePortSteps() {
    item<QPushButton>(idc::kOpenPort)->setText(QStringLiteral("Open Port"));
    OnRefresh();
    SetStatusText(QString());
    nodeTable_.nodeCount = 0;
    nodeTable_.fillIndex = 0;
    portOpenFlag_ = 0;
    EnableItem(idc::kConfiguration, true);
    EnableItem(idc::kDigital, false);
    EnableItem(idc::kAdc, false);
    EnableItem(idc::kAddShortAddress, false);
}

void CPellicorDlg::OnRefresh() {
    nodeTable_.nodeCount = 0;
    StopReceiver();
    port_.ClosePort();
    portOpenFlag_ = 0;
    endDeviceList()->clear();
    routerList()->clear();
    messageLog_->clear();
    env_.clock->sleepMs(kRefreshPauseMs);
}

void CPellicorDlg::OnPortLost() {
    // SerialPort has closed the port and reported why. A job on it ends at once, with that one
    // report; the window goes to the closed state as Close Port leaves it, and the status line
    // keeps the report.
    if (jobRunning())
        job_->portLost();
    if (portOpenFlag_ == 0) {
        StopReceiver();  // lost during Open Port: the discovery's end has seen to the window
        return;
    }
    const QString report = StatusText();
    ClosePortSteps();
    SetStatusText(report);
}

void CPellicorDlg::StartReceiver() {
    receiver_.reset();
    port_.setArrivalHandler([this] {
        ReceiveThreadProc(port_, receiver_, [this](const Frame& frame) { PostFrame(frame); });
    });
    // Bytes that came in after the discovery's last read are already waiting: take them now,
    // the arrival notification only reports bytes that are new.
    ReceiveThreadProc(port_, receiver_, [this](const Frame& frame) { PostFrame(frame); });
}

void CPellicorDlg::StopReceiver() {
    port_.setArrivalHandler({});
    receiver_.reset();
    // Frames posted by this opening and not handled yet belong to a closed port: they are
    // dropped, so nothing reaches the emptied lists and log after Close Port.
    ++receiverSession_;
    postedFrames_.clear();
    postedFramesCall_ = false;
}

void CPellicorDlg::PostFrame(const Frame& frame) {
    // Every frame joins the queue whole, with its arrival time; one queued call handles the
    // queue from the event loop.
    postedFrames_.push_back({frame, env_.clock->wallMs()});
    if (postedFramesCall_)
        return;
    postedFramesCall_ = true;
    const std::uint64_t session = receiverSession_;
    QMetaObject::invokeMethod(
        this, [this, session] { HandlePostedFrames(session); }, Qt::QueuedConnection);
}

// One turn of received frames: each is taken from the front and handled once, in the order
// received; their log lines show together at the end of the turn. A frame's handler may run a
// nested event loop (a message box), which handles the frames behind it first.
void CPellicorDlg::HandlePostedFrames(std::uint64_t session) {
    if (session != receiverSession_)
        return;  // posted by an opening that has been closed
    postedFramesCall_ = false;
    {
        const MessageLog::Batch batch(*messageLog_);
        for (std::size_t n = 0;
             n < kFramesPerTurn && !postedFrames_.empty() && session == receiverSession_; ++n) {
            const PostedFrame posted = std::move(postedFrames_.front());
            postedFrames_.pop_front();
            messageLog_->setArrivalMs(posted.arrivedMs);
            OnFrameReceived(posted.frame);
        }
        messageLog_->setArrivalMs(std::nullopt);
    }
    if (!postedFrames_.empty() && !postedFramesCall_ && session == receiverSession_) {
        postedFramesCall_ = true;
        QMetaObject::invokeMethod(
            this, [this, session] { HandlePostedFrames(session); }, Qt::QueuedConnection);
    }
}

void CPellicorDlg::PreselectPort(const QString& port) {
    auto* ports = item<QComboBox>(idc::kComPort);
    const int listed = ports->findText(port);
    if (listed >= 0) {
        ports->setCurrentIndex(listed);
    } else if (ports->isEditable()) {
        ports->setCurrentIndex(-1);
        ports->setEditText(port);
    }
}

// ---- Jobs ------------------------------------------------------------------------------------

bool CPellicorDlg::jobRunning() const {
    return job_ && job_->running();
}

void CPellicorDlg::CancelJob() {
    if (jobRunning())
        job_->cancel();
}

void CPellicorDlg::BeginJob(std::unique_ptr<Job> job) {
    job_ = std::move(job);  // a job that has ended is replaced here, never while it runs
    holding_ = true;
    for (const int id : kHeldDuringJobs) {
        QWidget* widget = itemWidget(id);
        wantedEnabled_[id] = widget->isEnabled();
        widget->setEnabled(false);
    }
    job_->start();
}

void CPellicorDlg::EndJob() {
    jobPanel_->hide();
    holding_ = false;
    for (const int id : kHeldDuringJobs)
        itemWidget(id)->setEnabled(wantedEnabled_[id]);
}

void CPellicorDlg::ShowJobProgress(const JobProgress& progress) {
    if (jobRunning())
        jobPanel_->show(progress);
}

void CPellicorDlg::EnableItem(int id, bool enabled) {
    QWidget* widget = itemWidget(id);
    if (widget == nullptr)
        return;
    if (HeldDuringJobs(id))
        wantedEnabled_[id] = enabled;
    widget->setEnabled(enabled && !(holding_ && HeldDuringJobs(id)));
}

void CPellicorDlg::ShowAboutBox() {
    CAboutDlg about(env_.files, this);
    about.exec();
}

void CPellicorDlg::SetStatusText(const QString& text, const QString& hint) {
    item<QLabel>(idc::kStatus)->setText(text);
    item<QLabel>(idc::kStatusHint)->setText(hint);
}

QString CPellicorDlg::StatusText() const {
    return item<QLabel>(idc::kStatus)->text();
}

void CPellicorDlg::reject() {
    // Escape while a job runs cancels the job, not the window.
    if (jobRunning()) {
        CancelJob();
        return;
    }
    // Escape (and the end of the dialog in general): the port is closed on the way out.
    StopReceiver();
    port_.ClosePort();
    TemplateDialog::reject();
}

// OnClose: the close box, Alt+F4 or the window manager's Close. A running job is cancelled and
// nothing of it runs afterwards.
void CPellicorDlg::closeEvent(QCloseEvent* event) {
    closing_ = true;
    CancelJob();
    if (port_.isOpen()) {
        StopReceiver();
        port_.ClosePort();
    }
    env_.clock->sleepMs(kClosePauseMs);
    TemplateDialog::closeEvent(event);  // ends the modal run
}

void CPellicorDlg::keyPressEvent(QKeyEvent* event) {
    if (IsEnterKey(event)) {
        event->accept();  // Enter never ends the window or presses a button
        return;
    }
    TemplateDialog::keyPressEvent(event);
}

bool CPellicorDlg::eventFilter(QObject* watched, QEvent* event) {
    if (IsEnterKey(event) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // This window and its controls; pop-ups (an open drop-down list) and other windows keep
        // their Enter.
        if (widget == this || isAncestorOf(widget))
            return true;
    }
    return TemplateDialog::eventFilter(watched, event);
}

void CPellicorDlg::contextMenuEvent(QContextMenuEvent* event) {
    // Only the dialog's background (and its static texts) offers the menu.
    QWidget* child = childAt(event->pos());
    if (aboutItemText_.isEmpty() || (child != nullptr && qobject_cast<QLabel*>(child) == nullptr)) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    menu.addSeparator();
    QAction* about = menu.addAction(aboutItemText_);
    if (menu.exec(event->globalPos()) == about)
        ShowAboutBox();
    event->accept();
}

}  // namespace pellicor
