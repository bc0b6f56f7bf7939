// The log's lines without a window: what is kept in memory when the journal fails, the journal's
// cap, a save of what was there at a given moment, the journal's files without a name, and the
// texts as the log shows them.

#include "files/UnlinkedFiles.h"
#include "log/LogBook.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

namespace pellicor::testing {
namespace {

// 2024-05-01 12:00:00.005 local time, and the text of its stamp.
std::int64_t Noon() {
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 5)).toMSecsSinceEpoch();
}

std::string Saved(LogBook& book, const LogBook::Snapshot& snapshot) {
    QBuffer out;
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    EXPECT_EQ(book.writeTo(out, snapshot).toStdString(), "");
    return out.data().toStdString();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    EXPECT_EQ(at, text.size()) << "the last line has no end";
    return lines;
}

// TMPDIR names a folder of the test's own while the fixture lives.
class LogBookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(base.isValid());
        hadTmpDir = qEnvironmentVariableIsSet("TMPDIR");
        savedTmpDir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(base.path()));
    }
    void TearDown() override {
        if (hadTmpDir)
            qputenv("TMPDIR", savedTmpDir);
        else
            qunsetenv("TMPDIR");
    }

    // The files this process holds open in the temporary folder, and their sizes.
    std::vector<std::int64_t> OpenFilesInTmpDir() const {
        std::vector<std::int64_t> sizes;
        const QByteArray folder = QFile::encodeName(QDir(base.path()).canonicalPath()) + "/";
        for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System)) {
            const QByteArray link = QFile::encodeName("/proc/self/fd/" + fd);
            char target[4096];
            const ssize_t n = ::readlink(link.constData(), target, sizeof target);
            struct stat st {};
            if (n > 0 && QByteArray(target, n).startsWith(folder) &&
                ::stat(link.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
                sizes.push_back(st.st_size);
            }
        }
        return sizes;
    }

    QTemporaryDir base;
    bool hadTmpDir = false;
    QByteArray savedTmpDir;
};

