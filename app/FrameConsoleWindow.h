#pragma once
// "Frames": the frame console, a view of the session's recording (see Views.h for the window
// rules). A table of the most recent records (time, direction, command, node, length, summary,
// bytes) with filters by direction, command and node, a search over hex bytes or text, pause;
// "Save Capture As…" (every record of the capture, as pcapng), "Open Capture…" (a saved capture
// shown in the table in place of the live records until "Live Frames"), "Copy as Hex"; and a line
// for typed frames: a command code and payload in hex, shown as the whole frame before it goes
// out one byte per write, held back while a job runs. Refusals and results show on the console's
// message line; file errors in a message box through the Prompts.

#include <QString>
#include <QWidget>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace pellicor {

class AdapterSession;
class MainWindow;
class FrameConsoleModel;
class Prompts;

class FrameConsoleWindow final : public QWidget {
    Q_OBJECT
  public:
    explicit FrameConsoleWindow(MainWindow& owner);
    ~FrameConsoleWindow() override;

    // What the user does, also reachable for tests.
    void saveCaptureAs();
    void openCapture();
    void showLive();
    void copyAsHex();
    void findNext(bool forward = true);
    void sendTypedFrame();
    void setPaused(bool paused);

    QTableView* table() const { return table_; }
    QLineEdit* typedLine() const { return typed_; }
    QLabel* preview() const { return preview_; }
    QLabel* messageLine() const { return message_; }
    QComboBox* directionBox() const { return direction_; }
    QComboBox* commandBox() const { return command_; }
    QLineEdit* nodeBox() const { return node_; }
    QLineEdit* searchBox() const { return search_; }
    QPushButton* sendButton() const { return send_; }
    // The model the table shows: the session's live one, or an opened capture's.
    FrameConsoleModel* shownModel() const;

  private:
    void BuildMenus();
    void ApplyFilter();
    void UpdatePreview();
    void UpdateSendState(bool jobRunning);
    // The message line; `error`: in the error colour (the text says so in words).
    void ShowMessage(const QString& text, bool error = false);
    void Show(FrameConsoleModel* model);

    MainWindow& owner_;
    AdapterSession& session_;
    Prompts* prompts_;
    std::unique_ptr<FrameConsoleModel> fileModel_;  // an opened capture
    QString fileName_;

    QComboBox* direction_ = nullptr;
    QComboBox* command_ = nullptr;
    QLineEdit* node_ = nullptr;
    QLineEdit* search_ = nullptr;
    QCheckBox* pause_ = nullptr;
    QTableView* table_ = nullptr;
    QLineEdit* typed_ = nullptr;
    QPushButton* send_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* message_ = nullptr;
    QAction* liveAction_ = nullptr;
    QAction* closeAction_ = nullptr;  // File > Close: Ctrl+W and Escape
    bool follow_ = true;              // the table was at its end before rows came
};

}  // namespace pellicor
