#pragma once
// The frame console's table (Qt Core only): the most recent 100,000 records with their time,
// direction, command, node, length, summary and bytes, filtered by direction, command and node;
// search over the shown records; pause. The views decide how things look: a record that wants
// attention (a wrong check byte, bytes that made no frame, a frame cut short) says so in its
// summary and through AttentionRole.
//
// Records are appended as they come and shown together: the table takes them in one insertion
// at most 25 ms (on the clock) after the first of them, or at commit(). While paused the table
// stays as it is; the records that come meanwhile are kept (the most recent 100,000) and shown
// when it goes on.

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <cstdint>
#include <deque>
#include <optional>

#include "link/Clock.h"
#include "link/FrameRecorder.h"
#include "protocol/Commands.h"

namespace pellicor {

class FrameConsoleModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { kTime, kDirection, kCommand, kNode, kLength, kSummary, kBytes, kColumnCount };
    // Whether a record wants attention (bool).
    static constexpr int AttentionRole = Qt::UserRole + 1;
    static constexpr std::size_t kCapRecords = 100'000;
    static constexpr std::uint32_t kCommitMs = 25;

    // Which records are shown: those that match every filter given.
    struct Filter {
        std::optional<RecordDirection> direction{};
        std::optional<std::uint8_t> command{};  // records without a command never match one
        std::optional<ShortAddress> node{};     // records that carry this short address
        bool operator==(const Filter&) const = default;
    };

    explicit FrameConsoleModel(Clock& clock, QObject* parent = nullptr);
    ~FrameConsoleModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void append(const FrameRecord& record);
    // Shows the records waiting now (unless paused).
    void commit();
    // Forgets every record.
    void clear();

    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // Records that came while paused and wait to be shown.
    std::size_t waiting() const { return pending_.size(); }

    void setFilter(const Filter& filter);
    const Filter& filter() const { return filter_; }

    // The record a row shows.
    const FrameRecord& record(int row) const;
    // The next row after from (before it, backwards), around the end, whose record matches the
    // query: hex bytes ("79 6f", "796F") found in its bytes, or text found (case ignored) in its
    // summary, command or direction. -1 when none does.
    int find(const QString& query, int from, bool forward = true) const;
    // The rows' bytes in hex, one record a line, in row order.
    QString hexOfRows(QList<int> rows) const;

    // Records kept (shown or filtered out), and appended since the last clear().
    std::size_t kept() const { return records_.size(); }
    std::uint64_t appended() const { return appended_; }

  signals:
    // Rows were added at the end (the view may follow them).
    void rowsAppended();

  private:
    bool Matches(const FrameRecord& record) const;
    void ScheduleCommit();

    Clock& clock_;
    std::deque<FrameRecord> records_;  // the most recent, oldest first
    std::uint64_t firstSeq_ = 0;       // sequence number of records_.front()
    std::deque<std::uint64_t> rows_;   // sequence numbers of the records shown
    std::deque<FrameRecord> pending_;  // appended, not shown yet
    std::uint64_t appended_ = 0;
    Filter filter_;
    bool paused_ = false;
    Clock::TimerId commitTimer_ = 0;
};

}  // namespace pellicor
