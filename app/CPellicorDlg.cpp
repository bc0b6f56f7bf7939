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
#include <QTreeWidget>
#include <functional>
#include <string>
#include <utility>

#include "app/CAboutDlg.h"
#include "app/PortBoxes.h"
#include "app/WaitCursor.h"
#include "link/Clock.h"
#include "link/ReceiveThreadProc.h"
#include "network/MessageLog.h"
#include "res/Resources.h"

namespace pellicor {
namespace {

// How long the closing side pauses after closing the port: before it may be reopened, and
// before the program ends.
constexpr std::uint32_t kRefreshPauseMs = 50;
constexpr std::uint32_t kClosePauseMs = 467;

// The first eight node table entries are cleared before every discovery.
constexpr int kClearedEntries = 8;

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
}

CPellicorDlg::~CPellicorDlg() {
    qApp->removeEventFilter(this);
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

    item<QWidget>(idc::kAddShortAddress)->setEnabled(false);

    InitListColumns();

    portOpenFlag_ = 0;
    destination_ = 0;
    item<QCheckBox>(idc::kAddShortAddress)->setChecked(true);

    item<QWidget>(idc::kDigital)->setEnabled(false);
    item<QWidget>(idc::kAdc)->setEnabled(false);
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
    onClick(idc::kSend, &CPellicorDlg::OnSend);
    onClick(idc::kRefresh, &CPellicorDlg::OnRefresh);
    onClick(idc::kRssi, &CPellicorDlg::OnRSSI);
    onClick(idc::kDigital, &CPellicorDlg::OnDigital);
    onClick(idc::kEndDevice, &CPellicorDlg::OnEndDeviceCheck);
    onClick(idc::kOpenPort, &CPellicorDlg::OnOpenPort);
    connect(endDeviceList(), &QTreeWidget::itemActivated, this,
            [this] { OnEndDeviceListActivate(); });
    connect(routerList(), &QTreeWidget::itemActivated, this, [this] { OnRouterListActivate(); });
    onClick(idc::kEditWindowCall, &CPellicorDlg::OnEditWindowCall);
    onClick(idc::kAdc, &CPellicorDlg::OnADC);
    onClick(idc::kBrowse, &CPellicorDlg::OnBrowse);
    onClick(idc::kConfiguration, &CPellicorDlg::OnConfiguration);
    endDeviceList()->viewport()->installEventFilter(
        new ClickNotifier(this, [this] { OnEndDeviceListClick(); }));
    routerList()->viewport()->installEventFilter(
        new ClickNotifier(this, [this] { OnRouterListClick(); }));
    onClick(idc::kAddShortAddress, &CPellicorDlg::OnAddShortAddress);
}

void CPellicorDlg::OnOpenPort() {
    const WaitCursor wait;
    if (portOpenFlag_ == 1) {
        ClosePortSteps();
        return;
    }

    // The port name is the box's text: a listed name, a typed device path, or empty.
    const QString name = item<QComboBox>(idc::kComPort)->currentText().trimmed();
    if (!port_.OpenPort(name.toStdString())) {
        SetStatusText(QStringLiteral("Open port error!!"));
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

    DiscoverNetwork();

    if (!port_.isOpen()) {
        // The port went away during the discovery: the window stays closed, and the status line
        // keeps what the port reported.
        StopReceiver();
        return;
    }

    StartReceiver();
    portOpenFlag_ = 1;
    item<QPushButton>(idc::kOpenPort)->setText(QStringLiteral("Close Port"));
    item<QWidget>(idc::kConfiguration)->setEnabled(false);
    item<QWidget>(idc::kDigital)->setEnabled(true);
    item<QWidget>(idc::kAdc)->setEnabled(true);
    item<QWidget>(idc::kAddShortAddress)->setEnabled(true);
}

// The Close Port half of Open Port.
void CPellicorDlg::ClosePortSteps() {
    item<QPushButton>(idc::kOpenPort)->setText(QStringLiteral("Open Port"));
    OnRefresh();
    SetStatusText(QString());
    nodeTable_.nodeCount = 0;
    nodeTable_.fillIndex = 0;
    portOpenFlag_ = 0;
    item<QWidget>(idc::kConfiguration)->setEnabled(true);
    item<QWidget>(idc::kDigital)->setEnabled(false);
    item<QWidget>(idc::kAdc)->setEnabled(false);
    item<QWidget>(idc::kAddShortAddress)->setEnabled(false);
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
    // SerialPort has closed the port and reported why; the window goes to the closed state as
    // Close Port leaves it, and the status line keeps the report.
    if (portOpenFlag_ == 0) {
        StopReceiver();  // lost during Open Port: OnOpenPort sees the closed port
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

void CPellicorDlg::ShowAboutBox() {
    CAboutDlg about(this);
    about.exec();
}

void CPellicorDlg::SetStatusText(const QString& text) {
    item<QLabel>(idc::kStatus)->setText(text);
}

QString CPellicorDlg::StatusText() const {
    return item<QLabel>(idc::kStatus)->text();
}

void CPellicorDlg::reject() {
    // Escape (and the end of the dialog in general): the port is closed on the way out.
    StopReceiver();
    port_.ClosePort();
    TemplateDialog::reject();
}

// OnClose: the close box, Alt+F4 or the window manager's Close.
void CPellicorDlg::closeEvent(QCloseEvent* event) {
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
