#pragma once
// The "Message receive" log (edit 1010) for a program that runs for days.
//
// - The view holds the most recent lines only (capLines, 100,000 unless set); older lines leave
//   it from the top.
// - Every line also goes, with the local date and time it arrived (to the millisecond), to the
//   journal of the current opening of the port: a temporary file, created with the first line and
//   removed by clear() (Close Port, Refresh) and when the log is destroyed (the program ends).
//   The journal is what "Save Log As…" copies: one line per log line, its arrival time, a tab,
//   its text ("2024-05-01 12:00:00.005\t796f P0_0 ADC value:01ff").
// - Line breaks and other control characters inside a line's text show as their Unicode control
//   pictures (U+2400 + code), in the view as in the journal, so each log line stays one line:
//   a set-serial reply of "\r\n" shows "Baud:␍␊".
// - While the view is at its end it follows new lines; scrolled up, it stays on the lines shown
//   (also while lines leave the top), until the reader scrolls back to the end.
//
// When a line shows in the view: append() outside a Batch shows the line at once. Inside a Batch
// (the main window opens one over each turn of received frames) lines wait and show together,
// in one insertion, when the outermost Batch ends; flush() shows waiting lines at any time. The
// journal gets every line in the order appended, whichever way it shows.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QPlainTextEdit;
class QTemporaryFile;

namespace pellicor {

class Clock;
class Prompts;

class MessageLog final : public QObject {
    Q_OBJECT
  public:
    static constexpr int kDefaultCapLines = 100'000;

    // Takes over the view's context menu and its Ctrl+S. Without prompts there is no file to
    // save to.
    MessageLog(QPlainTextEdit* view, Clock& clock, Prompts* prompts);
    ~MessageLog() override;
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // One log line as the dispatch builds it: "\r\n" and the line's text.
    void append(const QString& line);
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

    // The arrival time (Clock::wallMs) of the lines appended from now on; nullopt: the time of
    // each append.
    void setArrivalMs(std::optional<std::int64_t> wallMs) { arrivalMs_ = wallMs; }

    // Close Port and Refresh: empties the view and removes the journal; the next line starts a
    // new one.
    void clear();

    // "Save Log As…": asks for a file through Prompts and writes the journal there; a failure is
    // reported in a message box with the file's name and the reason.
    void saveAs();
    // Writes the journal of this opening to path, replacing the file atomically. False with the
    // reason when it fails.
    bool saveTo(const QString& path, QString* reason);

    // The view's context menu: the view's own (with "Copy" and "Select All") and "Save Log As…".
    QMenu* createContextMenu();

    int capLines() const { return capLines_; }
    void setCapLines(int lines);
    // The journal file of this opening; empty before its first line.
    QString journalPath() const;
    // Whether the view follows new lines (it is at its end).
    bool following() const { return following_; }

  private:
    void writeJournal(const QString& text);  // a line's text as LineText gives it
    bool flushJournal();
    void showPending();
    void trimView();

    QPlainTextEdit* view_;
    Clock& clock_;
    Prompts* prompts_;
    QAction* saveAction_;
    int capLines_ = kDefaultCapLines;
    int batchDepth_ = 0;
    std::optional<std::int64_t> arrivalMs_;

    QString pendingView_;  // lines waiting for the end of the batch, as the view takes them
    std::unique_ptr<QTemporaryFile> journal_;
    QByteArray journalBuffer_;  // journal lines not yet written to the file
    QString journalError_;      // why the journal could not be written, once it could not

    // Time stamps: the text of the last second formatted, reused for the lines within it.
    std::int64_t stampSecond_ = -1;
    QByteArray stampText_;

    bool following_ = true;
    bool scrolling_ = false;  // the log moves the view itself: no reader's scroll
};

}  // namespace pellicor
