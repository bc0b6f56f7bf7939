// The message log over a long run: the view capped at its most recent lines, the journal of the
// opening holding every line with its arrival time, "Save Log As…", a new journal per opening,
// and the view following new lines only while it is at its end.

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest/QTest>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>

#include "app/MainWindowFixture.h"
#include "sim/AdapterModel.h"
#include "support/FakeLinkWindowTest.h"
#include "support/Unprivileged.h"
#include "ui/MessageLog.h"

namespace pellicor::testing {
namespace {

// Milliseconds since 1970 of a local date and time.
std::int64_t LocalMs(int year, int month, int day, int h, int m, int s, int ms) {
    return QDateTime(QDate(year, month, day), QTime(h, m, s, ms)).toMSecsSinceEpoch();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

class MessageLogTest : public MainWindowTest {
  protected:
    MessageLog& Log() { return dlg->logPanel().messageLog(); }
    QPlainTextEdit* View() { return dlg->item<QPlainTextEdit>(idc::kLog); }

    // An ADC reply whose value is n: "796f P0_0 ADC value:" and n in four hex digits.
    void Adc(int n) {
        Receive(CMD_ADC, {0x79, 0x6f, static_cast<std::uint8_t>(n >> 8),
                          static_cast<std::uint8_t>(n & 0xff)});
    }
    static QString AdcText(int n) {
        return QStringLiteral("796f P0_0 ADC value:%1").arg(n, 4, 16, QLatin1Char('0'));
    }
    // The view's lines from..to as the view shows them.
    static QString AdcLines(int from, int to) {
        QStringList lines;
        for (int n = from; n <= to; ++n)
            lines << AdcText(n);
        return lines.join(QLatin1Char('\n'));
    }

    QString SavePath() const { return exeDir.filePath(QStringLiteral("saved.txt")); }
    void SaveLogAs(const QString& path) {
        prompts.saveAnswer = path;
        Log().saveAs();
    }
    // The text of the first line the view shows.
    QString TopLine() { return View()->cursorForPosition(QPoint(0, 0)).block().text(); }
};

TEST_F(MessageLogTest, ViewHoldsTheMostRecentLinesAndTheJournalEveryLine) {
    struct Case {
        const char* name;
        int lines;
        bool oneBatch;
        QString view;
    };
    const std::vector<Case> cases{
        {"below the cap", 2, false, "\n" + AdcLines(0, 1)},
        {"at the cap: the first line stays empty", 3, false, "\n" + AdcLines(0, 2)},
        {"one over", 4, false, AdcLines(1, 3)},
        {"far over", 10, false, AdcLines(7, 9)},
        {"a batch longer than the cap", 10, true, AdcLines(7, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg->OnRefresh();
        Log().setCapLines(3);
        {
            std::optional<MessageLog::Batch> batch;
            if (c.oneBatch)
                batch.emplace(Log());
            for (int n = 0; n < c.lines; ++n)
                Adc(n);
        }
        EXPECT_EQ(LogText(), c.view);
        EXPECT_LE(View()->document()->blockCount(), 4);

        EXPECT_EQ(Log().book().journalError(), QString());
        QString reason;
        ASSERT_TRUE(Log().saveTo(SavePath(), &reason)) << reason.toStdString();
        const QList<QByteArray> journal = ReadFile(SavePath()).split('\n');
        ASSERT_EQ(journal.size(), c.lines + 1);  // and the end of the last line
        for (int n = 0; n < c.lines; ++n)
            EXPECT_TRUE(journal[n].endsWith("\t" + AdcText(n).toUtf8())) << journal[n].data();
    }
}

TEST_F(MessageLogTest, LinesInABatchShowWhenItEnds) {
    {
        const MessageLog::Batch outer(Log());
        Adc(1);
        {
            const MessageLog::Batch inner(Log());
            Adc(2);
        }
        EXPECT_EQ(LogText(), "");  // the outer batch still runs
        // The journal has them already, in order.
        QString reason;
        ASSERT_TRUE(Log().saveTo(SavePath(), &reason)) << reason.toStdString();
        EXPECT_EQ(ReadFile(SavePath()).count('\n'), 2);
    }
    EXPECT_EQ(LogText(), "\n" + AdcLines(1, 2));
}

TEST_F(MessageLogTest, SaveLogAsWritesEveryLineOfTheOpeningWithItsArrivalTime) {
    Log().setCapLines(2);
    clock.setWallMs(LocalMs(2024, 5, 1, 23, 59, 59, 998));
    Adc(1);
    clock.advance(1);
    Adc(2);
    clock.advance(1);  // the next day
    Receive(CMD_SET_SERIAL, {'O', 'K'});
    clock.advance(1234);
    Receive(CMD_NODE_DATA, {0x00, 0x0a, 0x02, 0x7f, 0x80});
    Receive(CMD_SET_SERIAL, {0x0a, 0x09});  // control characters as pictures: one line each
    ASSERT_EQ(LogText(), "000a Len:02 7f 80\nBaud:\u240a\u2409");  // in the view as in the file

    // The menu of the view: its own Copy and Select All, and Save Log As….
    const std::unique_ptr<QMenu> menu(Log().createContextMenu());
    QStringList texts;
    QAction* save = nullptr;
    for (QAction* action : menu->actions()) {
        const QString text =
            action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        texts << text;
        if (text == QStringLiteral("Save Log As…"))
            save = action;
    }
    EXPECT_TRUE(texts.contains("Copy")) << texts.join(',').toStdString();
    EXPECT_TRUE(texts.contains("Select All")) << texts.join(',').toStdString();
    ASSERT_NE(save, nullptr) << texts.join(',').toStdString();

    prompts.saveAnswer = SavePath();
    save->trigger();
    EXPECT_EQ(prompts.saveDialogs, 1);
    EXPECT_EQ(prompts.lastSuggestedName, "pellicor-log-2024-05-02-000001.txt");
    EXPECT_EQ(prompts.lastSuffix, "txt");
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    EXPECT_EQ(ReadFile(SavePath()),
              "2024-05-01 23:59:59.998\t796f P0_0 ADC value:0001\n"
              "2024-05-01 23:59:59.999\t796f P0_0 ADC value:0002\n"
              "2024-05-02 00:00:00.000\tBaud:OK\n"
              "2024-05-02 00:00:01.234\t000a Len:02 7f 80\n"
              "2024-05-02 00:00:01.234\tBaud:\u240a\u2409\n");

    // A cancelled dialog writes nothing; a later save replaces the file with the longer journal.
    QFile::remove(SavePath());
    SaveLogAs(QString());
    EXPECT_FALSE(QFile::exists(SavePath()));
    Adc(3);
    SaveLogAs(SavePath());
    EXPECT_EQ(ReadFile(SavePath()).count('\n'), 6);
}

TEST_F(MessageLogTest, AFailedSaveIsReportedWithTheFileAndTheReason) {
    Adc(1);
    QDir(exeDir.path()).mkdir(QStringLiteral("folder"));
    const QStringList paths{exeDir.filePath(QStringLiteral("missing/log.txt")),
                            exeDir.filePath(QStringLiteral("folder"))};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        prompts.messages.clear();
        SaveLogAs(path);
        ASSERT_EQ(prompts.messages.size(), 1);
        const QString prefix =
            "Cannot save the log to \"" + QDir::toNativeSeparators(path) + "\": ";
        EXPECT_TRUE(prompts.messages[0].startsWith(prefix)) << prompts.messages[0].toStdString();
        EXPECT_GT(prompts.messages[0].size(), prefix.size());  // the reason
    }
    EXPECT_FALSE(QFile::exists(paths[0]));
}

TEST_F(MessageLogTest, CtrlSInTheLogAsksWhereToSave) {
    dlg->show();
    QApplication::setActiveWindow(dlg.get());
    View()->setFocus();
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(prompts.saveDialogs, 1);
}

// Close Port and Refresh: the next line starts a new journal holding only the new opening's
// lines.
TEST_F(MessageLogTest, EveryOpeningHasAJournalOfItsOwn) {
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const std::vector<Case> cases{
        {"Close Port",
         [this] {
             dlg->item<QComboBox>(idc::kComPort)->setCurrentIndex(0);
             dlg->OnOpenPort();
             RunJob();
             ASSERT_TRUE(dlg->portOpen());
             dlg->OnOpenPort();
             ASSERT_FALSE(dlg->portOpen());
         }},
        {"Refresh", [this] { dlg->OnRefresh(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Adc(1);
        ASSERT_EQ(Log().book().lineCount(), 1);
        c.close();
        EXPECT_EQ(Log().book().lineCount(), 0);
        EXPECT_EQ(LogText(), "");

        Adc(2);
        SaveLogAs(SavePath());
        EXPECT_TRUE(ReadFile(SavePath()).endsWith("\t" + AdcText(2).toUtf8() + "\n"));
        EXPECT_EQ(ReadFile(SavePath()).count('\n'), 1);
        dlg->OnRefresh();
    }
}

TEST_F(MessageLogTest, TheViewFollowsAtItsEndAndStaysPutWhenScrolledUp) {
    dlg->show();
    Log().setCapLines(300);
    QScrollBar* bar = View()->verticalScrollBar();
    for (int n = 0; n < 200; ++n)
        Adc(n);
    QApplication::processEvents();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Scrolled up, new lines leave the view where it is, also while old lines leave the top.
    bar->setValue(100);
    const QString top = TopLine();
    ASSERT_EQ(top, AdcText(99));  // the first line of the view is empty
    for (int n = 200; n < 250; ++n)
        Adc(n);
    EXPECT_EQ(bar->value(), 100);
    {
        const MessageLog::Batch batch(Log());
        for (int n = 250; n < 350; ++n)
            Adc(n);
    }
    QApplication::processEvents();
    EXPECT_EQ(LogText().section('\n', 0, 0), AdcText(50));
    EXPECT_EQ(TopLine(), top);
    EXPECT_FALSE(Log().following());

    // Back at the end it follows again, also over lines that wrap when they are laid out.
    bar->setValue(bar->maximum());
    std::vector<std::uint8_t> wide{0x79, 0x6f, 200};
    wide.resize(203, 0xab);
    for (int n = 0; n < 5; ++n) {
        Receive(CMD_NODE_DATA, wide);
        QApplication::processEvents();
        EXPECT_EQ(bar->value(), bar->maximum());
    }
    Adc(0x1234);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(Log().following());

    // A narrower view wraps more lines: it stays at the end.
    View()->resize(View()->width() / 2, View()->height());
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
}

// Set-serial replies carry the text of an ANSI program: its bytes read as Windows-1252. Controls
// below 0x20 and DEL show as control pictures, the five bytes the code page leaves undefined as
// one visible escape each, and no C1 control reaches the view or the saved file.
TEST_F(MessageLogTest, ReplyTextIsWindows1252WithControlsMadeVisible) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        QString text;
    };
    const std::vector<Case> cases{
        {{0x85, 0x9b}, QStringLiteral("Baud:\u2026\u203a")},
        {{0x81, 0x8d}, QStringLiteral("Baud:<81><8D>")},
        {{0x8f, 0x90}, QStringLiteral("Baud:<8F><90>")},
        {{0x9d, 0x80}, QStringLiteral("Baud:<9D>\u20ac")},
        {{0x0d, 0x7f}, QStringLiteral("Baud:\u240d\u2421")},
        {{0xe9, 0xff}, QStringLiteral("Baud:\u00e9\u00ff")},
        {{'O', 0x00}, QStringLiteral("Baud:O")},
    };
    clock.setWallMs(LocalMs(2024, 5, 1, 12, 0, 0, 5));
    QStringList texts;
    for (const Case& c : cases) {
        Receive(CMD_SET_SERIAL, c.bytes);
        texts << c.text;
    }
    EXPECT_EQ(LogText().toStdString(), ("\n" + texts.join('\n')).toStdString());

    SaveLogAs(SavePath());
    const QList<QByteArray> saved = ReadFile(SavePath()).split('\n');
    ASSERT_EQ(saved.size(), static_cast<qsizetype>(cases.size()) + 1);
    for (std::size_t n = 0; n < cases.size(); ++n) {
        EXPECT_EQ(saved[static_cast<qsizetype>(n)].toStdString(),
                  "2024-05-01 12:00:00.005\t" + cases[n].text.toStdString());
    }
}

// The journal's folder: TMPDIR names a folder of the test's own, and the working folder is
// another one, so a journal made anywhere else than where it belongs is seen.
class MessageLogJournalTest : public MessageLogTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(base.isValid());
        hadTmpDir = qEnvironmentVariableIsSet("TMPDIR");
        savedTmpDir = qgetenv("TMPDIR");
        savedCwd = QDir::currentPath();
        ASSERT_TRUE(QDir(base.path()).mkpath(QStringLiteral("tmp")));
        ASSERT_TRUE(QDir(base.path()).mkpath(QStringLiteral("cwd")));
        // Others may search it: a case runs as an unprivileged user.
        ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        SetTmpDir(TmpDir());
        ASSERT_TRUE(QDir::setCurrent(CwdDir()));
        MessageLogTest::SetUp();
        clock.setWallMs(LocalMs(2024, 5, 1, 12, 0, 0, 5));
    }
    void TearDown() override {
        dlg.reset();
        QDir::setCurrent(savedCwd);
        if (hadTmpDir)
            qputenv("TMPDIR", savedTmpDir);
        else
            qunsetenv("TMPDIR");
    }

    static void SetTmpDir(const QString& path) { qputenv("TMPDIR", QFile::encodeName(path)); }
    QString TmpDir() const { return base.filePath(QStringLiteral("tmp")); }
    QString CwdDir() const { return base.filePath(QStringLiteral("cwd")); }
    // Every file under the test's folders (the temporary and the working folder).
    QStringList FilesLeft() const {
        QStringList files;
        QDirIterator it(base.path(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (!it.fileInfo().isDir())
                files << it.filePath();
        }
        return files;
    }
    // The text of the saved log's lines, each after its time.
    static QString Stamped(int n) {
        return QStringLiteral("2024-05-01 12:00:00.005\t") + AdcText(n);
    }

    QTemporaryDir base;
    bool hadTmpDir = false;
    QByteArray savedTmpDir;
    QString savedCwd;
};

// The journal only ever lives in an absolute, existing temporary folder it can write. When it
// cannot be written, Save Log As still saves the lines the log keeps in memory, after a first
// line that says why, also once the folder has recovered; the next opening has a journal again.
TEST_F(MessageLogJournalTest, AJournalThatCannotBeWrittenLeavesTheLinesInMemoryToSave) {
    std::optional<test::Unprivileged> unprivileged;
    rlimit fileSize{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &fileSize), 0);
    struct Case {
        const char* name;
        std::function<void()> breakFolder;  // before the opening's first line
        std::function<void()> recover;
        QStringList why;  // in the first line of the saved log
    };
    const QString missing = base.filePath(QStringLiteral("missing"));
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    const std::vector<Case> cases{
        {"TMPDIR names a folder that does not exist",
         [&] { SetTmpDir(missing); },
         [&] { ASSERT_TRUE(QDir().mkpath(missing)); },
         {missing, "does not exist"}},
        {"TMPDIR is a relative path",
         [&] {
             ASSERT_TRUE(QDir(CwdDir()).mkpath(QStringLiteral("journal")));
             SetTmpDir(QStringLiteral("journal"));
         },
         [&] { SetTmpDir(TmpDir()); },
         {"\"journal\"", "not an absolute path"}},
        {"the folder is read-only",
         [&] {
             ASSERT_EQ(::chmod(QFile::encodeName(TmpDir()).constData(), 0555), 0);
             unprivileged.emplace();
             ASSERT_TRUE(unprivileged->ok());
         },
         [&] {
             unprivileged.reset();
             ASSERT_EQ(::chmod(QFile::encodeName(TmpDir()).constData(), 0755), 0);
         },
         {TmpDir(), QString::fromLocal8Bit(std::strerror(EACCES))}},
        {"the folder is full after two lines",
         [&] {
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit small = fileSize;
             small.rlim_cur = 100;  // two lines of 49 bytes
             ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
         },
         [&] {
             ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &fileSize), 0);
             std::signal(SIGXFSZ, SIG_DFL);
         },
         {TmpDir(), tooLarge}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg->OnRefresh();
        clock.setWallMs(LocalMs(2024, 5, 1, 12, 0, 0, 5));
        prompts.messages.clear();
        c.breakFolder();
        for (int n = 1; n <= 3; ++n)
            Adc(n);
        EXPECT_EQ(FilesLeft(), QStringList());  // none in the working folder, none elsewhere
        c.recover();

        // Still this opening: what the log keeps in memory, after a line that says why.
        SaveLogAs(SavePath());
        EXPECT_EQ(prompts.messages, QStringList());
        const QList<QByteArray> saved = ReadFile(SavePath()).split('\n');
        EXPECT_EQ(saved.size(), 5);
        if (saved.size() != 5)
            continue;
        EXPECT_TRUE(saved[0].startsWith("# ")) << saved[0].toStdString();
        for (const QString& part : c.why)
            EXPECT_TRUE(QString::fromUtf8(saved[0]).contains(part)) << saved[0].toStdString();
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(saved[n].toStdString(), Stamped(n).toStdString());

        // The next opening has a journal again.
        dlg->OnRefresh();
        clock.setWallMs(LocalMs(2024, 5, 1, 12, 0, 0, 5));
        Adc(4);
        SaveLogAs(SavePath());
        EXPECT_EQ(prompts.messages, QStringList());
        EXPECT_EQ(ReadFile(SavePath()).toStdString(), Stamped(4).toStdString() + "\n");
    }
}

// The journal is unlinked as soon as it is made: whatever ends the program leaves nothing in the
// temporary folder, and the journal still holds every line.
TEST_F(MessageLogJournalTest, TheJournalLeavesNoFileInTheTemporaryFolder) {
    Adc(1);
    {
        const MessageLog::Batch batch(Log());
        Adc(2);
        Adc(3);
    }
    EXPECT_EQ(FilesLeft(), QStringList());
    SaveLogAs(SavePath());
    EXPECT_EQ(ReadFile(SavePath()).toStdString(),
              (Stamped(1) + "\n" + Stamped(2) + "\n" + Stamped(3) + "\n").toStdString());
}

// Frames that arrive in one burst reach the view in one insertion; a flood is handled over a few
// turns of the event loop (512 to 4,096 frames each, as long as a turn's 8 ms allow), every frame
// once and in order.
class MessageLogReceiverTest : public test::FakeLinkWindowTest {};

TEST_F(MessageLogReceiverTest, ABurstShowsInOneInsertionAndAFloodLosesNothing) {
    ports.addPort("COM1", &model);
    MakeWindow();
    dlg->item<QComboBox>(idc::kComPort)->setCurrentIndex(0);
    dlg->OnOpenPort();
    ASSERT_TRUE(ports.advanceUntil([&] { return !dlg->jobRunning(); }, 3600000));
    ASSERT_TRUE(dlg->portOpen());
    QCoreApplication::sendPostedEvents();
    auto* view = dlg->item<QPlainTextEdit>(idc::kLog);
    int insertions = 0;
    QObject::connect(view->document(), &QTextDocument::contentsChange, view,
                     [&](int, int, int added) { insertions += added > 0 ? 1 : 0; });

    struct Case {
        int frames;
        int maxInsertions;
    };
    int sent = 0;
    for (const Case c : {Case{500, 1}, Case{10'000, 20}}) {
        SCOPED_TRACE(c.frames);
        insertions = 0;
        for (int n = 0; n < c.frames; ++n, ++sent) {
            model.queueAdc(clock.nowMs() + 1, {0x79, 0x6f},
                           {static_cast<std::uint8_t>(sent >> 8), static_cast<std::uint8_t>(sent)});
        }
        ports.advance(2);
        for (int turn = 0; turn < 40; ++turn)
            QCoreApplication::sendPostedEvents();
        EXPECT_LE(insertions, c.maxInsertions);
        EXPECT_GE(insertions, 1);
    }

    const QStringList lines = view->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), sent + 1);
    for (int n = 0; n < sent; ++n) {
        ASSERT_EQ(
            lines[n + 1],
            QStringLiteral("796f P0_0 ADC value:%1").arg(n & 0xffff, 4, 16, QLatin1Char('0')));
    }
}

// The port goes away while the Save Log As dialog is open: the save writes what the log held
// when the dialog opened, not the new opening's empty log nor lines that came meanwhile.
TEST_F(MessageLogReceiverTest, ThePortLostWhileTheSaveDialogIsOpenSavesWhatWasThere) {
    ports.addPort("COM1", &model);
    MakeWindow();
    dlg->item<QComboBox>(idc::kComPort)->setCurrentIndex(0);
    dlg->OnOpenPort();
    ASSERT_TRUE(ports.advanceUntil([&] { return !dlg->jobRunning(); }, 3600000));
    ASSERT_TRUE(dlg->portOpen());
    QCoreApplication::sendPostedEvents();
    const auto deliver = [&](std::uint8_t value) {
        model.queueAdc(clock.nowMs() + 1, {0x79, 0x6f}, {0x00, value});
        ports.advance(2);
        QCoreApplication::sendPostedEvents();
    };
    deliver(1);
    deliver(2);

    prompts.whileSaveDialog = [&] {
        deliver(3);
        model.dropLine(clock.nowMs());
        ports.advance(1);
        QCoreApplication::sendPostedEvents();
    };
    prompts.saveAnswer = exeDir.filePath(QStringLiteral("saved.txt"));
    dlg->logPanel().messageLog().saveAs();
    EXPECT_FALSE(dlg->portOpen());
    EXPECT_EQ(prompts.messages, QStringList());
    const QList<QByteArray> saved = ReadFile(prompts.saveAnswer).split('\n');
    ASSERT_EQ(saved.size(), 3) << ReadFile(prompts.saveAnswer).toStdString();
    EXPECT_TRUE(saved[0].endsWith("\t796f P0_0 ADC value:0001"));
    EXPECT_TRUE(saved[1].endsWith("\t796f P0_0 ADC value:0002"));
}

}  // namespace
}  // namespace pellicor::testing
