#pragma once
// The main window: one modal dialog (template 102), a view of the core's AdapterSession. The
// session owns the port, LastFrame, the node table and address list, the rows of the two node
// lists and the running job; the window holds what is its own (which list is the destination,
// which row is edited, the log's view, the status line) and routes the controls' events to the
// handlers.

#include <QIcon>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/Environment.h"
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

// Control ids of template 102.
namespace idc {
inline constexpr int kStatus = 1000;
inline constexpr int kOpenPort = 1001;
inline constexpr int kComPort = 1005;
inline constexpr int kEndDeviceList = 1007;
inline constexpr int kUnusedEdit = 1008;
inline constexpr int kSend = 1009;
inline constexpr int kLog = 1010;
inline constexpr int kRouterList = 1011;
inline constexpr int kRefresh = 1012;
inline constexpr int kBroadcast = 1013;
inline constexpr int kRssi = 1014;
inline constexpr int kDigital = 1016;
inline constexpr int kEndDevice = 1017;
inline constexpr int kAdc = 1018;
inline constexpr int kBaud = 1019;
inline constexpr int kBaudRate = 1020;
inline constexpr int kFlowControl = 1022;
inline constexpr int kEditWindowCall = 1036;
inline constexpr int kBrowse = 1037;
inline constexpr int kFilePath = 1038;
inline constexpr int kFileSave = 1039;
inline constexpr int kConfiguration = 1040;
inline constexpr int kDataMode = 1051;
inline constexpr int kAddShortAddress = 1054;
inline constexpr int kStatusHint = 1060;  // the status line's second line
inline constexpr int kMap = 1061;         // the views of the network
inline constexpr int kTrends = 1062;
inline constexpr int kFrames = 1063;
}  // namespace idc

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
    bool portOpen() const { return portOpenFlag_ != 0; }
    // Escape and every other end of the modal run: the port is closed on the way out.
    void reject() override;

    // ---- Discovery ----
    // Runs the discovery as a job on the open port; Open Port's last steps follow when it ends.
    void DiscoverNetwork();

    // ---- Message log ----
    // The log's view (see MessageLog for when it shows a line: at once, except while the
    // receiver hands over a turn of frames).
    MessageLog& messageLog() { return *messageLog_; }

    // ---- Node list views ----
    void InitListColumns();
    // The rows of a discovery's nodes (the session adds them; the views show them).
    void OnNodesReady();
    void OnRouterListClick();
    void OnEndDeviceListClick();
    void OnRouterListActivate();
    void OnEndDeviceListActivate();
    QTreeView* listView(NodeList list) const;
    // The node selected in the lists and the views of the network. The lists set it when a row
    // becomes current; a node chosen in another view is chosen in the lists as a click on its row
    // (selected and scrolled into view; its list becomes the destination of Digital and ADC
    // while a port is open), and opening it opens the device editor on that row.
    NodeSelection& nodeSelection() { return selection_; }

    // ---- Device information editor ----
    void OnEditWindowCall();

    // ---- Remote I/O ----
    void OnDigital();
    void OnADC();
    void OnEndDeviceCheck();
    void OnAddShortAddress();

    // ---- File transfer ----
    void OnBrowse();
    void OnSend();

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

    // ---- State, reachable for the handlers of every subsystem and for tests ----
    QTreeView* routerList() const;
    QTreeView* endDeviceList() const;
    // The list's selection mark: the row last selected, -1 when none.
    static int SelectionMark(QTreeView* list);

    const Environment& env() const { return env_; }
    AdapterSession& session() { return session_; }
    // The history the window keeps its samples in (history.sqlite beside Manager.ini); null
    // without a folder for Manager.ini.
    HistoryStore* history() { return history_.get(); }
    const SerialPort& port() const { return session_.port(); }
    int destination() const { return destination_; }
    int editSource() const { return editSource_; }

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
    // The lists set the node selection and follow it (app/MainWindowListViews.cpp).
    void ConnectSelection();
    // Chooses the selected node's row as a click on it does; false when it has none.
    bool ChooseSelectedRow();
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
    bool followingSelection_ = false;  // a list is being moved to the selection: it sets nothing
    std::unique_ptr<HistoryStore> history_;
    std::unique_ptr<HistoryRecorder> historyRecorder_;
    int portOpenFlag_ = 0;
    int destination_ = 0;
    int editSource_ = 0;
    QIcon icon_;
    QString aboutItemText_;  // the About item of the window's menu ("&About Pellicor...")

    JobPanel* jobPanel_ = nullptr;
    ControlHold jobHold_;   // the controls the running job holds back
    bool closing_ = false;  // the window is ending: nothing starts after a job
    std::unique_ptr<MessageLog> messageLog_;
    std::map<int, QWidget*> views_;  // by button id; children of this window
    // Open over each turn of received frames: their log lines show together.
    std::optional<MessageLog::Batch> batch_;
};

}  // namespace pellicor
