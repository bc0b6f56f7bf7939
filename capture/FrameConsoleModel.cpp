/*
 * Presents recent frame records as a table, with filtering, pausing and searching. append()
 * gathers records in pending_, and commit() moves them into records_ in batches, on a timer or
 * when the pause ends, removing the oldest past the cap. Records are numbered in sequence:
 * records_ holds an unbroken run starting at firstSeq_, and rows_ lists in ascending order the
 * numbers that pass the filter. Removing old records therefore leaves the remaining entries of
 * rows_ valid, provided firstSeq_ moves along with records_.
 */
#include "capture/FrameConsoleModel.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

#include "capture/FrameText.h"

namespace pellicor {

namespace {

// The bytes a query names when it is hex pairs (spaces between pairs allowed), else nothing.
std::optional<std::vector<std::uint8_t>> QueryBytes(const QString& query) {
    QString digits = query;
    digits.remove(QLatin1Char(' '));
    // An odd count of digits cannot form pairs, so "abc" is searched as text only, while "10 01"
    // gives the bytes 0x10 and 0x01.
    if (digits.isEmpty() || digits.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        bool ok = false;
        const uint value = digits.mid(i, 2).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

// True for records to be marked through AttentionRole: anything that is not a frame, and frames
// whose check is bad.
bool Wants(const FrameRecord& record) {
    return record.kind != RecordKind::Frame || record.badCheck;
}

}  // namespace

FrameConsoleModel::FrameConsoleModel(Clock& clock, QObject* parent)
    : QAbstractTableModel(parent), clock_(clock) {}

FrameConsoleModel::~FrameConsoleModel() {
    // The timer's callback holds this object's pointer and must not fire after its end.
    if (commitTimer_ != 0)
        clock_.cancel(commitTimer_);
}

int FrameConsoleModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FrameConsoleModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

// Turns a row into a position in records_: with firstSeq_ at 500 and rows_[3] at 512, row 3 is
// records_[12]. The row must be below rowCount(); nothing is checked here.
const FrameRecord& FrameConsoleModel::record(int row) const {
    return records_[static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)] - firstSeq_)];
}

QVariant FrameConsoleModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FrameRecord& r = record(index.row());
    if (role == AttentionRole)
        return Wants(r);
    if (role == Qt::ToolTipRole && index.column() == kTime) {
        return QDateTime::fromMSecsSinceEpoch(r.timeMs).toString(
            QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    // Columns other than the time give their cell text as the tooltip too.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
        case kTime:
            return QDateTime::fromMSecsSinceEpoch(r.timeMs).toString(
                QStringLiteral("HH:mm:ss.zzz"));
        case kDirection:
            return DirectionText(r.direction);
        case kCommand: {
            if (!HasCommand(r))
                return QString();
            const std::uint8_t command = RecordCommand(r);
            const QString name = CommandName(command);
            // Only the digits are put in upper case, so command 10 reads 0x0A.
            const QString code =
                QStringLiteral("0x") +
                QStringLiteral("%1").arg(command, 2, 16, QLatin1Char('0')).toUpper();
            return name.isEmpty() ? code : code + QLatin1Char(' ') + name;
        }
        case kNode: {
            const auto node = RecordNode(r);
            return node ? QString::fromStdString(ShortAddressText(*node)) : QString();
        }
        case kLength:
            // A frame's length byte; the count of bytes of anything else.
            if (r.kind == RecordKind::Frame && r.bytes.size() > 3)
                return static_cast<int>(r.bytes[3]);
            return static_cast<int>(r.bytes.size());
        case kSummary:
            return RecordSummary(r);
        case kBytes:
            return HexText(r.bytes);
        default:
            return {};
    }
}

QVariant FrameConsoleModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
        case kTime:
            return QStringLiteral("Time");
        case kDirection:
            return QStringLiteral("Direction");
        case kCommand:
            return QStringLiteral("Command");
        case kNode:
            return QStringLiteral("Node");
        case kLength:
            return QStringLiteral("Length");
        case kSummary:
            return QStringLiteral("Summary");
        case kBytes:
            return QStringLiteral("Bytes");
        default:
            return {};
    }
}

// A criterion that is not set lets everything pass, and those set must all hold. A record without
// a command or node fails a filter on it.
bool FrameConsoleModel::Matches(const FrameRecord& r) const {
    if (filter_.direction && r.direction != *filter_.direction)
        return false;
    if (filter_.command && (!HasCommand(r) || RecordCommand(r) != *filter_.command))
        return false;
    if (filter_.node) {
        const auto node = RecordNode(r);
        if (!node || *node != *filter_.node)
            return false;
    }
    return true;
}

// The table does not change here. While paused, records wait in pending_, which keeps at most the
// newest kCapRecords; appended_ counts those lost from it as well.
void FrameConsoleModel::append(const FrameRecord& record) {
    ++appended_;
    pending_.push_back(record);
    if (pending_.size() > kCapRecords)
        pending_.pop_front();  // would leave the table at once
    if (!paused_)
        ScheduleCommit();
}

