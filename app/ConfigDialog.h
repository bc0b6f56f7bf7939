#pragma once
// The adapter configuration dialog "ZigBee Configurate" (template 130). It finds the host adapter
// on a port of its own - at the port and settings the user picked ("Testing Port") or by trying
// every listed port at every baud rate and data mode ("Scan") - shows the identity the adapter
// reports (IEEE address, device type, PAN ID, channel) and writes a new PAN ID, channel and serial
// settings to it ("Set All"). It shares no port and no state with the main window: the three go
// through the session's adapter configuration, each on a port of its own.

#include <QCoroTask>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Environment.h"
#include "link/Clock.h"
#include "protocol/LineSettings.h"
#include "ui/ControlHold.h"
#include "ui/TemplateDialog.h"
#include "ui/WaitCursor.h"

namespace pellicor {

class AdapterSession;
class JobPanel;
struct ScanResult;
enum class JobEnd;

// Control ids of template 130.
namespace cfgid {
inline constexpr int kOk = 1;
inline constexpr int kStatus = 1000;
inline constexpr int kTestingPort = 1001;
inline constexpr int kScan = 1018;
inline constexpr int kFlowControl = 1022;
inline constexpr int kBaudRate = 1031;
inline constexpr int kChannel = 1041;
inline constexpr int kPanId = 1046;
inline constexpr int kDeviceType = 1047;
inline constexpr int kComPort = 1048;
inline constexpr int kIeeeAddress = 1049;
inline constexpr int kSetAll = 1050;
inline constexpr int kDataMode = 1051;
}  // namespace cfgid

// The private message that fills the lists once the dialog runs (posted as a queued call).
inline constexpr int WM_CONFIG_FILL_LISTS = 0x800A;

inline constexpr std::size_t kReplyBufferSize = 125;
inline constexpr std::uint32_t kTestingPortPauseMs = 600;  // Testing Port holds the window

// The dialog's key rule: true when a key press may reach the controls. Only the keys whose
// Windows virtual-key code lies in 42..70 pass (digits, letters A to F, Insert, Delete and a few
// keys without characters); everything else - Enter, Esc, Tab, Backspace, Space, arrows, G to Z,
// the keypad digits, function keys - is swallowed. Presses held with Alt are not filtered.
bool ConfigKeyPasses(int qtKey, Qt::KeyboardModifiers modifiers);

class ConfigDialog : public TemplateDialog {
    Q_OBJECT
  public:
    // The session's adapter configuration does the dialog's Testing Port, Scan and Set All.
    ConfigDialog(const Environment& env, AdapterSession& session, QWidget* parent = nullptr);
    ~ConfigDialog() override;

    // Called once by the constructor: limits the PAN ID, empties the status line, disables
    // "Set All", stores baud index 5 and data-mode index 0, posts WM_CONFIG_FILL_LISTS.
    bool OnInitDialog();
    // WM_CONFIG_FILL_LISTS: the port list (as the provider gives it, nothing selected), the baud
    // rates ("9600" selected), the data modes ("8,N,1" selected) and the 16 channels (none).
    void OnFillLists();

    void OnTestingPort();
    // Starts the scan as a job: the dialog stays usable, shows how far it has got and offers
    // "Cancel" (Escape too) in place of "Scan".
    void OnScan();
    bool scanRunning() const;
    void CancelScan();
    JobPanel* jobPanel() const { return jobPanel_; }
    void OnSetAll();
    // Shows the reply buffer's identity: the fields, the channel and "Set All" enabled, or
    // "No device detected" with the fields emptied and "Set All" disabled.
    void ShowIdentity();
    // What a reading that found no identity shows: the error's text ("No device detected", the
    // port that went away) as the status, the fields emptied and "Set All" disabled.
    void ShowNoIdentity(const QString& status);

    // ---- State, for the owner's handlers and for tests ----
    int storedBaudIndex() const { return storedBaudIndex_; }
    int storedDataModeIndex() const { return storedDataModeIndex_; }
    bool deviceDetected() const { return deviceDetected_; }
    // True while a test's reader is within its second.
    bool readerRunning() const { return readerRunning_; }
    // True within the 600 ms after Testing Port.
    bool busy() const { return busyTimer_ != 0; }
    const std::array<std::uint8_t, kReplyBufferSize>& replyBuffer() const { return reply_; }
    QString statusText() const;

  public slots:
    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;  // PreTranslateMessage

  private:
    void ConnectMessageMap();
    // The reading of a Testing Port, to what it shows.
    QCoro::Task<> TestPort(std::string portName, LineSettings settings);
    // The scan, to what it shows.
    QCoro::Task<> RunScan(std::vector<std::string> portNames, bool flowControl);
    void OnScanEnded(const ScanResult& result);
    // What the dialog shows after a scan: what it found, or what it showed before the scan.
    void ShowScanEnd(const ScanResult& result);
    void EndBusyTime();
    void InstallKeyFilter(QObject* object);
    bool IsPortPathField(QObject* object) const;
    void SetStatus(const QString& text);
    QString ComPortText() const;
    bool HasComPortChoice() const;

    // The test's reader has started: "Testing Port" and "Scan" are held back while it listens,
    // and "Set All" is disabled.
    void HoldForReader();
    // Ends a running reader at once without showing anything (the dialog is closing).
    void StopReader();
    // The end of either: "Testing Port" and "Scan" are as they were before it started.
    void ReleaseReader();

    Environment env_;
    AdapterSession& session_;
    // The last Testing Port, from its request to what it showed.
    QCoro::Task<> testing_;
    std::array<std::uint8_t, kReplyBufferSize> reply_{};
    int storedBaudIndex_ = 5;
    int storedDataModeIndex_ = 0;
    bool deviceDetected_ = false;

    bool readerRunning_ = false;  // the reader of a Testing Port listens
    // "Testing Port" and "Scan", held back while the reader listens.
    ControlHold readerHold_;

    // What the dialog showed when a scan started: a scan that is cancelled, or that finds nothing
    // while one of its ports went away, leaves the dialog so.
    struct Shown {
        int port = -1;
        QString portText;
        int baud = -1;
        int mode = -1;
        int channel = -1;
        QString panId, deviceType, ieee, status;
        bool setAllEnabled = false;
        bool testingEnabled = true;
        bool detected = false;
        std::array<std::uint8_t, kReplyBufferSize> reply{};
    };
    Shown beforeScan_;
    JobPanel* jobPanel_ = nullptr;
    bool closing_ = false;
    // The inputs held back while the scan runs.
    ControlHold scanHold_;

    // The 600 ms after Testing Port in which the dialog shows the wait cursor and takes no new
    // test, scan or Set All, without blocking.
    std::optional<WaitCursor> busyCursor_;
    Clock::TimerId busyTimer_ = 0;
    QCoro::Task<> scan_;  // the running scan, or the last one
};

}  // namespace pellicor
