#pragma once
// The "Message receive" log (edit 1010) for a program that runs for days: the view of a LogBook,
// which holds the lines, their journal and what Save Log As writes.
//
// - The view holds the most recent lines only (capLines, 100,000 unless set); older lines leave
//   it from the top. It shows each line as the book gives it (LogText: controls made visible, so
//   each log line stays one line: a set-serial reply of "\r\n" shows "Baud:␍␊").
// - While the view is at its end it follows new lines; scrolled up, it stays on the lines shown
//   (also while lines leave the top), until the reader scrolls back to the end.
// - "Save Log As…" (the context menu, Ctrl+S) asks for a file through Prompts and has the book
//   write what it held when the dialog opened; a failure is reported with the file and the reason.
//
// When a line shows in the view: a line the book adds outside a Batch shows at once. Inside a
// Batch (the main window opens one over each turn of received frames) lines wait and show
// together, in one insertion, when the outermost Batch ends; flush() shows waiting lines at any
// time. The book has every line at once, in the order appended, whichever way it shows.

#include <QObject>
#include <QString>
#include <functional>

#include "log/LogBook.h"

class QAction;
class QMenu;
class QPlainTextEdit;

namespace pellicor {

class Clock;
class Prompts;

class MessageLog final : public QObject {
    Q_OBJECT
  public:
    static constexpr int kDefaultCapLines = 100'000;

    // What the book holds now, for saving (its owner writes the lines still pending first).
    using Snapshot = std::function<LogBook::Snapshot()>;

    // Shows book (another's, the session's, which outlives the view and alone adds, writes and
    // clears its lines) in the view and takes over the view's context menu and its Ctrl+S.
    // Without prompts there is no file to save to.
    MessageLog(QPlainTextEdit* view, const LogBook& book, Snapshot snapshot, Clock& clock,
               Prompts* prompts);
    ~MessageLog() override;
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // Shows the lines waiting for the end of a Batch now.
    void flush();

    // Lines appended while a Batch lives show when the outermost one ends.
    class Batch {
      public:
        explicit Batch(MessageLog& log) : log_(log) { ++log_.batchDepth_; }
        ~Batch() {
            if (--log_.batchDepth_ == 0)
                log_.flush();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        MessageLog& log_;
    };

    // "Save Log As…": asks for a file through Prompts and has the book write there what it held
    // when the dialog opened; a failure is reported in a message box with the file's name and
    // the reason.
    void saveAs();
    // Has the book write its lines to path, replacing the file atomically. False with the reason
    // when it fails.
    bool saveTo(const QString& path, QString* reason);

    // The view's context menu: the view's own (with "Copy" and "Select All") and "Save Log As…".
    QMenu* createContextMenu();

    int capLines() const { return capLines_; }
    void setCapLines(int lines);
    const LogBook& book() const { return book_; }
    // Whether the view follows new lines (it is at its end).
    bool following() const { return following_; }

  private:
    void take(const QString& text);  // a line the book has added
    void clearView();
    void showPending();

    QPlainTextEdit* view_;
    const LogBook& book_;
    Snapshot snapshot_;
    Clock& clock_;
    Prompts* prompts_;
    QAction* saveAction_;
    int capLines_ = kDefaultCapLines;
    int batchDepth_ = 0;

    QString pendingView_;  // lines waiting for the end of the batch, as the view takes them

    bool following_ = true;
    bool scrolling_ = false;  // the log moves the view itself: no reader's scroll
};

}  // namespace pellicor
