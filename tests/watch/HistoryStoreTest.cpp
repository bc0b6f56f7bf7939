// The history: what goes in comes back, in batches on the clock, whole after a kill, and a file
// of a newer version or of someone else is refused.

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

#include "link/Clock.h"
#include "support/CoreTestApp.h"
#include "support/SimProcess.h"
#include "watch/HistoryStore.h"

namespace pellicor {
namespace {

// Each test gets a folder, a path and a virtual clock of its own. The file does not exist until a
// test opens a store on it or calls makeFile(), and time moves only by clock_.advance().
class HistoryStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::CoreTestApp();
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("history.sqlite"));
    }
    // What another process would read: a store of its own on the file.
    std::size_t countOnDisk() {
        // A separate clock and store keep the reader apart from the store under test: samples that
        // one still holds in memory are not counted here.
        VirtualClock other;
        HistoryStore reader(other);
        QString error;
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_TRUE(reader.open(path_, &error)) << error.toStdString();
        return reader.samples({}).size();
    }
    // A file that SQLite writes with the given version and tables.
    void makeFile(int userVersion, bool withTable) {
        // A named connection leaves Qt's default connection alone, and the name is free again once
        // it is removed below.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path_);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        if (withTable) {
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE recipes (name TEXT)")));
        }
        // SQLite keeps user_version in the file itself, so the store under test finds it there
        // when it opens the path.
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version=%1").arg(userVersion)));
        // Both the query and the handle must let go of the connection before removeDatabase(), or
        // Qt warns that it is still in use.
        q = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }

    QTemporaryDir dir_;
    QString path_;
    VirtualClock clock_;
};