// Without a journal the book keeps the most recent 100,000 lines with their times; a save writes
// them after a line that says how many older lines were lost and why.
TEST_F(LogBookTest, WithoutAJournalTheMostRecent100000LinesAreSaved) {
    qputenv("TMPDIR", QFile::encodeName(base.filePath(QStringLiteral("missing"))));
    LogBook book;
    const std::int64_t noon = Noon();
    for (int n = 0; n < 100'005; ++n)
        book.append(QStringLiteral("\r\nline %1").arg(n), noon + n);
    EXPECT_EQ(book.lineCount(), 100'005);
    EXPECT_EQ(book.memoryLines(), 100'000);
    EXPECT_NE(book.journalError().toStdString().find("missing\" does not exist"), std::string::npos)
        << book.journalError().toStdString();

    const std::vector<std::string> lines = Lines(Saved(book, book.snapshot()));
    ASSERT_EQ(lines.size(), 100'001u);
    EXPECT_EQ(lines[0].rfind("# 5 older lines were lost: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(book.journalError().toStdString()), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "2024-05-01 12:00:00.010\tline 5");
    EXPECT_EQ(lines[100'000], "2024-05-01 12:01:40.009\tline 100004");
    EXPECT_EQ(OpenFilesInTmpDir(), std::vector<std::int64_t>{});
}

// The journal keeps two segments: when the newer is full the older goes, and a save starts with
// a line that says how many lines went.
TEST_F(LogBookTest, TheJournalKeepsTwoSegmentsAndSaysHowManyLinesWereDropped) {
    LogBook book;
    EXPECT_EQ(book.segmentBytes(), 536'870'912);
    book.setSegmentBytes(290);  // ten lines of 29 bytes
    for (int n = 0; n < 45; ++n) {
        book.append(QStringLiteral("n=%1").arg(n, 2, 10, QLatin1Char('0')), Noon());
        book.flush();
        const std::vector<std::int64_t> files = OpenFilesInTmpDir();
        ASSERT_LE(files.size(), 2u) << n;
        for (const std::int64_t size : files)
            ASSERT_LE(size, 290) << n;
    }
    EXPECT_EQ(book.droppedLines(), 30);

    const std::vector<std::string> lines = Lines(Saved(book, book.snapshot()));
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0].rfind("# 30 older lines were dropped: ", 0), 0u) << lines[0];
    for (int n = 30; n < 45; ++n)
        EXPECT_EQ(lines[n - 29], "2024-05-01 12:00:00.005\tn=" + std::to_string(n));
}

// A snapshot saves the lines there were when it was taken, from the journal or from memory,
// whatever comes after: more lines, dropped segments, a new opening.
TEST_F(LogBookTest, ASnapshotSavesWhatWasThere) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::string firstLine;  // "" when the save starts with the lines
    };
    const std::vector<Case> cases{
        {"from the journal", [] {}, ""},
        {"from memory",
         [&] { qputenv("TMPDIR", QFile::encodeName(base.filePath(QStringLiteral("missing")))); },
         "# "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        LogBook book;
        book.setSegmentBytes(290);
        for (int n = 0; n < 12; ++n)
            book.append(QStringLiteral("n=%1").arg(n, 2, 10, QLatin1Char('0')), Noon());
        const LogBook::Snapshot snapshot = book.snapshot();
        for (int n = 12; n < 40; ++n)  // the journal drops the first two segments
            book.append(QStringLiteral("n=%1").arg(n, 2, 10, QLatin1Char('0')), Noon());
        book.clear();
        book.append(QStringLiteral("new"), Noon());

        std::vector<std::string> lines = Lines(Saved(book, snapshot));
        if (!c.firstLine.empty()) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0].rfind(c.firstLine, 0), 0u) << lines[0];
            lines.erase(lines.begin());
        }
        ASSERT_EQ(lines.size(), 12u);
        for (int n = 0; n < 12; ++n) {
            EXPECT_EQ(lines[n], "2024-05-01 12:00:00.005\tn=" + std::string(n < 10 ? "0" : "") +
                                    std::to_string(n));
        }
        EXPECT_EQ(Lines(Saved(book, book.snapshot())).back(), "2024-05-01 12:00:00.005\tnew");
        qputenv("TMPDIR", QFile::encodeName(base.path()));
    }
}

// Both ways of making a file without a name leave nothing in the folder and give a file that
// reads back what was written.
TEST_F(LogBookTest, AnUnlinkedFileLeavesNothingInTheFolder) {
    for (const bool useTmpFile : {true, false}) {
        SCOPED_TRACE(useTmpFile ? "O_TMPFILE" : "named, then unlinked");
        int error = 0;
        const int fd = OpenUnlinkedFile(base.path(), "pellicor-log-XXXXXX.txt", useTmpFile, &error);
        ASSERT_GE(fd, 0) << error;
        EXPECT_EQ(
            QDir(base.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
        ASSERT_EQ(::write(fd, "abc", 3), 3);
        char back[3] = {};
        EXPECT_EQ(::pread(fd, back, 3, 0), 3);
        EXPECT_EQ(std::string(back, 3), "abc");
        ::close(fd);
    }
    int error = 0;
    EXPECT_EQ(OpenUnlinkedFile(base.filePath(QStringLiteral("missing")), "pellicor-log-XXXXXX.txt",
                               true, &error),
              -1);
    EXPECT_EQ(error, ENOENT);
}

// Every byte from 0x80 to 0x9F: a Windows-1252 character, or one of the five the code page
// leaves undefined as "<XX>"; never a C1 control. Controls below 0x20 and DEL as pictures.
TEST(LogTextTest, RepliesReadAsWindows1252WithEveryControlVisible) {
    for (int b = 0x80; b <= 0x9f; ++b) {
        SCOPED_TRACE(b);
        const QString text = LogTextOfBytes(QByteArray(1, static_cast<char>(b)));
        if (b == 0x81 || b == 0x8d || b == 0x8f || b == 0x90 || b == 0x9d) {
            EXPECT_EQ(text, QStringLiteral("<%1>").arg(b, 2, 16).toUpper());
        } else {
            ASSERT_EQ(text.size(), 1);
            EXPECT_GE(text[0].unicode(), 0x100);
        }
    }
    EXPECT_EQ(LogTextOfBytes("\x85\x80\x9b"), QStringLiteral("\u2026\u20ac\u203a"));
    EXPECT_EQ(LogText(u"a\r\n\x1b\x7f\u0085\u00a0\u00ff"),
              QStringLiteral("a\u240d\u240a\u241b\u2421<85>\u00a0\u00ff"));
}

}  // namespace
}  // namespace pellicor::testing
