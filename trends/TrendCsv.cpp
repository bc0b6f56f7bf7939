/*
 * Exports the nodes' samples as one CSV file in time order. WriteTrendCsv merges the series
 * through a queue with one cursor per node, turns each sample into a line with CsvRecord, which
 * relies on CsvTime and CsvField, and writes the text in pieces. It saves through a QSaveFile, so
 * the target gets the new content only when everything has been written. The merge needs each
 * series to be in time order, and CsvRecord must keep to the six columns of CsvHeader.
 */
#include "trends/TrendCsv.h"

#include <QDateTime>
#include <QSaveFile>
#include <QTimeZone>
#include <queue>
#include <vector>

#include "nodes/FileErrors.h"
#include "trends/TrendNodes.h"

namespace pellicor {

namespace {

constexpr std::int64_t kMsPerMinute = 60'000;
constexpr std::int64_t kMsPerDay = 86'400'000;

// Works for 0 to 99 only; a larger value would give a character that is not a digit.
void AppendTwoDigits(QString& out, int value) {
    out += QLatin1Char(static_cast<char>('0' + value / 10));
    out += QLatin1Char(static_cast<char>('0' + value % 10));
}

// The local offset from UTC holds for whole minutes at least; one look-up serves every time of
// the same minute, which keeps a large export quick.
int OffsetSecondsAt(std::int64_t wallMs) {
    // One cache per thread, so no lock is needed. INT64_MIN cannot be the number of a minute, so
    // the first call always looks the offset up.
    thread_local std::int64_t cachedMinute = INT64_MIN;
    thread_local int cachedOffset = 0;
    // Rounds down for times before 1970 too: −1 ms belongs to minute −1, where plain division
    // would give 0 and mix it with the minute after.
    const std::int64_t minute =
        wallMs >= 0 ? wallMs / kMsPerMinute : (wallMs - kMsPerMinute + 1) / kMsPerMinute;
    if (minute != cachedMinute) {
        cachedOffset = QDateTime::fromMSecsSinceEpoch(wallMs).offsetFromUtc();
        cachedMinute = minute;
    }
    return cachedOffset;
}

}  // namespace

QString CsvHeader() {
    return QStringLiteral("time,short address,IEEE address,name,raw,scaled\r\n");
}

// Text with a comma, quote or line break is put in quotes and its own quotes are doubled: Tank "A"
// becomes "Tank ""A""". Other text is returned unchanged.
QString CsvField(const QString& text) {
    bool quote = false;
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n')) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Shifts the time by the local offset and then splits it by plain arithmetic. With an offset of
// two hours, 1714557600005 becomes 2024-05-01T12:00:00.005+02:00.
QString CsvTime(std::int64_t wallMs) {
    const int offset = OffsetSecondsAt(wallMs);
    const std::int64_t local = wallMs + static_cast<std::int64_t>(offset) * 1000;
    std::int64_t days = local / kMsPerDay;
    std::int64_t ofDay = local % kMsPerDay;
    // Division rounds towards zero, so a local time of −1 ms gives day 0 and −1. The correction
    // makes it day −1 and 86399999, the last millisecond of 1969-12-31.
    if (ofDay < 0) {
        ofDay += kMsPerDay;
        --days;
    }
    const QDate date = QDate(1970, 1, 1).addDays(days);
    QString out;
    out.reserve(29);
    out += QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
    out += QLatin1Char('-');
    AppendTwoDigits(out, date.month());
    out += QLatin1Char('-');
    AppendTwoDigits(out, date.day());
    out += QLatin1Char('T');
    const auto ms = static_cast<int>(ofDay % 1000);
    const auto seconds = static_cast<int>(ofDay / 1000);
    AppendTwoDigits(out, seconds / 3600);
    out += QLatin1Char(':');
    AppendTwoDigits(out, seconds / 60 % 60);
    out += QLatin1Char(':');
    AppendTwoDigits(out, seconds % 60);
    out += QLatin1Char('.');
    out += QLatin1Char(static_cast<char>('0' + ms / 100));
    AppendTwoDigits(out, ms % 100);
    out += offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    // The sign is already written, so only the size counts here: −12600 s is 210 minutes and gives
    // "-03:30".
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    AppendTwoDigits(out, minutes / 60);
    out += QLatin1Char(':');
    AppendTwoDigits(out, minutes % 60);
    return out;
}

QString CsvRecord(std::int64_t wallMs, const QString& shortText, const QString& ieeeText,
                  const QString& name, std::optional<std::uint16_t> raw, const TrendScale& scale) {
    QString record = CsvTime(wallMs);
    record += QLatin1Char(',');
    record += CsvField(shortText);
    record += QLatin1Char(',');
    record += CsvField(ieeeText);
    record += QLatin1Char(',');
    record += CsvField(name);
    record += QLatin1Char(',');
    if (raw) {
        record += QString::number(*raw);
        record += QLatin1Char(',');
        record += ScaleNumberText(scale.apply(*raw));
    } else {
        // A missed poll leaves both raw and scaled empty, but the comma between them stays, so the
        // record still has six fields.
        record += QLatin1Char(',');
    }
    record += QLatin1String("\r\n");
    return record;
}

bool WriteTrendCsv(const TrendNodes& nodes, const QString& path, std::optional<TimeRange> range,
                   QString* error) {
    QSaveFile file(path);
    const auto fail = [&](const char* action) {
        // The error text is read before the writing is cancelled; a caller that passes no error
        // pointer just gets false.
        if (error != nullptr)
            *error = FileErrorText(action, path, file.errorString());
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail("create");

    // The nodes' samples merged by time: a cursor per node, the earliest first (ties: row order).
    struct Cursor {
        std::int64_t time;
        int row;
        std::size_t next;
        std::size_t end;
    };
    // A priority_queue puts the largest element on top, so the comparison is reversed to bring up
    // the earliest time and, for equal times, the lowest row.
    const auto later = [](const Cursor& a, const Cursor& b) {
        return a.time != b.time ? a.time > b.time : a.row > b.row;
    };
    std::priority_queue<Cursor, std::vector<Cursor>, decltype(later)> queue(later);
    for (int row = 0; row < nodes.count(); ++row) {
        const SampleSeries& samples = nodes.node(row).samples;
        const std::size_t first = range ? samples.lowerBound(range->first) : 0;
        // The range includes its last millisecond: the first sample at or after second + 1 is the
        // end, which itself is not exported.
        const std::size_t end = range ? samples.lowerBound(range->second + 1) : samples.size();
        // A node without samples in the range gets no cursor, as there would be no time to read
        // for it.
        if (first < end)
            queue.push({samples.timeAt(first), row, first, end});
    }

    // Records are collected and written in pieces of about a megabyte.
    QByteArray pending = CsvHeader().toUtf8();
    QString text;
    while (!queue.empty()) {
        Cursor cursor = queue.top();
        queue.pop();
        const TrendNode& n = nodes.node(cursor.row);
        text += CsvRecord(cursor.time, n.shortText, n.ieeeText, n.name,
                          n.samples.rawAt(cursor.next), n.scale);
        // The node's cursor goes back with its next sample's time, so the queue never holds more
        // than one entry per node.
        if (++cursor.next < cursor.end) {
            cursor.time = n.samples.timeAt(cursor.next);
            queue.push(cursor);
        }
        // 2^19 UTF-16 units take 1 MiB in memory; emptying the text here keeps memory bounded
        // however long the export is.
        if (text.size() >= (1 << 19)) {
            pending += text.toUtf8();
            text.clear();
            if (file.write(pending) != pending.size())
                return fail("write");
            pending.clear();
        }
    }
    // Writes what is left, or just the header when no sample was in the range.
    pending += text.toUtf8();
    if (file.write(pending) != pending.size())
        return fail("write");
    // Only this replaces a file already at the path; after any earlier failure the old one is
    // still there.
    if (!file.commit()) {
        if (error != nullptr)
            *error = FileErrorText("write", path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace pellicor
