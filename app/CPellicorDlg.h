#pragma once
// The main window: one modal dialog (template 102) that owns all shared state (the serial port,
// LastFrame, the node table and address list, the two node lists with destination and edit
// source, the message log and the status line) and routes the controls' events to the handlers.
// The handlers of each subsystem are defined in that subsystem's folder.

#include <QIcon>
#include <QString>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "app/Environment.h"
#include "link/Frame.h"
#include "link/FrameReceiver.h"
#include "link/Job.h"
#include "link/SerialPort.h"
#include "network/NodeTable.h"
#include "protocol/Commands.h"
#include "ui/TemplateDialog.h"

class QTreeWidget;
class QPlainTextEdit;

namespace pellicor {

class JobPanel;
class MessageLog;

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
}  // namespace idc

// List view columns.
namespace column {
inline constexpr int kDeviceName = 0;
inline constexpr int kBaudRate = 1;
inline constexpr int kFlowControl = 2;
inline constexpr int kShortAddress = 3;
inline constexpr int kMacAddress = 4;
}  // namespace column

class CPellicorDlg : public TemplateDialog {
    Q_OBJECT
  public:
    explicit CPellicorDlg(const Environment& env, QWidget* parent = nullptr);
    ~CPellicorDlg() override;

    // ---- Main window shell (app/CPellicorDlg.cpp) ----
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

    // ---- Node table and discovery (network/) ----
    // Runs the discovery as a job on the open port; Open Port's last steps follow when it ends.
    void DiscoverNetwork();
    int StoreAddressList();

    // ---- Frame dispatch and message log (network/) ----
    void OnFrameReceived(const Frame& frame);
    void OnNodeAnnounce(const std::vector<std::uint8_t>& copy);
    // Adds the line to the log (see MessageLog for when the view shows it: at once, except
    // while the receiver hands over a turn of frames).
    void AppendLog(const QString& line);
    MessageLog& messageLog() { return *messageLog_; }

    // ---- Node list views (network/) ----
    void InitListColumns();
    int AddNodeRow(QTreeWidget* list, std::uint8_t deviceType, const ShortAddress& address,
                   const IeeeAddress& ieee);
    void OnNodesReady();
    void OnRouterListClick();
    void OnEndDeviceListClick();
    void OnRouterListActivate();
    void OnEndDeviceListActivate();

    // ---- Node settings store (nodes/) ----
    int LoadNodeRow(std::uint8_t deviceType, int row, const QString& ieeeText);

    // ---- Device information editor (nodes/) ----
    void OnEditWindowCall();

    // ---- Remote I/O (nodes/) ----
    void OnDigital();
    void OnADC();
    void OnEndDeviceCheck();
    void OnAddShortAddress();
    void OnRSSI();

    // ---- File transfer (nodes/) ----
    void OnBrowse();
    void OnSend();
    int SaveFileBlock(const std::vector<std::uint8_t>& copy);

    // ---- Jobs: discovery and the file send run on the event loop (link/Job.h) ----
    bool jobRunning() const;
    // "Cancel" (and Escape): stops the running job after the write in progress.
    void CancelJob();
    JobPanel* jobPanel() const { return jobPanel_; }
    // Enables or disables a control; controls that would write to the port, start another job or
    // close the port stay disabled while a job runs and take this state when it ends.
    void EnableItem(int id, bool enabled);

    // ---- State, reachable for the handlers of every subsystem and for tests ----
    QTreeWidget* routerList() const;
    QTreeWidget* endDeviceList() const;
    QTreeWidget* listForDeviceType(std::uint8_t deviceType) const;  // 2: End Device list
    // The list's selection mark: the row last selected, -1 when none.
    static int SelectionMark(QTreeWidget* list);

    const Environment& env() const { return env_; }
    SerialPort& port() { return port_; }
    LastFrame& lastFrame() { return lastFrame_; }
    NodeTable& nodeTable() { return nodeTable_; }
    AddressList& addressList() { return addressList_; }
    int destination() const { return destination_; }
    int editSource() const { return editSource_; }

  protected:
    void closeEvent(QCloseEvent* event) override;  // OnClose
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;  // PreTranslateMessage
    void contextMenuEvent(QContextMenuEvent* event) override;    // the About item

  private:
    void ConnectMessageMap();
    // Starts a job: the controls it holds back are disabled, its progress shows as it reports.
    void BeginJob(std::unique_ptr<Job> job);
    // It has ended: the panel hides, the controls come back.
    void EndJob();
    void ShowJobProgress(const JobProgress& progress);
    void OnDiscoveryEnded(JobEnd end);
    // The last steps of Open Port, once the discovery has ended: the receiver starts, the window
    // goes to the open state.
    void FinishOpenPort();
    void StartReceiver();
    void StopReceiver();
    void OnPortLost();
    void PostFrame(const Frame& frame);
    void HandlePostedFrames(std::uint64_t session);
    void ClosePortSteps();  // the Close Port half of OnOpenPort

    Environment env_;
    SerialPort port_;
    int portOpenFlag_ = 0;
    LastFrame lastFrame_;
    FrameReceiver receiver_{FrameReceiver::Form::Thread};
    NodeTable nodeTable_;
    AddressList addressList_;
    int destination_ = 0;
    int editSource_ = 0;
    // The state the adapter last heard for "Add short address" (the box is checked at start).
    bool addShortAddressSent_ = true;
    QIcon icon_;
    QString aboutItemText_;  // the About item of the window's menu ("&About Pellicor...")
    // Counts the receiver's start and stop: a queued frame of an earlier opening is dropped, and so
    // is a "nodes ready" of a discovery whose port has been closed since.
    std::uint64_t receiverSession_ = 0;

    // The running job, or the last one that ran (a job is replaced when the next one starts).
    std::unique_ptr<Job> job_;
    JobPanel* jobPanel_ = nullptr;
    bool holding_ = false;               // a job holds controls back
    std::map<int, bool> wantedEnabled_;  // what the held-back controls are to be afterwards
    bool closing_ = false;               // the window is ending: nothing starts after a job
    // Frames the receiver has handed over and the time each arrived (Clock::wallMs), in order;
    // one queued call handles them.
    struct PostedFrame {
        Frame frame;
        std::int64_t arrivedMs;
    };
    std::deque<PostedFrame> postedFrames_;
    bool postedFramesCall_ = false;
    std::unique_ptr<MessageLog> messageLog_;
};

}  // namespace pellicor
