/*
 * Buffers samples, availability changes and log lines in memory and writes them to a SQLite file
 * in batches, one transaction for all three kinds. An add opens the file first if its opening was
 * deferred, then either flushes a full buffer or starts the one batch timer. Rows leave the
 * buffers only after a commit, so a failed batch is tried again whole. The reads query the file
 * alone and do not flush, so rows still waiting are not in their results.
 */
#include "watch/HistoryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace pellicor {

namespace {

// Qt keeps database connections by name for the whole process, so each store takes a number of its
// own; two stores sharing a name would replace each other's connection.
std::atomic<int> g_connections{0};

// The schema of version 1. Times index the reads by range; the node index serves one node's
// history.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS samples (time_ms INTEGER NOT NULL, short TEXT NOT NULL, "
    "ieee TEXT, raw INTEGER)",
    "CREATE INDEX IF NOT EXISTS samples_time ON samples (time_ms)",
    "CREATE INDEX IF NOT EXISTS samples_ieee ON samples (ieee, time_ms)",
    "CREATE TABLE IF NOT EXISTS availability (time_ms INTEGER NOT NULL, short TEXT NOT NULL, "
    "ieee TEXT, online INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS availability_time ON availability (time_ms)",
    "CREATE TABLE IF NOT EXISTS log (time_ms INTEGER NOT NULL, line TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS log_time ON log (time_ms)",
};

// Prefers the database's own message; the general text stands in when the database gave none.
QString Reason(const QSqlError& error) {
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    return text;
}

}  // namespace

HistoryStore::HistoryStore(Clock& clock, QObject* parent)
    : QObject(parent),
      clock_(clock),
      connection_(QStringLiteral("pellicor-history-%1").arg(++g_connections)) {}

HistoryStore::~HistoryStore() {
    close();
}

// Opens the file at once, after closing any file already open. A path that does not exist is fine,
// as SQLite creates the file, but its folder must be there. The members that mark the store as
// open are set last, so a failure at any step leaves it closed.
bool HistoryStore::open(const QString& path, QString* error) {
    close();
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("Cannot open the history %1: %2").arg(path, why);
        {
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
        return false;
    };
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(QStringLiteral("the Qt SQLite driver is not installed"));
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("not a file"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(path);
        // Another writer holding the file (a second watch on it) makes us wait a moment rather
        // than fail at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            return fail(Reason(db.lastError()));
        QSqlQuery q(db);
        // A file that is not SQLite fails its first read.
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
            return fail(Reason(q.lastError()));
        const int version = q.value(0).toInt();
        if (version > kSchemaVersion) {
            return fail(QStringLiteral("it was written by a newer Pellicor (history version %1; "
                                       "this one reads up to %2)")
                            .arg(version)
                            .arg(kSchemaVersion));
        }
        // Version 0 is what SQLite reports for a new or empty file, so it is accepted as long as
        // the file holds no tables.
        if (version == 0) {
            // A file of ours has user_version 1 or more; version 0 with tables in it is someone
            // else's database, which is not ours to change.
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next())
                return fail(Reason(q.lastError()));
            if (q.value(0).toInt() != 0)
                return fail(QStringLiteral("it is not a Pellicor history"));
        }
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
            return fail(Reason(q.lastError()));
        // In WAL mode NORMAL keeps the file whole through a crash of the process or of the
        // machine; a power cut may lose the last transaction only.
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        if (!db.transaction())
            return fail(Reason(db.lastError()));
        // Runs on every open; on a file that already has the tables and indexes, IF NOT EXISTS
        // makes each statement do nothing.
        for (const char* statement : kSchema) {
            if (!q.exec(QString::fromLatin1(statement))) {
                const QString why = Reason(q.lastError());
                db.rollback();
                return fail(why);
            }
        }
        if (!q.exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion)) || !db.commit()) {
            const QString why = Reason(q.lastError());
            db.rollback();
            return fail(why);
        }
    }
    path_ = path;
    open_ = true;
    return true;
}

