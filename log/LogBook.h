#pragma once
// The lines of the "Message receive" log for a program that runs for days, without any window
// (Qt Core only): what the log holds, its journal and Save Log As. Views follow it through
// lineAdded() and cleared().
//
// - Every line comes with the time it arrived (Clock::wallMs). The book keeps the most recent
//   100,000 lines with their times in memory (a ring of compact chunks), and writes every line to
//   the journal of the current opening.
// - The journal lives in the system's temporary folder, and only in an absolute, existing one.
//   Its files are unlinked as soon as they are made (made without a name at all where the file
//   system allows), so nothing is left behind whatever ends the program. It is capped at 1 GiB,
//   kept as two segments of 512 MiB: when the newer one is full, the older one is dropped and a
//   new one started.
// - A journal that cannot be made or written does not stop the log: the book keeps the reason,
//   drops the journal and goes on with what it holds in memory until the next opening (clear()),
//   which tries again.
// - A save writes one line per log line, its arrival time, a tab and its text
//   ("2024-05-01 12:00:00.005\t796f P0_0 ADC value:01ff"). When lines of the opening are missing
//   (dropped by the journal's cap, or lost with the journal), a first line starting with "# "
//   says how many and why.
// - Texts: a line's text shows every character but controls as itself. C0 controls and DEL show
//   as their Unicode control pictures (U+2400 + code; DEL is U+2421), so a line stays one line;
//   a C1 control (U+0080 to U+009F), which some readers take for a line break (NEL) or a
//   terminal escape (CSI), shows as its code in angle brackets ("<8D>"). See LogText.

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringView>
#include <climits>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "files/UnlinkedFiles.h"

class QIODevice;

namespace pellicor {

// The displayed text of a line: C0 controls and DEL as control pictures, C1 controls as "<XX>"
// (the code in two upper-case hex digits), everything else unchanged.
QString LogText(QStringView text);
// The displayed text of bytes that an ANSI program printed (a reply's "%c"): read as
// Windows-1252 ("…" for 0x85), the five bytes the code page leaves undefined (81, 8D, 8F, 90,
// 9D) as "<81>" and so on, controls as LogText shows them.
QString LogTextOfBytes(QByteArrayView bytes);

class LogBook final : public QObject {
    Q_OBJECT
  public:
    // What a save writes, fixed when it was taken: the lines of the opening up to then (a save
    // asked for before a file dialog writes what was there when the dialog opened, whatever
    // happens while it is open).
    class Snapshot {
      public:
        Snapshot();
        ~Snapshot();
        Snapshot(const Snapshot&);
        Snapshot& operator=(const Snapshot&);

      private:
        friend class LogBook;
        struct Data;
        std::shared_ptr<const Data> d_;
    };

    explicit LogBook(QObject* parent = nullptr);
    ~LogBook() override;
    LogBook(const LogBook&) = delete;
    LogBook& operator=(const LogBook&) = delete;

    // Adds a line: its text (a leading "\r\n", the break the dispatch puts before each line, is
    // not part of it) as LogText shows it, and the time it arrived (Clock::wallMs).
    void append(QStringView line, std::int64_t wallMs);
    // Writes the journal lines gathered so far to the journal (lines are gathered into writes of
    // 64 KiB; a save writes them first anyway).
    void flush();
    // A new opening: forgets every line; the next line starts a new journal, tried afresh.
    void clear();

    Snapshot snapshot();
    // Writes the lines of the snapshot (of now, without one) to path, replacing the file
    // atomically. Returns what went wrong, or an empty text when the file was written.
    QString saveTo(const QString& path);
    QString saveTo(const QString& path, const Snapshot& snapshot) const;
    // The same onto an open device (the file's name is not part of the reasons).
    QString writeTo(QIODevice& out, const Snapshot& snapshot) const;

    // Lines of this opening, of them kept in memory, and dropped by the journal's cap.
    std::int64_t lineCount() const { return lines_; }
    std::int64_t memoryLines() const { return kept_; }
    std::int64_t droppedLines() const { return dropped_; }
    // Why the journal of this opening could not be made or written; empty while it is written.
    QString journalError() const { return journalError_; }
    // The size at which a journal segment is full (512 MiB unless set); the journal keeps two.
    std::int64_t segmentBytes() const { return segmentBytes_; }
    void setSegmentBytes(std::int64_t bytes);

  signals:
    // A line was added; text is its displayed text.
    void lineAdded(const QString& text);
    // clear() has forgotten every line.
    void cleared();

  private:
    struct Chunk;
    using Segment = SpoolSegment;  // one file of the journal
    // Appends the time stamp of ms ("2024-05-01 12:00:00.005", local time) to out; the text of
    // the last second is formatted once and reused for the lines within it.
    struct Stamps {
        void append(QByteArray& out, std::int64_t ms);
        std::int64_t second = INT64_MIN;
        QByteArray text;
    };

    void remember(std::int64_t wallMs, const QByteArray& text);
    void journalLine(std::int64_t wallMs, const QByteArray& text);
    bool startJournal();
    bool startSegment();
    bool writePending();
    void failJournal(const QString& reason);

    std::int64_t lines_ = 0;
    // The most recent lines: chunks oldest first; the first skip_ lines of the front chunk are
    // no longer kept.
    std::deque<std::shared_ptr<Chunk>> chunks_;
    std::int64_t skip_ = 0;
    std::int64_t kept_ = 0;

    // The journal: not started before the opening's first line, written, or failed.
    enum class Journal { NotStarted, Open, Failed };
    Journal journal_ = Journal::NotStarted;
    QString folder_;
    std::vector<std::shared_ptr<Segment>> segments_;  // oldest first, two at most
    QByteArray pending_;                              // journal bytes of the newest segment
    std::int64_t pendingLines_ = 0;                   // not written yet, and their lines
    std::int64_t dropped_ = 0;
    std::int64_t segmentBytes_;
    QString journalError_;
    Stamps stamps_;
};

}  // namespace pellicor
