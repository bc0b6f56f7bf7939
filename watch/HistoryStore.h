#pragma once
// The watch's history: every sample, every change of a node's availability and every log line,
// kept in an SQLite file so that values survive a restart and can be read back for months.
//
// The file is in WAL mode and written in batches: what is added waits in memory and goes in one
// transaction when 1,000 samples wait or a second after the first one came, whichever is first
// (and when the store closes). A process killed at any moment loses at most the batch not yet
// written; the file itself stays whole (SQLite's journal). The schema's version is the file's
// user_version; a file from a newer version is refused, an older one is brought up to date.
//
// Times are wall-clock milliseconds since 1970-01-01 00:00 UTC; addresses are stored as their
// texts (four and sixteen lower-case hex digits), the IEEE address empty when not known.

#include <QObject>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/Clock.h"

namespace pellicor {

struct HistorySample {
    std::int64_t wallMs = 0;
    QString shortText;
    QString ieeeText;
    std::optional<std::uint16_t> raw;  // none: a request that got no reply
    bool operator==(const HistorySample&) const = default;
};

struct AvailabilityChange {
    std::int64_t wallMs = 0;
    QString shortText;
    QString ieeeText;
    bool online = false;
    bool operator==(const AvailabilityChange&) const = default;
};

// Which samples to read back: both ends included; an empty node list means every node. A node is
// named by its short or its IEEE address text.
struct HistoryQuery {
    std::optional<std::int64_t> sinceMs;
    std::optional<std::int64_t> untilMs;
    QStringList nodes;
};

class HistoryStore final : public QObject {
    Q_OBJECT
  public:
    static constexpr int kSchemaVersion = 1;
    static constexpr std::size_t kBatchSamples = 1000;
    static constexpr std::uint32_t kBatchMs = 1000;

    explicit HistoryStore(Clock& clock, QObject* parent = nullptr);
    ~HistoryStore() override;  // writes what waits

    // Opens (or makes) the file. False with a sentence for the user in error: the file cannot be
    // opened or made, is no history, or comes from a newer Pellicor.
    bool open(const QString& path, QString* error);
    // Opens the file (and makes its folder) when something is first added, not now: a program
    // that receives nothing leaves no file. A file that cannot be opened then is said once
    // through writeFailed, and what is added is not kept.
    void openWhenWritten(const QString& path);
    bool isOpen() const { return open_; }
    // Opens the file of openWhenWritten now (to read it). False with the reason in error.
    bool ensureOpen(QString* error);
    const QString& path() const { return path_; }
    void close();

    void addSample(const HistorySample& sample);
    void addAvailability(const AvailabilityChange& change);
    void addLogLine(std::int64_t wallMs, const QString& line);

    // Writes what waits now, in one transaction. False with the reason in error.
    bool flush(QString* error = nullptr);
    std::size_t waiting() const { return samples_.size() + changes_.size() + lines_.size(); }

    // Removes what is older than beforeMs; the count of rows removed, -1 on failure.
    int pruneBefore(std::int64_t beforeMs);

    std::vector<HistorySample> samples(const HistoryQuery& query) const;
    // The times of the first and the last sample the query gives; nothing when it gives none.
    std::optional<std::pair<std::int64_t, std::int64_t>> timeSpan(const HistoryQuery& query) const;
    std::vector<AvailabilityChange> availability(const HistoryQuery& query) const;
    std::int64_t logLineCount() const;

    // The last write's failure (empty when it worked).
    const QString& lastError() const { return lastError_; }

  signals:
    // A batch could not be written (the disk is full, the file went away); said once a run of
    // failures, the samples are kept and written with the next batch that works.
    void writeFailed(const QString& error);

  private:
    void Schedule();
    // False when the store is not open and cannot be opened now.
    bool EnsureOpen();
    // The WHERE clause of a query, its values bound in order (never spliced into the text).
    static QString Where(const HistoryQuery& query, QVariantList* binds);
    // SELECT columns FROM table with the query's WHERE and the order, run; nothing when the store
    // is closed or the query fails.
    std::optional<QSqlQuery> Select(const QString& columns, const char* table,
                                    const HistoryQuery& query, const QString& order) const;

    Clock& clock_;
    QString connection_;
    QString path_;
    bool open_ = false;
    std::optional<Clock::TimerId> timer_;
    std::vector<HistorySample> samples_;
    std::vector<AvailabilityChange> changes_;
    std::vector<std::pair<std::int64_t, QString>> lines_;
    QString lastError_;
    bool failing_ = false;
    QString deferredPath_;  // openWhenWritten's
    bool deferredFailed_ = false;
};

}  // namespace pellicor