void HistoryStore::close() {
    if (!open_)
        return;
    // Must come before the timer is cancelled: a flush that fails schedules a retry, which must
    // not fire once the store is closed.
    flush();
    if (timer_) {
        clock_.cancel(*timer_);
        timer_.reset();
    }
    {
        // The block ends this handle before removeDatabase, which needs the connection to be out
        // of use.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
    open_ = false;
}

// Only remembers the path; the file and its folder are made when the first record arrives, so a
// run that records nothing leaves no file. Setting a path also clears an earlier failure.
void HistoryStore::openWhenWritten(const QString& path) {
    close();
    deferredPath_ = path;
    deferredFailed_ = false;
}

// Called by every add. After one failed opening it gives up quietly, so writeFailed is emitted
// once and not for each record; records added meanwhile are dropped. ensureOpen or a new
// openWhenWritten allows another try.
bool HistoryStore::EnsureOpen() {
    if (open_)
        return true;
    if (deferredPath_.isEmpty() || deferredFailed_)
        return false;
    QString error;
    const QFileInfo info(deferredPath_);
    if (!QDir().mkpath(info.absolutePath())) {
        error = QStringLiteral("Cannot open the history %1: the folder cannot be made")
                    .arg(deferredPath_);
    } else if (open(deferredPath_, &error)) {
        return true;
    }
    deferredFailed_ = true;
    lastError_ = error;
    emit writeFailed(error);
    return false;
}

bool HistoryStore::ensureOpen(QString* error) {
    deferredFailed_ = false;  // asked for: try again
    const bool ok = EnsureOpen();
    if (!ok && error)
        *error = lastError_.isEmpty() ? QStringLiteral("There is no history file") : lastError_;
    return ok;
}

// A full batch is written at once; a smaller one waits for the timer. The flush takes the waiting
// changes and log lines along.
void HistoryStore::addSample(const HistorySample& sample) {
    if (!EnsureOpen())
        return;
    samples_.push_back(sample);
    if (samples_.size() >= kBatchSamples)
        flush();
    else
        Schedule();
}

void HistoryStore::addAvailability(const AvailabilityChange& change) {
    if (!EnsureOpen())
        return;
    changes_.push_back(change);
    Schedule();
}

void HistoryStore::addLogLine(std::int64_t wallMs, const QString& line) {
    if (!EnsureOpen())
        return;
    lines_.emplace_back(wallMs, line);
    // Log lines come with every frame; they wait for the samples' batch but never grow without
    // bound.
    if (lines_.size() >= kBatchSamples)
        flush();
    else
        Schedule();
}

// Starts the timer only if none is running, so it counts from the first waiting record and later
// ones do not push the write back.
void HistoryStore::Schedule() {
    if (timer_ || !open_)
        return;
    timer_ = clock_.callAfter(kBatchMs, [this] {
        // Reset first, as this timer has already fired and flush would otherwise cancel it.
        timer_.reset();
        flush();
    });
}

// Writes everything that waits, in one transaction. With nothing waiting it returns true for an
// open store and false for a closed one.
bool HistoryStore::flush(QString* error) {
    // Cleared before any write, since Schedule in the failure path does nothing while a timer is
    // set.
    if (timer_) {
        clock_.cancel(*timer_);
        timer_.reset();
    }
    if (!open_ || waiting() == 0)
        return open_;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    const auto fail = [&](const QString& why) {
        db.rollback();
        lastError_ = QStringLiteral("Cannot write the history %1: %2").arg(path_, why);
        if (error)
            *error = lastError_;
        // Reported once per run of failures; the next successful write resets the flag, so a later
        // failure is reported again.
        if (!failing_) {
            failing_ = true;
            emit writeFailed(lastError_);
        }
        // Kept for the next try; what a failing disk cannot take is bounded by the batches that
        // keep coming, so try again in a second.
        Schedule();
        return false;
    };
    if (!db.transaction())
        return fail(Reason(db.lastError()));
    QSqlQuery q(db);
    if (!samples_.empty()) {
        q.prepare(
            QStringLiteral("INSERT INTO samples (time_ms, short, ieee, raw) VALUES (?,?,?,?)"));
        for (const HistorySample& s : samples_) {
            q.bindValue(0, QVariant::fromValue<qint64>(s.wallMs));
            q.bindValue(1, s.shortText);
            q.bindValue(2, s.ieeeText);
            // A poll without a reply is stored as NULL, which keeps it apart from a measured 0.
            q.bindValue(3, s.raw ? QVariant(static_cast<int>(*s.raw)) : QVariant());
            if (!q.exec())
                return fail(Reason(q.lastError()));
        }
    }
    if (!changes_.empty()) {
        q.prepare(QStringLiteral(
            "INSERT INTO availability (time_ms, short, ieee, online) VALUES (?,?,?,?)"));
        for (const AvailabilityChange& c : changes_) {
            q.bindValue(0, QVariant::fromValue<qint64>(c.wallMs));
            q.bindValue(1, c.shortText);
            q.bindValue(2, c.ieeeText);
            q.bindValue(3, c.online ? 1 : 0);
            if (!q.exec())
                return fail(Reason(q.lastError()));
        }
    }
    if (!lines_.empty()) {
        q.prepare(QStringLiteral("INSERT INTO log (time_ms, line) VALUES (?,?)"));
        for (const auto& [at, line] : lines_) {
            q.bindValue(0, QVariant::fromValue<qint64>(at));
            q.bindValue(1, line);
            if (!q.exec())
                return fail(Reason(q.lastError()));
        }
    }
    if (!db.commit())
        return fail(Reason(db.lastError()));
    // Cleared only after the commit. Clearing earlier would lose records on a failure, and the
    // rollback ensures that a retry does not store them twice.
    samples_.clear();
    changes_.clear();
    lines_.clear();
    lastError_.clear();
    failing_ = false;
    return true;
}

// Returns the rows removed from all three tables together, or -1 on failure. It flushes first so
// that waiting records older than the limit go too. A row at exactly beforeMs stays.
int HistoryStore::pruneBefore(std::int64_t beforeMs) {
    if (!open_ || !flush())
        return -1;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction())
        return -1;
    QSqlQuery q(db);
    int removed = 0;
    for (const char* table : {"samples", "availability", "log"}) {
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE time_ms < ?").arg(QLatin1String(table)));
        q.bindValue(0, QVariant::fromValue<qint64>(beforeMs));
        if (!q.exec()) {
            db.rollback();
            return -1;
        }
        removed += q.numRowsAffected();
    }
    if (!db.commit())
        return -1;
    return removed;
}