TEST_F(HistoryStoreTest, GivesBackWhatWentInByNodeAndRange) {
    {
        HistoryStore store(clock_);
        QString error;
        ASSERT_TRUE(store.open(path_, &error)) << error.toStdString();
        store.addSample({1000, "796f", "00124b0001020304", 511});
        store.addSample({1000, "3c4d", "00124b0001000003", 512});           // the same millisecond
        store.addSample({2000, "796f", "00124b0001020304", std::nullopt});  // no reply
        store.addSample({3000, "796f", "00124b0001020304", 0});
        store.addAvailability({2500, "796f", "00124b0001020304", false});
        store.addLogLine(1000, "ADC 796f 01FF");
    }  // closing writes what waits
    // A second store on the same path: the first one is gone, so what is read now can only come
    // from the file.
    HistoryStore store(clock_);
    QString error;
    ASSERT_TRUE(store.open(path_, &error)) << error.toStdString();
    const std::vector<HistorySample> all = store.samples({});
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], (HistorySample{1000, "796f", "00124b0001020304", 511}));
    EXPECT_EQ(all[1].shortText, "3c4d");  // in the order they came
    EXPECT_FALSE(all[2].raw.has_value());
    EXPECT_EQ(all[3].raw, std::optional<std::uint16_t>(0));  // 0 is a value, not a miss

    struct Case {
        const char* what;
        HistoryQuery query;
        std::size_t count;
    };
    // The query's fields are since, until and a list of addresses; an unset bound or an empty list
    // does not filter. The samples lie at 1000 (twice), 2000 and 3000 ms, so 1000 to 2000 finds
    // three and "since 2000" finds two. The last text would match all four rows if it were pasted
    // into the SQL, and must match none.
    const Case cases[] = {
        {"by short address", {std::nullopt, std::nullopt, {"3c4d"}}, 1},
        {"by IEEE address", {std::nullopt, std::nullopt, {"00124b0001020304"}}, 3},
        {"both ends included", {1000, 2000, {}}, 3},
        {"since only", {2000, std::nullopt, {}}, 2},
        {"until only", {std::nullopt, 999, {}}, 0},
        {"a node and a range", {2000, 3000, {"796f"}}, 2},
        {"a text that is no address", {std::nullopt, std::nullopt, {"' OR 1=1 --"}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.samples(c.query).size(), c.count) << c.what;
    ASSERT_EQ(store.availability({}).size(), 1u);
    EXPECT_FALSE(store.availability({})[0].online);
    EXPECT_EQ(store.logLineCount(), 1);
}

// Samples reach the file after a second on the clock or as soon as 1000 are waiting; countOnDisk()
// looks from outside to see which have.
TEST_F(HistoryStoreTest, WritesInBatchesOfASecondOrAThousandSamples) {
    HistoryStore store(clock_);
    QString error;
    ASSERT_TRUE(store.open(path_, &error)) << error.toStdString();
    for (int i = 0; i < 10; ++i)
        store.addSample({i, "796f", "", static_cast<std::uint16_t>(i)});
    EXPECT_EQ(countOnDisk(), 0u);
    // One millisecond short of the second, to pin the limit exactly: nothing at 999 ms, all ten at
    // 1000 ms.
    clock_.advance(999);
    EXPECT_EQ(countOnDisk(), 0u);
    clock_.advance(1);
    EXPECT_EQ(countOnDisk(), 10u);

    // The clock stands still from here on, so only the number of waiting samples can cause a
    // write.
    for (int i = 0; i < 999; ++i)
        store.addSample({i, "796f", "", 1});
    EXPECT_EQ(countOnDisk(), 10u);
    store.addSample({1000, "796f", "", 1});  // the thousandth goes at once
    // The 10 of the first batch and the 1000 of the second.
    EXPECT_EQ(countOnDisk(), 1010u);
    EXPECT_EQ(store.waiting(), 0u);
}

TEST_F(HistoryStoreTest, PrunesWhatIsOlder) {
    HistoryStore store(clock_);
    QString error;
    ASSERT_TRUE(store.open(path_, &error));
    store.addSample({100, "796f", "", 1});
    store.addSample({200, "796f", "", 2});
    store.addAvailability({150, "796f", "", true});
    store.addLogLine(199, "x");
    // The limit itself is kept. Before 200 lie the sample at 100, the availability at 150 and the
    // log line at 199, so the result counts all three kinds of record, and the sample at 200
    // stays.
    EXPECT_EQ(store.pruneBefore(200), 3);
    ASSERT_EQ(store.samples({}).size(), 1u);
    EXPECT_EQ(store.samples({})[0].wallMs, 200);
}

TEST_F(HistoryStoreTest, RefusesANewerVersionAndAForeignDatabase) {
    struct Case {
        const char* what;
        int version;
        bool table;
        const char* says;
    };
    // Version 0 is also what SQLite gives a brand-new file, which a store does accept in the other
    // tests. In the second case it is therefore the unknown table that marks the file as someone
    // else's.
    const Case cases[] = {
        {"a newer Pellicor's", 2, true,
         "newer Pellicor (history version 2; this one reads up to 1)"},
        {"someone else's database", 0, true, "not a Pellicor history"},
    };
    for (const Case& c : cases) {
        // Each case needs a new file, as creating the table again in the old one would fail.
        QFile::remove(path_);
        makeFile(c.version, c.table);
        HistoryStore store(clock_);
        QString error;
        EXPECT_FALSE(store.open(path_, &error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << c.what << ": " << error.toStdString();
    }
    // Not SQLite at all.
    QFile junk(path_);
    QFile::remove(path_);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Long enough to be a database page, but without the header that SQLite expects at the start.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    HistoryStore store(clock_);
    QString error;
    EXPECT_FALSE(store.open(path_, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot open the history ")))
        << error.toStdString();
}

// The writer of the kill test, run as a child process of this test executable.
TEST(HistoryCrash, Writer) {
    // Set only by the parent test, so an ordinary run of the whole executable skips this endless
    // writer.
    const QByteArray path = qgetenv("PELLICOR_HISTORY_WRITER");
    if (path.isEmpty())
        GTEST_SKIP() << "the child of HistoryStoreTest.KilledWriterLosesAtMostTheLastBatch";
    test::CoreTestApp();
    RealClock clock;
    HistoryStore store(clock);
    QString error;
    ASSERT_TRUE(store.open(QString::fromLocal8Bit(path), &error));
    // Has no end of its own; the parent kills the process.
    for (std::int64_t n = 0;; ++n) {
        // The raw value has 16 bits, so n is cut to fit: 65535 is followed by 0 again.
        store.addSample({n, "796f", "00124b0001020304", static_cast<std::uint16_t>(n & 0xffff)});
        // Printed after the call that filled a batch has returned. After sample n = 999 it reports
        // 1000, and those are in the file by then.
        if ((n + 1) % 1000 == 0) {
            std::printf("committed %lld\n", static_cast<long long>(n + 1));
            // Standard output is fully buffered when it goes to a pipe, so without the flush the
            // parent would see the numbers late.
            std::fflush(stdout);
        }
    }
}

TEST_F(HistoryStoreTest, KilledWriterLosesAtMostTheLastBatch) {
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Tells the child both that it is the writer and which file to write; the rest of the
    // environment is inherited.
    env.insert(QStringLiteral("PELLICOR_HISTORY_WRITER"), path_);
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    writer.setProcessEnvironment(env);
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=HistoryCrash.Writer")});
    ASSERT_TRUE(writer.waitForStarted(5000));
    long long committed = 0;
    QByteArray out;
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            // Output arrives in arbitrary pieces and is collected in out, so a line split between
            // two reads is still found whole.
            out += writer.readAllStandardOutput();
            const qsizetype at = out.lastIndexOf("committed ");
            if (at >= 0) {
                // Without its line end a number may be cut short, such as "committed 200" of
                // "committed 20000". Then end is -1 and committed keeps its last value until more
                // arrives.
                const qsizetype end = out.indexOf('\n', at);
                if (end > at)
                    committed = out.mid(at + 10, end - at - 10).toLongLong();
            }
            return committed >= 20000;
        },
        60000));
    // Mid-batch: the writer never stops adding.
    ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
    ASSERT_TRUE(writer.waitForFinished(5000));

    HistoryStore store(clock_);
    QString error;
    ASSERT_TRUE(store.open(path_, &error)) << error.toStdString();
    const std::size_t kept = store.samples({}).size();
    // At least, not exactly: the writer may have finished more batches between its last line read
    // here and the signal.
    EXPECT_GE(kept, static_cast<std::size_t>(committed));
    // A batch is written whole or not at all. A writer killed while adding sample 23456 leaves
    // 23000 rows, or the count would show part of a batch.
    EXPECT_EQ(kept % 1000, 0u) << "only whole batches";
    {
        // The inner block ends the query and the handle before the connection is removed.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path_);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // SQLite answers with a single row "ok" when it finds no damage, and with rows that
        // describe the problems otherwise.
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

}  // namespace
}  // namespace pellicor
