// The main window shell: start-up, the message map, the session's signals, Open Port / Close
// Port, Refresh, closing, the About item, the Enter rule, the status line and the jobs.

#include "app/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeView>
#include <iterator>
#include <string>
#include <utility>

#include "app/AboutBox.h"
#include "app/ConfigDialog.h"
#include "link/Clock.h"
#include "nodes/FileSendJob.h"
#include "ui/JobPanel.h"
#include "ui/PortBoxes.h"
#include "ui/Prompts.h"
#include "ui/Resources.h"
#include "ui/WaitCursor.h"

namespace pellicor {
namespace {

// How long closing pauses after closing the port, before the program ends.
constexpr std::uint32_t kClosePauseMs = 467;

// The controls that would write to the port, start another job or close the port: held back
// while any job runs. Each job also holds back the inputs it took its settings from.
constexpr int kHeldDuringJobs[] = {
    idc::kOpenPort, idc::kDigital, idc::kAdc,       idc::kSend,           idc::kConfiguration,
    idc::kRefresh,  idc::kRssi,    idc::kBroadcast, idc::kEditWindowCall, idc::kAddShortAddress};

// The inputs a job took its settings from when it started, held back while it runs: the
// discovery runs on the port opened with these settings, so they keep saying what the open port
// is; the send took its file and its node.
std::vector<int> JobInputs(JobKind kind) {
    switch (kind) {
        case JobKind::Discovery:
            return {idc::kComPort, idc::kBaudRate, idc::kDataMode, idc::kFlowControl};
        case JobKind::Send:
            return {idc::kFilePath, idc::kBrowse, idc::kEndDevice};
        case JobKind::None:
            break;
    }
    return {};
}

bool IsEnterKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// The samples and log lines go into history.sqlite beside Manager.ini (made when the first one
// comes), for the Trends window's "History…" and pellicor-cli history.
void MainWindow::OpenHistory() {
    if (env_.files.settingsDir.isEmpty())
        return;
    history_ = std::make_unique<HistoryStore>(*env_.clock);
    history_->openWhenWritten(env_.files.settingsDir + QStringLiteral("/history.sqlite"));
    historyRecorder_ = std::make_unique<HistoryRecorder>(session_, *history_);
    connect(history_.get(), &HistoryStore::writeFailed, this, [this](const QString& error) {
        if (env_.prompts != nullptr)
            env_.prompts->message(this, error);
    });
}

MainWindow::MainWindow(const Environment& env, QWidget* parent)
    : TemplateDialog(102, parent),
      env_(env),
      session_(*env_.ports, *env_.clock, env_.files),
      selection_(session_.hierarchy(), session_.routers(), session_.endDevices()) {
    icon_ = LoadIconResource(kIconApplication);
    setWindowIcon(icon_);
    logPanel_ = std::make_unique<LogPanel>(*this, session_, *env_.clock, env_.prompts);

    // Enter is swallowed for every control of this window (PreTranslateMessage): the filter
    // sits on the application, so it sees key presses before whichever child has the focus.
    qApp->installEventFilter(this);

    ConnectSession();
    OpenHistory();
    ConnectMessageMap();
    // The panels, each on the template's controls it serves.
    nodeLists_ = std::make_unique<NodeListsPanel>(*this, session_, selection_);
    remoteIo_ =
        std::make_unique<RemoteIoPanel>(*this, session_, *nodeLists_, jobHold_, env_.prompts);
    fileTransfer_ = std::make_unique<FileTransferPanel>(*this, session_, *nodeLists_, env_.prompts);
    ConnectViews();
    OnInitDialog();

    // Without a folder for Manager.ini or FileRecive.txt the user hears it once, when the window
    // has come up; every save that then cannot be made says so again.
    if (!env_.files.missing.isEmpty() && env_.prompts != nullptr) {
        QMetaObject::invokeMethod(
            this, [this] { env_.prompts->message(this, env_.files.missing); },
            Qt::QueuedConnection);
    }

    // A running job shows in the status area: its line over the status line, a progress bar and
    // "Cancel" beside it, aligned with the buttons of the column above. The status line and its
    // second line are hidden meanwhile.
    jobPanel_ = new JobPanel(*this, *env_.clock,
                             JobPanel::Layout{.line = QRect(9, 275, 208, 8),
                                              .bar = QRect(221, 276, 134, 8),
                                              .cancel = QRect(360, 274, 50, 14),
                                              .standsFor = {idc::kStatus, idc::kStatusHint}},
                             [this] { CancelJob(); });
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    closing_ = true;
    CancelJob();
    session_.releasePort();
    // The views go before what they show and follow (the session's models, the node selection).
    for (auto& [id, view] : views_) {
        delete view;
        view = nullptr;
    }
}

// What the session tells: status texts, messages (shown at once, so the session waits, as the
// line always has), jobs, lost ports and the log's lines.
void MainWindow::ConnectSession() {
    connect(&session_, &AdapterSession::status, this,
            [this](const QString& text, const QString& hint) { SetStatusText(text, hint); });
    connect(&session_, &AdapterSession::message, this, [this](const SessionError& error) {
        if (env_.prompts != nullptr)
            env_.prompts->message(this, error.text);
    });
    connect(&session_, &AdapterSession::jobStarted, this, [this](JobKind kind) { BeginJob(kind); });
    connect(&session_, &AdapterSession::jobProgress, this,
            [this](const JobProgress& progress) { ShowJobProgress(progress); });
    connect(&session_, &AdapterSession::jobEnded, this,
            [this](JobKind kind, JobEnd end) { OnJobEnded(kind, end); });
    connect(&session_, &AdapterSession::portLost, this, [this] { OnPortLost(); });
}

bool MainWindow::OnInitDialog() {
    // The About item goes into the window's context menu (see contextMenuEvent).
    aboutItemText_ = LoadStringResource(kStringAboutBox);

    // Big and small icon: the icon carries 16, 32 and 48 pixel images.
    setWindowIcon(icon_);

    auto* ports = item<QComboBox>(idc::kComPort);
    AllowTypedPortPath(ports);
    for (const std::string& name : session_.listPorts()) {
        ports->addItem(QString::fromStdString(name));
    }
    ports->setCurrentIndex(-1);
    // An adapter plugged in later shows up when the list is next opened.
    ReadPortsOnDropDown(ports, [this] { return session_.listPorts(); });

    FillBaudRateBox(item<QComboBox>(idc::kBaudRate));
    FillDataModeBox(item<QComboBox>(idc::kDataMode));

    EnableItem(idc::kAddShortAddress, false);

    portOpen_ = false;
    {
        auto* addShortAddress = item<QCheckBox>(idc::kAddShortAddress);
        const QSignalBlocker blocker(addShortAddress);
        addShortAddress->setChecked(true);
    }

    EnableItem(idc::kDigital, false);
    EnableItem(idc::kAdc, false);
    return true;
}

// The shell's part of the message map: Open Port, Refresh and Configuration (the panels connect
// the controls they serve). Private messages are queued calls (frames, see StartReceiver) made by
// their senders; closing is closeEvent, the About item contextMenuEvent.
void MainWindow::ConnectMessageMap() {
    auto onClick = [this](int id, void (MainWindow::*handler)()) {
        connect(item<QAbstractButton>(id), &QAbstractButton::clicked, this,
                [this, handler] { (this->*handler)(); });
    };
    onClick(idc::kRefresh, &MainWindow::OnRefresh);
    onClick(idc::kOpenPort, &MainWindow::OnOpenPort);
    onClick(idc::kConfiguration, &MainWindow::OnConfiguration);
}

void MainWindow::OnOpenPort() {
    if (jobRunning())
        return;  // the button is held back while a job runs
    const WaitCursor wait;
    if (portOpen_) {
        ClosePortSteps();
        return;
    }

    // The port name is the box's text: a listed name, a typed device path, or empty.
    const QString name = item<QComboBox>(idc::kComPort)->currentText().trimmed();
    if (session_.openPort(name.toStdString(), item<QComboBox>(idc::kBaudRate)->currentIndex(),
                          item<QComboBox>(idc::kDataMode)->currentIndex(),
                          item<QCheckBox>(idc::kFlowControl)->isChecked())) {
        return;  // not open (or closed again): the status line says why
    }

    // The rest follows when the discovery has ended (OnDiscoveryEnded).
    DiscoverNetwork();
}

// The discovery runs as the session's job on the open port; the window shows its progress and
// goes to the open state when it ends (OnDiscoveryEnded).
void MainWindow::DiscoverNetwork() {
    session_.startDiscovery();
}

void MainWindow::OnJobEnded(JobKind kind, JobEnd end) {
    if (kind == JobKind::Discovery)
        OnDiscoveryEnded(end);
    else if (kind == JobKind::Send)
        OnSendEnded(end);
}

void MainWindow::OnDiscoveryEnded(JobEnd end) {
    EndJob();
    if (closing_)
        return;  // the window is ending: it closes the port itself
    if (end == JobEnd::PortLost || !session_.isOpen()) {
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

void MainWindow::FinishOpenPort() {
    session_.startReceiver();
    portOpen_ = true;
    item<QPushButton>(idc::kOpenPort)->setText(QStringLiteral("Close Port"));
    EnableItem(idc::kConfiguration, false);
    EnableItem(idc::kDigital, true);
    EnableItem(idc::kAdc, true);
    EnableItem(idc::kAddShortAddress, true);
}

// The Close Port half of Open Port.
void MainWindow::ClosePortSteps() {
    item<QPushButton>(idc::kOpenPort)->setText(QStringLiteral("Open Port"));
    portOpen_ = false;
    session_.closePort();  // Refresh (the rows and the log go, the port closes, 50 ms), the table
    SetStatusText(QString());
    EnableItem(idc::kConfiguration, true);
    EnableItem(idc::kDigital, false);
    EnableItem(idc::kAdc, false);
    EnableItem(idc::kAddShortAddress, false);
}

// The adapter configuration dialog, run modally on ports of its own (the session's adapter
// configuration). Nothing passes between the two windows.
void MainWindow::OnConfiguration() {
    ConfigDialog dialog(env_, session_, this);
    dialog.exec();
}

void MainWindow::OnRefresh() {
    portOpen_ = false;
    session_.refresh();  // the rows and the log go, the port closes, then 50 ms
}

void MainWindow::OnPortLost() {
    // The port has been closed and reported why, and a job on it has ended with that one
    // report; the window goes to the closed state as Close Port leaves it, and the status line
    // keeps the report.
    if (!portOpen_)
        return;  // lost during Open Port: the discovery's end has seen to the window
    const QString report = StatusText();
    ClosePortSteps();
    SetStatusText(report);
}

void MainWindow::PreselectPort(const QString& port) {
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

bool MainWindow::jobRunning() const {
    return session_.jobRunning();
}

void MainWindow::CancelJob() {
    session_.cancelJob();
}

void MainWindow::BeginJob(JobKind kind) {
    // The control the user started the job from gets the focus back when it ends.
    jobPanel_->keepFocus();
    std::vector<int> held(std::begin(kHeldDuringJobs), std::end(kHeldDuringJobs));
    const std::vector<int> inputs = JobInputs(kind);
    held.insert(held.end(), inputs.begin(), inputs.end());
    std::vector<QWidget*> controls;
    for (const int id : held)
        controls.push_back(itemWidget(id));
    jobHold_.hold(controls);
}

void MainWindow::EndJob() {
    jobHold_.release();
    jobPanel_->hide();
    jobPanel_->restoreFocus();
}

void MainWindow::OnSendEnded(JobEnd end) {
    EndJob();
    if (end != JobEnd::Cancelled || closing_)
        return;
    SetStatusText(FileTransferPanel::CancelledText(session_.sendJob()));
}

void MainWindow::ShowJobProgress(const JobProgress& progress) {
    if (jobRunning())
        jobPanel_->show(progress);
}

void MainWindow::EnableItem(int id, bool enabled) {
    jobHold_.setEnabled(itemWidget(id), enabled);  // a held-back control takes it when the job ends
}

void MainWindow::ShowAboutBox() {
    AboutBox about(env_.files, this);
    about.exec();
}

void MainWindow::SetStatusText(const QString& text, const QString& hint) {
    item<QLabel>(idc::kStatus)->setText(text);
    item<QLabel>(idc::kStatusHint)->setText(hint);
}

QTreeView* MainWindow::routerList() const {
    return item<QTreeView>(idc::kRouterList);
}

QTreeView* MainWindow::endDeviceList() const {
    return item<QTreeView>(idc::kEndDeviceList);
}

QString MainWindow::StatusText() const {
    return item<QLabel>(idc::kStatus)->text();
}

void MainWindow::reject() {
    // Escape while a job runs cancels the job, not the window.
    if (jobRunning()) {
        CancelJob();
        return;
    }
    // Escape (and the end of the dialog in general): the port is closed on the way out.
    session_.releasePort();
    TemplateDialog::reject();
}

// OnClose: the close box, Alt+F4 or the window manager's Close. A running job is cancelled and
// nothing of it runs afterwards.
void MainWindow::closeEvent(QCloseEvent* event) {
    closing_ = true;
    CancelJob();
    if (session_.isOpen())
        session_.releasePort();
    env_.clock->sleepMs(kClosePauseMs);
    TemplateDialog::closeEvent(event);  // ends the modal run
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (IsEnterKey(event)) {
        event->accept();  // Enter never ends the window or presses a button
        return;
    }
    TemplateDialog::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (IsEnterKey(event) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // This window and its controls; pop-ups (an open drop-down list) and other windows keep
        // their Enter.
        if (widget == this || isAncestorOf(widget))
            return true;
    }
    return TemplateDialog::eventFilter(watched, event);
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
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