// Builds the WHERE clause and appends its values in the order of the question marks. With sinceMs
// 1000 and one node N it gives " WHERE time_ms >= ? AND (short = ? OR ieee = ?)" and the values
// 1000, N, N. Both time limits are inclusive, and an empty query gives no clause.
QString HistoryStore::Where(const HistoryQuery& query, QVariantList* binds) {
    QStringList terms;
    if (query.sinceMs) {
        terms << QStringLiteral("time_ms >= ?");
        binds->append(QVariant::fromValue<qint64>(*query.sinceMs));
    }
    if (query.untilMs) {
        terms << QStringLiteral("time_ms <= ?");
        binds->append(QVariant::fromValue<qint64>(*query.untilMs));
    }
    if (!query.nodes.isEmpty()) {
        QStringList either;
        for (const QString& node : query.nodes) {
            either << QStringLiteral("short = ? OR ieee = ?");
            binds->append(node);
            binds->append(node);
        }
        // The brackets are needed because AND binds tighter than OR; without them the time limits
        // would not hold for every node.
        terms << QLatin1Char('(') + either.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    return terms.isEmpty() ? QString()
                           : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

// Columns, table and order go into the SQL as they stand, so they must be fixed texts from this
// code; the query's values are bound. A closed store and a failed query both give nullopt, which
// the list reads return as an empty list.
std::optional<QSqlQuery> HistoryStore::Select(const QString& columns, const char* table,
                                              const HistoryQuery& query,
                                              const QString& order) const {
    if (!open_)
        return std::nullopt;
    QVariantList binds;
    const QString where = Where(query, &binds);
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM %2").arg(columns, QLatin1String(table)) + where +
              order);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    if (!q.exec())
        return std::nullopt;
    return q;
}

std::vector<HistorySample> HistoryStore::samples(const HistoryQuery& query) const {
    std::vector<HistorySample> out;
    // rowid keeps the order in which samples of the same millisecond came.
    auto q = Select(QStringLiteral("time_ms, short, ieee, raw"), "samples", query,
                    QStringLiteral(" ORDER BY time_ms, rowid"));
    while (q && q->next()) {
        HistorySample s;
        s.wallMs = q->value(0).toLongLong();
        s.shortText = q->value(1).toString();
        s.ieeeText = q->value(2).toString();
        // NULL leaves raw empty, so a missed poll reads back as it was added.
        if (!q->value(3).isNull())
            s.raw = static_cast<std::uint16_t>(q->value(3).toUInt());
        out.push_back(std::move(s));
    }
    return out;
}

std::optional<std::pair<std::int64_t, std::int64_t>> HistoryStore::timeSpan(
    const HistoryQuery& query) const {
    auto q = Select(QStringLiteral("min(time_ms), max(time_ms)"), "samples", query, QString());
    // min and max over no rows still return one row, holding NULLs, so the value has to be checked
    // as well.
    if (!q || !q->next() || q->value(0).isNull())
        return std::nullopt;
    return std::pair{q->value(0).toLongLong(), q->value(1).toLongLong()};
}

std::vector<AvailabilityChange> HistoryStore::availability(const HistoryQuery& query) const {
    std::vector<AvailabilityChange> out;
    auto q = Select(QStringLiteral("time_ms, short, ieee, online"), "availability", query,
                    QStringLiteral(" ORDER BY time_ms, rowid"));
    while (q && q->next()) {
        out.push_back({q->value(0).toLongLong(), q->value(1).toString(), q->value(2).toString(),
                       q->value(3).toInt() != 0});
    }
    return out;
}

// Counts the lines already written; 0 can also mean a closed store or a failed query.
std::int64_t HistoryStore::logLineCount() const {
    if (!open_)
        return 0;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec(QStringLiteral("SELECT count(*) FROM log")) || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

}  // namespace pellicor