void FrameConsoleModel::ScheduleCommit() {
    // One timer serves a whole burst: later records join the commit already due and do not
    // postpone it.
    if (commitTimer_ != 0)
        return;
    commitTimer_ = clock_.callAfter(kCommitMs, [this] {
        // Zeroed first, so that commit() does not try to cancel the timer that is just firing.
        commitTimer_ = 0;
        commit();
    });
}

void FrameConsoleModel::commit() {
    if (commitTimer_ != 0) {
        clock_.cancel(commitTimer_);
        commitTimer_ = 0;
    }
    if (paused_ || pending_.empty())
        return;
    // The oldest records leave first, with their rows.
    const std::size_t total = records_.size() + pending_.size();
    // With a cap of 1000, 900 records held and 300 pending, 200 leave.
    const std::size_t leaving =
        std::min(records_.size(), total > kCapRecords ? total - kCapRecords : 0);
    if (leaving > 0) {
        const std::uint64_t newFirst = firstSeq_ + leaving;
        // Counts the rows whose records leave; the search relies on rows_ being sorted. If
        // newFirst is 300 and rows_ holds 120, 250 and 310, two rows go, announced as 0 to 1
        // because the last row is inclusive.
        const auto gone = static_cast<std::size_t>(
            std::lower_bound(rows_.begin(), rows_.end(), newFirst) - rows_.begin());
        if (gone > 0) {
            beginRemoveRows({}, 0, static_cast<int>(gone) - 1);
            rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(gone));
            records_.erase(records_.begin(),
                           records_.begin() + static_cast<std::ptrdiff_t>(leaving));
            firstSeq_ = newFirst;
            endRemoveRows();
        } else {
            // The filter hid all the leaving records, so no row changes and views need no signal.
            records_.erase(records_.begin(),
                           records_.begin() + static_cast<std::ptrdiff_t>(leaving));
            firstSeq_ = newFirst;
        }
    }
    std::vector<std::uint64_t> shown;
    // The number following the last record held, which keeps the run unbroken. Views do not notice
    // records_ growing, since rowCount() depends on rows_ alone.
    std::uint64_t seq = firstSeq_ + records_.size();
    for (FrameRecord& r : pending_) {
        if (Matches(r))
            shown.push_back(seq);
        records_.push_back(std::move(r));
        ++seq;
    }
    pending_.clear();
    if (shown.empty())
        return;
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(shown.size()) - 1);
    rows_.insert(rows_.end(), shown.begin(), shown.end());
    endInsertRows();
    emit rowsAppended();
}

// Numbering can restart at 0 because rows_ is emptied in the same reset. Pause and filter stay as
// they are, and a timer still running finds nothing to do or commits what came since.
void FrameConsoleModel::clear() {
    beginResetModel();
    records_.clear();
    rows_.clear();
    pending_.clear();
    firstSeq_ = 0;
    appended_ = 0;
    endResetModel();
}

void FrameConsoleModel::setPaused(bool paused) {
    if (paused == paused_)
        return;
    paused_ = paused;
    // Shows what gathered during the pause at once. A timer running when the pause began needs no
    // cancelling, as commit() returns while paused.
    if (!paused_)
        commit();
}

void FrameConsoleModel::setFilter(const Filter& filter) {
    if (filter == filter_)
        return;
    beginResetModel();
    filter_ = filter;
    // Rebuilt from the committed records; pending ones are tested in commit() against the filter
    // in force then.
    rows_.clear();
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (Matches(records_[i]))
            rows_.push_back(firstSeq_ + i);
    }
    endResetModel();
}

int FrameConsoleModel::find(const QString& query, int from, bool forward) const {
    const QString text = query.trimmed();
    const int n = rowCount();
    if (text.isEmpty() || n == 0)
        return -1;
    const auto bytes = QueryBytes(text);
    for (int step = 1; step <= n; ++step) {
        // Starts next to from, wraps round, and tries from itself last. The second modulo handles
        // negative values: going back from row 0 of 10 gives -1, then 9.
        const int row = ((forward ? from + step : from - step) % n + n) % n;
        const FrameRecord& r = record(row);
        // A query such as "10" can be both bytes and text, so a row without the byte still gets
        // the text comparison below.
        if (bytes && std::search(r.bytes.begin(), r.bytes.end(), bytes->begin(), bytes->end()) !=
                         r.bytes.end()) {
            return row;
        }
        if (RecordSummary(r).contains(text, Qt::CaseInsensitive) ||
            DirectionText(r.direction).contains(text, Qt::CaseInsensitive) ||
            (HasCommand(r) && CommandName(RecordCommand(r)).contains(text, Qt::CaseInsensitive))) {
            return row;
        }
    }
    return -1;
}

QString FrameConsoleModel::hexOfRows(QList<int> rows) const {
    // Gives table order whatever the order of selection, and one line for a row listed several
    // times.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList lines;
    for (const int row : rows) {
        if (row >= 0 && row < rowCount())
            lines << HexText(record(row).bytes);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace pellicor
