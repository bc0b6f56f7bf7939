#pragma once
// The main window: one modal dialog (template 102), a view of the core's AdapterSession. The
// session owns the port, LastFrame, the node table and address list, the rows of the two node
// lists and the running job. The window is a shell: it builds the template, owns the session and
// does Open Port / Close Port, Refresh, Configuration, About, the views and the jobs' start and
// end, the status line and closing; the panels serve the rest of the template's controls (the
// node lists, remote I/O, file transfer, the message log), each on the session.

#include <QIcon>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/Environment.h"
#include "app/FileTransferPanel.h"
#include "app/LogPanel.h"
#include "app/MainWindowIds.h"
#include "app/NodeListsPanel.h"
#include "app/RemoteIoPanel.h"
#include "link/Frame.h"
#include "link/Job.h"
#include "link/SerialPort.h"
#include "network/NodeListModel.h"
#include "network/NodeTable.h"
#include "protocol/Commands.h"
#include "session/AdapterSession.h"
#include "ui/ControlHold.h"
#include "ui/MessageLog.h"
#include "ui/NodeSelection.h"
#include "ui/TemplateDialog.h"
#include "watch/HistoryRecorder.h"
#include "watch/HistoryStore.h"

class QTreeView;
class QPlainTextEdit;

namespace pellicor {

class JobPanel;

class MainWindow : public TemplateDialog {
    Q_OBJECT
  public:
    explicit MainWindow(const Environment& env, QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- Main window shell (app/MainWindow.cpp) ----
    bool OnInitDialog();
    void OnOpenPort();
    void OnRefresh();
    void OnConfiguration();
    void ShowAboutBox();
    // The status line, and its second line (empty: none).
    void SetStatusText(const QString& text, const QString& hint = {});
    // Puts the port into "COM Port:": selects it when listed, else (where paths can be typed)
    // as the box's text.
    void PreselectPort(const QString& port);
    QString StatusText() const;
    bool portOpen() const { return portOpen_; }
    // Escape and every other end of the modal run: the port is closed on the way out.
    void reject() override;

    // ---- Discovery ----
    // Runs the discovery as a job on the open port; Open Port's last steps follow when it ends.
    void DiscoverNetwork();

    // ---- The panels ----
    NodeListsPanel& nodeLists() { return *nodeLists_; }
    RemoteIoPanel& remoteIo() { return *remoteIo_; }
    FileTransferPanel& fileTransfer() { return *fileTransfer_; }
    LogPanel& logPanel() { return *logPanel_; }
    // The node selected in the lists and the views of the network. The lists set it when a row
    // becomes current; a node chosen in another view is chosen in the lists as a click on its row
    // (selected and scrolled into view; its list becomes the destination of Digital and ADC
    // while a port is open), and opening it opens the device editor on that row.
    NodeSelection& nodeSelection() { return selection_; }

    // ---- The views: windows of their own beside the main window (app/Views.cpp) ----
    // Shows the view that the button opens (made on first use, then kept with its place and
    // size while the program runs), raised and active.
    void ShowView(int buttonId);
    // The view's window, once it has been made; null before.
    QWidget* view(int buttonId) const;

    // ---- Jobs: the session's discovery and file send, shown by the window ----
    bool jobRunning() const;
    // "Cancel" (and Escape): stops the running job after the write in progress.
    void CancelJob();
    JobPanel* jobPanel() const { return jobPanel_; }
    // Enables or disables a control; controls that would write to the port, start another job or
    // close the port stay disabled while a job runs and take this state when it ends.
    void EnableItem(int id, bool enabled);

    // ---- The template's two node lists (served by the node lists panel) ----
    QTreeView* routerList() const;
    QTreeView* endDeviceList() const;

    const Environment& env() const { return env_; }
    AdapterSession& session() { return session_; }
    // The history the window keeps its samples in (history.sqlite beside Manager.ini); null
    // without a folder for Manager.ini.
    HistoryStore* history() { return history_.get(); }
    const SerialPort& port() const { return session_.port(); }

  protected:
    void closeEvent(QCloseEvent* event) override;  // OnClose
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;  // PreTranslateMessage
    void contextMenuEvent(QContextMenuEvent* event) override;    // the About item

  private:
    void OpenHistory();
    void ConnectMessageMap();
    void ConnectSession();
    void ConnectViews();
    // A session job has started: the controls every job holds back and the job's own inputs (the
    // controls it took its settings from) are disabled, its progress shows as it reports.
    void BeginJob(JobKind kind);
    // It has ended: the controls come back, the panel hides, the control that had the focus when
    // the job began has it again.
    void EndJob();
    void ShowJobProgress(const JobProgress& progress);
    void OnJobEnded(JobKind kind, JobEnd end);
    void OnDiscoveryEnded(JobEnd end);
    void OnSendEnded(JobEnd end);
    // The last steps of Open Port, once the discovery has ended: the receiver starts, the window
    // goes to the open state.
    void FinishOpenPort();
    void OnPortLost();
    void ClosePortSteps();  // the Close Port half of OnOpenPort

    Environment env_;
    AdapterSession session_;
    NodeSelection selection_;
    std::unique_ptr<HistoryStore> history_;
    std::unique_ptr<HistoryRecorder> historyRecorder_;
    bool portOpen_ = false;  // Open Port has ended with the port open
    QIcon icon_;
    QString aboutItemText_;  // the About item of the window's menu ("&About Pellicor...")

    JobPanel* jobPanel_ = nullptr;
    ControlHold jobHold_;   // the controls the running job holds back
    bool closing_ = false;  // the window is ending: nothing starts after a job
    std::unique_ptr<LogPanel> logPanel_;
    std::unique_ptr<NodeListsPanel> nodeLists_;
    std::unique_ptr<RemoteIoPanel> remoteIo_;
    std::unique_ptr<FileTransferPanel> fileTransfer_;
    std::map<int, QWidget*> views_;  // by button id; children of this window
};

}  // namespace pellicor
