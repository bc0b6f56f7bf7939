// pellicor-cli end to end: every command as a separate process on the real serial port over the
// simulated adapter's pseudo-terminal, one table of cases. Per case: the output for people and
// the JSON (time stamps masked), the exit code, the standard error, and the requests the adapter
// heard - the bytes the window writes for the same operation. The program runs as a copy in a
// temporary folder, so Manager.ini and FileRecive.txt are the ones beside it (a portable copy)
// and the port is ./adapter there, the simulator's link.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "capture/Pcapng.h"
#include "link/QSerialDevice.h"
#include "support/CoreTestApp.h"
#include "support/SimProcess.h"

#include <sys/stat.h>

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in the
// namespace QString belongs to. The two macros open and close that namespace when Qt is built with
// one, and expand to nothing otherwise.
QT_BEGIN_NAMESPACE
// Texts as texts in the test's messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace pellicor {
namespace {

using test::SimProcess;
using test::WaitUntil;

// What the window writes when it opens the port on the sample network: the address list, then
// node type and node info for the listed nodes 1a2b, 2b3c, 796f and the children 3c4d, 5e6f.
const QStringList kDiscovery{
    "0200130013",     "020015021a2b26", "020011021a2b22", "020015022b3c00",
    "020011022b3c04", "02001502796f01", "02001102796f05", "020015023c4d66",
    "020011023c4d62", "020015025e6f26", "020011025e6f22",
};

// For commands that must look a node up on the network first: the discovery requests come before
// the command's own, and the order counts because the whole list is compared.
QStringList WithDiscovery(const QStringList& requests) {
    return kDiscovery + requests;
}

// Names and settings for three nodes of the sample network; two share a name.
const char kManagerIni[] =
    "[00124b0001020304]\n1=Pump 1\n2=19200\n3=1\n4=2\n"
    "\n[00124b0001000003]\n1=Tank\n2=9600\n3=0\n4=0\n"
    "\n[00124b0001000004]\n1=Tank\n2=4800\n3=0\n4=4\n";

// Compared character by character, so the column widths are part of the expectation. The NAME to
// MODE cells come from kManagerIni: 3=1 gives flow 1, and 4=0, 4=2 and 4=4 give 8,N,1, 8,E,1 and
// 8,O,1. The two routers have no section there and show dashes. Children follow after all the
// top-level nodes here, while the Graphviz text puts them right after their parent.
const char kDiscoverOut[] =
    "SHORT  IEEE              TYPE        PARENT  NAME    BAUD   FLOW  MODE\n"
    "1a2b   00124b0001000001  router      -       -       -      -     -\n"
    "2b3c   00124b0001000002  router      -       -       -      -     -\n"
    "796f   00124b0001020304  end device  -       Pump 1  19200  1     8,E,1\n"
    "3c4d   00124b0001000003  end device  1a2b    Tank    9600   0     8,N,1\n"
    "5e6f   00124b0001000004  end device  1a2b    Tank    4800   0     8,O,1\n";

// The same tree for Graphviz.
const char kDiscoverDot[] =
    "digraph network {\n"
    "  node [fontname=\"sans-serif\"];\n"
    "  adapter [label=\"Adapter\\ncoordinator\", shape=doubleoctagon];\n"
    "  n1a2b [label=\"router 1a2b\\n00124b0001000001\", shape=box];\n"
    "  adapter -> n1a2b;\n"
    "  n3c4d [label=\"Tank\\nend device 3c4d\\n00124b0001000003\", shape=ellipse];\n"
    "  n1a2b -> n3c4d;\n"
    "  n5e6f [label=\"Tank\\nend device 5e6f\\n00124b0001000004\", shape=ellipse];\n"
    "  n1a2b -> n5e6f;\n"
    "  n2b3c [label=\"router 2b3c\\n00124b0001000002\", shape=box];\n"
    "  adapter -> n2b3c;\n"
    "  n796f [label=\"Pump 1\\nend device 796f\\n00124b0001020304\", shape=ellipse];\n"
    "  adapter -> n796f;\n"
    "}\n";

// Parsed before it is compared, so the layout is free. ExpectJson takes it as one document because
// its first line is a lone bracket and not a whole object. A cell shown as a dash for people is
// null here, and flow is a boolean instead of 1 or 0.
const char kDiscoverJson[] = R"([
  {"short": "1a2b", "ieee": "00124b0001000001", "type": "router", "parent": null,
   "name": null, "baud": null, "flow": null, "mode": null},
  {"short": "2b3c", "ieee": "00124b0001000002", "type": "router", "parent": null,
   "name": null, "baud": null, "flow": null, "mode": null},
  {"short": "796f", "ieee": "00124b0001020304", "type": "end device", "parent": null,
   "name": "Pump 1", "baud": 19200, "flow": true, "mode": "8,E,1"},
  {"short": "3c4d", "ieee": "00124b0001000003", "type": "end device", "parent": "1a2b",
   "name": "Tank", "baud": 9600, "flow": false, "mode": "8,N,1"},
  {"short": "5e6f", "ieee": "00124b0001000004", "type": "end device", "parent": "1a2b",
   "name": "Tank", "baud": 4800, "flow": false, "mode": "8,O,1"}
])";

// What one finished run of the program left behind, handed to the checks unmasked.
struct CliRun {
    // Stays -1 for a program that died from a signal or crashed. An expected 130 therefore means
    // that the program caught the interrupt and chose that code itself.
    int exit = -1;
    QString out;
    QString err;
};

// One row of the table. The rows use designated initializers, which C++ accepts only in
// declaration order, so a new field has to be placed where the existing rows can still name theirs
// in order. The defaults are expectations too: a row that leaves out exit, out, err or requests
// demands exit code 0, no output, no error text and a silent line.
struct Case {
    // Goes into the failure trace, so it has to tell the rows apart.
    const char* name;
    // Without --json when the row has a json text, since the loop adds the option for the second
    // run. A row that lists --json itself leaves json unset and has its output compared as plain
    // text.
    QStringList args;
    // The same code is expected of both runs. In the table 1 goes with no answer or no such node,
    // 2 with wrong or incomplete arguments and settings, 3 with the port, 4 with a file, and 130
    // with an interrupt.
    int exit = 0;
    const char* out = "";  // for people, time stamps as TIME and the folder as {dir}
    // The --json run's output (a document, or the objects of a stream one a line), compared as
    // JSON; nullptr: no --json run.
    const char* json = nullptr;
    // The complete list in order, so one request too many fails as well. In the requests used here
    // the last byte is the exclusive or of the bytes between the leading 02 and itself: for
    // 02009c02796f88, 00 ^ 9c ^ 02 ^ 79 ^ 6f = 88. A new row for another node needs that byte
    // worked out again.
    QStringList requests = {};               // heard by the adapter, in each run
    const char* err = "";                    // the people run's standard error
    const char* manager = kManagerIni;       // Manager.ini before each run; nullptr: none
    // Looked at only when manager is set. Leaving it null is a check of its own: the command must
    // not have changed a byte of the file.
    const char* managerAfter = nullptr;      // Manager.ini after each run (nullptr: as before)
    // The simulator is kept from row to row while this list stays equal, so each change of it
    // costs a restart.
    QStringList simArgs = {"--delay", "2"};  // the simulator's own settings
    // The test itself opens the port before the runs and keeps it for both of them.
    bool holdPort = false;                   // another program holds the port
    // Called once in each run, before interruptWhen is polled.
    std::function<void(SimProcess&)> whileOpen = {};      // once the program has the port open
    std::function<bool(SimProcess&)> interruptWhen = {};  // then SIGINT
    std::function<void(const CliRun&, SimProcess&)> check = {};  // more checks after each run
    // Matched against the people output as it came, without masking, for text whose numbers differ
    // from run to run. The --json run does not use it.
    const char* outPattern = nullptr;      // the people output as a pattern instead of `out`
    // No value and an empty value differ: without a value the program's standard input is left
    // open and silent, while an empty array closes it at once, so the program reads end of file
    // straight away.
    std::optional<QByteArray> input = {};  // the standard input, then closed
};

// The folder and the program's copy are made once for the suite. GoogleTest builds a new fixture
// object for each test, so the simulator belongs to one test and each test that needs it starts
// its own through EnsureSim.
class CliE2E : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        test::CoreTestApp();
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(dir_->isValid());
        program_ = dir_->filePath(QStringLiteral("pellicor-cli"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(PELLICOR_CLI_PATH), program_));
        // The owner's execute bit is added to the permissions the copy already has, since the
        // program could not be started without it.
        ASSERT_TRUE(
            QFile::setPermissions(program_, QFile::permissions(program_) | QFile::ExeOwner));
    }
    // Deleting the QTemporaryDir removes the folder with everything the tests wrote into it. Doing
    // it here, and not in a static object's destructor, keeps it ahead of the end of the process.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // Valid only between the suite's set-up and tear-down, as is PathIn, because both go through
    // dir_.
    static QString Dir() { return dir_->path(); }
    static QString PathIn(const QString& name) { return dir_->filePath(name); }

    // The simulator with these settings, at ./adapter beside the program.
    void EnsureSim(const QStringList& args) {
        // A running simulator with equal settings is kept. One that a row has killed no longer
        // counts as running, so the next row gets a fresh one even with the same settings.
        if (sim_ && sim_->running() && simArgs_ == args)
            return;
        // The old simulator goes first, because both would use the same link name.
        if (sim_)
            sim_->stop();
        sim_ = std::make_unique<SimProcess>(QStringLiteral(PELLICOR_SIM_PATH));
        simArgs_ = args;
        // A failed ASSERT leaves only this function, not the test that called it. Callers
        // therefore have to look at HasFatalFailure() before they use sim_.
        ASSERT_TRUE(sim_->start(args + QStringList{"--link", PathIn("adapter")}))
            << sim_->errorOutput().toStdString();
    }

    // Runs the program in the folder; whileOpen and interruptWhen as in Case.
    CliRun RunCli(const Case& c, const QStringList& args) {
        // The arguments come separately from the case because the caller may have added --json;
        // from the case itself only the input and the two hooks are used. If the program outlives
        // the wait below, QProcess kills it when this object is destroyed.
        QProcess process;
        // Relative names in the arguments, such as ./adapter and small.bin, are resolved from
        // here.
        process.setWorkingDirectory(Dir());
        process.start(program_, args);
        EXPECT_TRUE(process.waitForStarted(10000));
        // Closing the channel is what gives the program its end of file; the bytes queued before
        // it are still delivered. Without the close, a command that reads to the end would wait
        // for more.
        if (c.input) {
            process.write(*c.input);
            process.closeWriteChannel();
        }
        // The hooks act on a program that is already at work. Commands to the simulator sent
        // before the port is open could pass unheard, and an early interrupt would test the
        // start-up instead of the transfer.
        if (c.whileOpen || c.interruptWhen) {
            EXPECT_TRUE(WaitUntil([&] { return HoldsPort(process.processId()); }, 20000))
                << "the program did not open the port";
        }
        if (c.whileOpen)
            c.whileOpen(*sim_);
        // A condition that never comes true is recorded as a failure, but the interrupt is sent
        // all the same, so the program ends and the row does not have to sit out the long wait
        // below.
        if (c.interruptWhen) {
            EXPECT_TRUE(WaitUntil([&] { return c.interruptWhen(*sim_); }, 20000));
            ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        }
        EXPECT_TRUE(process.waitForFinished(90000))
            << "still running: " << args.join(' ').toStdString();
        CliRun run;
        // exitCode() means nothing after a crash or a death by signal, so such an end becomes -1,
        // which no row expects.
        run.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // The process has the simulator's terminal open.
    static bool HoldsPort(qint64 pid) {
        // Works through Linux's /proc, where each open descriptor is a symbolic link to what it
        // refers to. ./adapter is a link as well, so its target is resolved first and compared
        // with the target of each descriptor. For a process that has already gone the list is
        // empty and the answer is false.
        const QString terminal = QFile::symLinkTarget(PathIn("adapter"));
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        // The System filter is needed because these links lead to devices, pipes and sockets,
        // which QDir leaves out of a plain file listing.
        for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
            if (QFile::symLinkTarget(fds.filePath(fd)) == terminal)
                return true;
        }
        return false;
    }

    // Makes output comparable between runs. The pattern asks for milliseconds and takes a
    // following Z or offset such as +02:00 along with it, so a stamp printed without milliseconds
    // stays as it is and fails the comparison. The temporary folder's random name is replaced as
    // well.
    static QString Masked(QString text) {
        static const QRegularExpression time(
            QStringLiteral(R"(\d{4}-\d\d-\d\d[ T]\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)?)"));
        text.replace(time, QStringLiteral("TIME"));
        text.replace(Dir(), QStringLiteral("{dir}"));
        return text;
    }

    // A missing file reads as the text (none), so in a failure message it can be told from an
    // empty one.
    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    // The file is closed when this returns, so its bytes are there for a program started next.
    static void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // The JSON of the --json run against the expected text: one document, or (for a stream)
    // one object a line.
    static void ExpectJson(const QString& actual, const char* expected) {
        // The actual text is masked before it is parsed, which lets the expectations write TIME
        // and {dir} inside JSON strings.
        const QString masked = Masked(actual);
        const QStringList wantedLines =
            QString::fromUtf8(expected).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The shape is judged from the expected text alone: a stream has more than one line and
        // each is a whole object. The two adc records qualify. The set-node object spread over
        // three lines does not, since its first line ends in a comma, and is parsed whole.
        const bool stream =
            wantedLines.size() > 1 &&
            std::all_of(wantedLines.begin(), wantedLines.end(), [](const QString& l) {
                return l.startsWith(QLatin1Char('{')) && l.endsWith(QLatin1Char('}'));
            });
        const QStringList actualDocs =
            stream ? masked.split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList{masked};
        const QStringList wantedDocs =
            stream ? wantedLines : QStringList{QString::fromUtf8(expected)};
        // Stops here because the loop below uses one index for both lists.
        if (actualDocs.size() != wantedDocs.size()) {
            ADD_FAILURE() << "expected " << wantedDocs.size() << " JSON documents:\n"
                          << masked.toStdString();
            return;
        }
        for (qsizetype k = 0; k < wantedDocs.size(); ++k) {
            QJsonParseError error{};
            const auto got = QJsonDocument::fromJson(actualDocs[k].toUtf8(), &error);
            // A parse error is reported with the offending text; the comparison below then fails
            // too, as an unreadable text gives a null document.
            EXPECT_EQ(error.error, QJsonParseError::NoError) << actualDocs[k].toStdString();
            const auto want = QJsonDocument::fromJson(wantedDocs[k].toUtf8());
            // Guards the table itself: without it a mistyped expectation and unreadable output
            // would both be null documents and compare as equal.
            EXPECT_FALSE(want.isNull()) << "bad expectation: " << wantedDocs[k].toStdString();
            // Compares values, so spacing and the order of keys do not matter, while the order of
            // array elements does.
            EXPECT_EQ(got, want) << got.toJson(QJsonDocument::Compact).toStdString();
        }
    }

    // Shared by the whole suite and owned here: set-up creates it and tear-down deletes it.
    static QTemporaryDir* dir_;
    static QString program_;
    // Null until EnsureSim has run in this test, so a run without the simulator must not use a
    // case with hooks.
    std::unique_ptr<SimProcess> sim_;
    // The settings sim_ was last started with, without the link arguments EnsureSim adds.
    QStringList simArgs_;
};

QTemporaryDir* CliE2E::dir_ = nullptr;
QString CliE2E::program_;

// The hex data of the one file the adapter received, once it has ended it (a second without
// bytes); empty when none came.
QByteArray CompletedFile(SimProcess& sim) {
    // Kept outside the polling lambda so that the last list seen is still at hand after the wait.
    QStringList files;
    WaitUntil(
        [&] {
            files = sim.files();
            // Exactly one file is asked for, which holds only if the simulator was cleared before
            // the run.
            return files.size() == 1 && files[0].contains(QLatin1String(" complete "));
        },
        10000);
    if (files.size() != 1)
        return {};
    // An entry is four fields separated by spaces, with the data as hex in the last. With another
    // number of fields the result is empty and the caller's comparison fails.
    const QStringList fields = files[0].split(QLatin1Char(' '));
    return fields.size() == 4 ? QByteArray::fromHex(fields[3].toLatin1()) : QByteArray();
}

// Bytes the adapter has taken as file data so far.
qsizetype FileBytesSoFar(SimProcess& sim) {
    // Reads the same four-field entry as CompletedFile but does not wait, so it can be polled
    // during a transfer. Two hex digits make one byte, so 200 digits count as 100; before the file
    // has begun the answer is 0.
    const QStringList files = sim.files();
    if (files.size() != 1)
        return 0;
    const QStringList fields = files[0].split(QLatin1Char(' '));
    return fields.size() == 4 ? fields[3].size() / 2 : 0;
}

// Test data in which a lost, doubled or swapped byte shows. The values start 11, 48, 85, and since
// 37 is odd all 256 byte values occur before the sequence repeats, control characters and zero
// included.
QByteArray Patterned(int size) {
    QByteArray content;
    for (int i = 0; i < size; ++i)
        content.append(static_cast<char>((i * 37 + 11) & 0xFF));
    return content;
}

// Runs the table row by row, each row once for people and, if it has a json text, once more with
// --json. Both runs start from the same Manager.ini and a cleared simulator, so a row does not
// depend on the one before it. A failed EXPECT lets the remaining rows go on.
TEST_F(CliE2E, EveryCommandWritesWhatTheWindowWritesAndReportsItForPeopleAndScripts) {
    // The lambdas in the table capture small and big by reference, so both have to be declared
    // before it and live as long as it does.
    const QByteArray small = Patterned(120);
    // Long enough that the interrupt, sent once 100 bytes have arrived, still finds the transfer
    // under way.
    const QByteArray big = Patterned(5120);
    // One row names its node by short address, the other by IEEE address. Doubled quotes stand for
    // one, so the first name reads Tank "north". The empty flow cell of the second row means the
    // stored value, 0 for that node, is kept.
    const QString csv = QStringLiteral(
        "node,name,baud,flow,mode\n"
        "3c4d,\"Tank \"\"north\"\"\",9600,0,\"8,N,1\"\n"
        "00124b0001000004,Tank south,57600,,\"8,O,1\"\n");

    // Numbers in the rows follow from each other. ADC values are hex and decimal of the same
    // reading: 01ff is 511, 0200 is 512. In the CSV row three nodes at 100 ms each need 0.3 s,
    // more than the 0.2 s asked for, hence the message on standard error. The settings a set-node
    // command leaves out come from the row's Manager.ini, so changing that text can change the
    // expected request as well.
    const Case cases[] = {
        {.name = "discover: the sample network in discovery order",
         .args = {"discover", "-p", "./adapter"},
         .out = kDiscoverOut,
         .json = kDiscoverJson,
         .requests = kDiscovery},
        {.name = "discover --dot: the same tree for Graphviz",
         .args = {"discover", "-p", "./adapter", "--dot"},
         .out = kDiscoverDot,
         .requests = kDiscovery},
        {.name = "usage: --dot and --json together",
         .args = {"discover", "-p", "./adapter", "--dot", "--json"},
         .exit = 2,
         .err = "--dot and --json do not go together: see 'pellicor-cli discover --help'\n"},
        {.name = "digital to a short address: no discovery",
         .args = {"digital", "-p", "./adapter", "796f"},
         .out = "Digital sent to 796f\n",
         .json = R"({"node": "796f", "request": "digital"})",
         .requests = {"02009c02796f88"}},
        {.name = "digital to a name: one discovery first",
         .args = {"digital", "-p", "./adapter", "Pump 1"},
         .out = "Digital sent to 796f\n",
         .requests = WithDiscovery({"02009c02796f88"})},
        {.name = "adc waits for the node's reply",
         .args = {"adc", "-p", "./adapter", "796f"},
         .out = "796f ADC value 01ff (511)\n",
         .json = R"({"time": "TIME", "node": "796f", "value": "01ff", "decimal": 511})",
         .requests = {"02004d02796f59"}},
        {.name = "adc --every: one record a request",
         .args = {"adc", "-p", "./adapter", "3c4d", "--every", "0.3", "--count", "2"},
         .out = "TIME  3c4d  0200  512\nTIME  3c4d  0200  512\n",
         .json =
             "{\"time\": \"TIME\", \"node\": \"3c4d\", \"value\": \"0200\", \"decimal\": 512}\n"
             "{\"time\": \"TIME\", \"node\": \"3c4d\", \"value\": \"0200\", \"decimal\": 512}\n",
         .requests = {"02004d023c4d3e", "02004d023c4d3e"}},
        {.name = "adc --every --csv: the nodes polled in order, 100 ms apart, as the Trends "
                 "window's CSV (scaled by Trends.ini, names quoted, no reply: no value)",
         .args = {"adc", "-p", "./adapter", "1a2b", "00124b0001020304", "0bad", "--every", "0.2",
                  "--count", "2", "--csv"},
         .out = "time,short address,IEEE address,name,raw,scaled\r\n"
                "TIME,1a2b,00124b0001000001,Node 1,291,291\r\n"
                "TIME,796f,00124b0001020304,\"Pump, \"\"one\"\"\",511,355.5\r\n"
                "TIME,0bad,,,,\r\n"
                "TIME,1a2b,00124b0001000001,Node 1,291,291\r\n"
                "TIME,796f,00124b0001020304,\"Pump, \"\"one\"\"\",511,355.5\r\n"
                "TIME,0bad,,,,\r\n",
         .requests = WithDiscovery({"02004d021a2b7e", "02004d02796f59", "02004d020bade9",
                                    "02004d021a2b7e", "02004d02796f59", "02004d020bade9"}),
         .err = "Asking every 0.3 s: 3 nodes take 100 ms each\n",
         .manager = "[00124b0001020304]\n1=Pump, \"one\"\n2=19200\n3=1\n4=2\n"},
        {.name = "adc without a reply: 2.7 s, then exit 1",
         .args = {"adc", "-p", "./adapter", "0bad"},
         .exit = 1,
         .requests = {"02004d020bade9"},
         .err = "No ADC reply from 0bad within 2.7 s\n"},
        {.name = "listen: the log's lines with their times; the file block saved",
         .args = {"listen", "-p", "./adapter", "--for", "1.5"},
         .out = "TIME\t796f announced: end device 00124b0001020304\n"
                "TIME\t796f P0_0 ADC value:01ff\n"
                "TIME\t796f Len:03 0a 0b 0c\n"
                "TIME\tfile block of 5 bytes starts {dir}/FileRecive.txt\n"
                "TIME\tBaud:OK\n",
         .json =
             "{\"time\": \"TIME\", \"kind\": \"announce\", \"short\": \"796f\", "
             "\"ieee\": \"00124b0001020304\", \"type\": \"end device\"}\n"
             "{\"time\": \"TIME\", \"kind\": \"line\", \"text\": \"796f P0_0 ADC value:01ff\"}\n"
             "{\"time\": \"TIME\", \"kind\": \"line\", \"text\": \"796f Len:03 0a 0b 0c\"}\n"
             "{\"time\": \"TIME\", \"kind\": \"file\", \"path\": \"{dir}/FileRecive.txt\", "
             "\"bytes\": 5, \"new\": true}\n"
             "{\"time\": \"TIME\", \"kind\": \"line\", \"text\": \"Baud:OK\"}\n",
         .whileOpen =
             [](SimProcess& sim) {
                 // The comma operator sends the command and then asks whether the simulator
                 // accepted it. The five commands give the five expected lines in the same order
                 // and have to fit into the 1.5 s of --for. 48656c6c6f is Hello in hex: five
                 // bytes, as the file line reports and the check below reads back.
                 for (const char* command : {"announce 796f", "adc 796f", "data 796f 0a0b0c",
                                             "file 1 48656c6c6f", "serial"})
                     EXPECT_TRUE((sim.command(command), sim.lastCommandOk())) << command;
             },
         .check = [](const CliRun&,
                     SimProcess&) { EXPECT_EQ(ReadAll(PathIn("FileRecive.txt")), "Hello"); }},
        {.name = "listen --capture: every record on the line as pcapng",
         .args = {"listen", "-p", "./adapter", "--for", "1", "--capture", "capture.pcapng"},
         .out = "TIME\t796f P0_0 ADC value:01ff\n",
         .whileOpen =
             [](SimProcess& sim) {
                 // The first command makes a proper frame, the second puts a single byte on the
                 // line that belongs to none. Only the frame shows in the printed output, but the
                 // capture must hold both.
                 EXPECT_TRUE((sim.command("adc 796f"), sim.lastCommandOk()));
                 EXPECT_TRUE((sim.command("raw ee"), sim.lastCommandOk()));
             },
         .check =
             [](const CliRun&, SimProcess&) {
                 QFile file(PathIn("capture.pcapng"));
                 ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                 std::vector<FrameRecord> records;
                 // ReadCapture hands over the records one by one and returns an error text, which
                 // is empty on success.
                 EXPECT_EQ(ReadCapture(file, [&](FrameRecord&& r) { records.push_back(r); }),
                           QString());
                 // Fatal, because the lines below index the first two records.
                 ASSERT_EQ(records.size(), 2u);
                 EXPECT_EQ(records[0].direction, RecordDirection::FromAdapter);
                 EXPECT_EQ(records[0].kind, RecordKind::Frame);
                 // The frame as it was on the line: 79 6F is the node and 01 FF the value printed
                 // as 01ff. The closing B1 is the exclusive or of the bytes after the leading 02.
                 EXPECT_EQ(records[0].bytes,
                           (std::vector<std::uint8_t>{0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01,
                                                      0xFF, 0xB1}));
                 // The stray byte must be kept and marked as such, neither dropped nor joined to
                 // the frame before it.
                 EXPECT_EQ(records[1].kind, RecordKind::NotAFrame);
                 EXPECT_EQ(records[1].bytes, std::vector<std::uint8_t>{0xEE});
             }},
        {.name = "send: the request, then the file paced",
         .args = {"send", "-p", "./adapter", "796f", "small.bin"},
         .out = "Sent small.bin to 796f: 120 of 120 bytes\n",
         .json = R"({"node": "796f", "file": "{dir}/small.bin", "size": 120, "sent": 120,
                     "complete": true})",
         .requests = {"02005602796f42"},
         .check = [&small](const CliRun&,
                           SimProcess& sim) { EXPECT_EQ(CompletedFile(sim), small); }},
        {.name = "send, Ctrl+C in the middle: the reported bytes are at the node",
         .args = {"send", "-p", "./adapter", "796f", "big.bin"},
         .exit = 130,
         .requests = {"02005602796f42"},
         .interruptWhen = [](SimProcess& sim) { return FileBytesSoFar(sim) >= 100; },
         .check =
             [&big](const CliRun& run, SimProcess& sim) {
                 // The same sentence as the row's outPattern, but with a group around the count,
                 // because how far the transfer gets differs from run to run.
                 static const QRegularExpression report(QStringLiteral(
                     "^Sending big\\.bin cancelled: ([0-9,]+) of 5,120 bytes sent\\n$"));
                 const auto match = report.match(run.out);
                 ASSERT_TRUE(match.hasMatch()) << run.out.toStdString();
                 // The count is printed with thousands separators, so 1,234 has to become 1234
                 // before toInt() can read it.
                 const int sent = match.captured(1).remove(QLatin1Char(',')).toInt();
                 // The interrupt was sent only after the simulator had counted 100 bytes, so a
                 // smaller report would deny bytes that have arrived. The upper bound shows that
                 // the transfer was really cut short.
                 EXPECT_GE(sent, 100);
                 EXPECT_LT(sent, 5120);
                 // The reported number must be exactly what the node got: not bytes still queued
                 // in the program, and none missing.
                 EXPECT_EQ(CompletedFile(sim), big.left(sent));
             },
         .outPattern = "^Sending big\\.bin cancelled: [0-9,]+ of 5,120 bytes sent\\n$"},
        {.name = "set-node by short address and --ieee: the rest as stored",
         .args = {"set-node", "-p", "./adapter", "796f", "--ieee", "00124b0001020304", "--baud",
                  "57600"},
         .out = "SHORT  IEEE              NAME    BAUD   FLOW  MODE   RESULT\n"
                "796f   00124b0001020304  Pump 1  57600  1     8,E,1  sent, stored\n",
         .json = R"({"short": "796f", "ieee": "00124b0001020304", "name": "Pump 1",
                     "baud": 57600, "flow": true, "mode": "8,E,1", "sent": true,
                     "stored": true})",
         .requests = {"02004a05796f0401025e"},
         .managerAfter = "[00124b0001020304]\n1=Pump 1\n2=57600\n3=1\n4=2\n"
                         "\n[00124b0001000003]\n1=Tank\n2=9600\n3=0\n4=0\n"
                         "\n[00124b0001000004]\n1=Tank\n2=4800\n3=0\n4=4\n"},
        {.name = "set-node --from: the port once, one discovery, every row",
         .args = {"set-node", "-p", "./adapter", "--from", "nodes.csv"},
         .out = "SHORT  IEEE              NAME          BAUD   FLOW  MODE   RESULT\n"
                "3c4d   00124b0001000003  Tank \"north\"  9600   0     8,N,1  sent, stored\n"
                "5e6f   00124b0001000004  Tank south    57600  0     8,O,1  sent, stored\n",
         .json = R"([{"short": "3c4d", "ieee": "00124b0001000003", "name": "Tank \"north\"",
                      "baud": 9600, "flow": false, "mode": "8,N,1", "sent": true,
                      "stored": true},
                     {"short": "5e6f", "ieee": "00124b0001000004", "name": "Tank south",
                      "baud": 57600, "flow": false, "mode": "8,O,1", "sent": true,
                      "stored": true}])",
         .requests = WithDiscovery({"02004a053c4d0100003f", "02004a055e6f0400047e"}),
         .managerAfter = "[00124b0001020304]\n1=Pump 1\n2=19200\n3=1\n4=2\n"
                         "\n[00124b0001000003]\n1=Tank \"north\"\n2=9600\n3=0\n4=0\n"
                         "\n[00124b0001000004]\n1=Tank south\n2=57600\n3=0\n4=4\n"},
        {.name = "set-node: a stored name without a valid rate and no --baud is refused, nothing "
                 "sent",
         .args = {"set-node", "-p", "./adapter", "796f", "--ieee", "00124b0001020304"},
         .exit = 2,
         .err = "no stored baud rate for this node: give --baud\n",
         .manager = "[00124b0001020304]\n1=Pump 1\n2=38400x\n3=1\n4=2\n"},
        {.name = "set-node: no stored flow control and no --flow",
         .args = {"set-node", "-p", "./adapter", "796f", "--ieee", "00124b0001020304", "--baud",
                  "9600"},
         .exit = 2,
         .err = "no stored flow control for this node: give --flow\n",
         .manager = "[00124b0001020304]\n1=Pump 1\n4=2\n"},
        {.name = "set-node: a data mode left unchosen in the editor (4=-1) and no --mode",
         .args = {"set-node", "-p", "./adapter", "796f", "--ieee", "00124b0001020304", "--flow",
                  "0"},
         .exit = 2,
         .err = "no stored data mode for this node: give --mode\n",
         .manager = "[00124b0001020304]\n1=Pump 1\n2=19200\n3=1\n4=-1\n"},
        {.name = "set-node --from: a row without a baud for a node without a valid stored rate",
         .args = {"set-node", "-p", "./adapter", "--from", "nobaud.csv"},
         .exit = 2,
         .requests = kDiscovery,
         .err = "nobaud.csv:1: no stored baud rate for this node: fill its baud column\n",
         .manager = "[00124b0001020304]\n1=Pump 1\n3=1\n4=2\n"},
        {.name = "set-node: what is missing is given, the rest as stored",
         .args = {"set-node", "-p", "./adapter", "796f", "--ieee", "00124b0001020304", "--baud",
                  "4800", "--mode", "8,n,2"},
         .out = "SHORT  IEEE              NAME    BAUD  FLOW  MODE   RESULT\n"
                "796f   00124b0001020304  Pump 1  4800  1     8,N,2  sent, stored\n",
         .requests = {"02004a05796f00010159"},
         .manager = "[00124b0001020304]\n1=Pump 1\n3=1\n4=-1\n",
         .managerAfter = "[00124b0001020304]\n1=Pump 1\n3=1\n4=1\n2=4800\n"},
        {.name = "discover: unknown settings are empty cells and null, names' controls made safe",
         .args = {"discover", "-p", "./adapter"},
         .out = "SHORT  IEEE              TYPE        PARENT  NAME      BAUD  FLOW  MODE\n"
                "1a2b   00124b0001000001  router      -       -         -     -     -\n"
                "2b3c   00124b0001000002  router      -       -         -     -     -\n"
                "796f   00124b0001020304  end device  -       Pump\u241b[2J  -     -     8,E,1\n"
                "3c4d   00124b0001000003  end device  1a2b    -         -     -     -\n"
                "5e6f   00124b0001000004  end device  1a2b    -         -     -     -\n",
         .json = R"([
  {"short": "1a2b", "ieee": "00124b0001000001", "type": "router", "parent": null,
   "name": null, "baud": null, "flow": null, "mode": null},
  {"short": "2b3c", "ieee": "00124b0001000002", "type": "router", "parent": null,
   "name": null, "baud": null, "flow": null, "mode": null},
  {"short": "796f", "ieee": "00124b0001020304", "type": "end device", "parent": null,
   "name": "Pump\u001b[2J", "baud": null, "flow": null, "mode": "8,E,1"},
  {"short": "3c4d", "ieee": "00124b0001000003", "type": "end device", "parent": "1a2b",
   "name": null, "baud": null, "flow": null, "mode": null},
  {"short": "5e6f", "ieee": "00124b0001000004", "type": "end device", "parent": "1a2b",
   "name": null, "baud": null, "flow": null, "mode": null}
])",
         .requests = kDiscovery,
         .manager = "[00124b0001020304]\n1=Pump\x1b[2J\n2=\n3=on\n4=2\n"},
        {.name = "send -: the standard input read to its end, then sent as a file",
         .args = {"send", "-p", "./adapter", "796f", "-"},
         .out = "Sent standard input to 796f: 120 of 120 bytes\n",
         .json = R"({"node": "796f", "file": "-", "size": 120, "sent": 120, "complete": true})",
         .requests = {"02005602796f42"},
         .check = [&small](const CliRun&,
                           SimProcess& sim) { EXPECT_EQ(CompletedFile(sim), small); },
         .input = small},
        {.name = "send -: empty input is refused before anything is written",
         .args = {"send", "-p", "./adapter", "796f", "-"},
         .exit = 4,
         .err = "Cannot read file \"standard input\": nothing to send\n",
         .input = QByteArray()},
        {.name = "listen --capture to a path that cannot be written: exit 4 at once",
         .args = {"listen", "-p", "./adapter", "--capture", "missing/capture.pcapng"},
         .exit = 4,
         .err = "Cannot save the capture to \"missing/capture.pcapng\": No such file or "
                "directory\n"},
        {.name = "identify --json without an answer: null, as discover prints []",
         .args = {"identify", "-p", "./adapter", "--json"},
         .exit = 1,
         .out = "null\n",
         .requests = {},
         .err = "No device detected\n",
         .simArgs = {"--delay", "2", "--baud", "4800"}},
        {.name = "identify on a file that is no terminal says so",
         .args = {"identify", "-p", "/dev/null"},
         .exit = 3,
         .err = "open port /dev/null error 25: not a serial port\n"},
        {.name = "scan over ports that cannot be opened: a port error",
         .args = {"scan", "./nothing", "/dev/null"},
         .exit = 3,
         .err = "open port ./nothing error 2: no such device\n"
                "open port /dev/null error 25: not a serial port\n"},
        {.name = "identify: Testing Port's request and one second",
         .args = {"identify", "-p", "./adapter"},
         .out = "IEEE address  00124b0001000000\nType          coordinator\n"
                "PAN ID        1234\nChannel       11 (0x00000800)\n",
         .json = R"({"port": "./adapter", "ieee": "00124b0001000000", "type": "coordinator",
                     "pan": "1234", "channel": 11, "mask": "00000800"})",
         .requests = {"0200010001"}},
        {.name = "configure: Set All's three requests",
         .args = {"configure", "-p", "./adapter", "--pan", "1234", "--channel", "11", "--new-baud",
                  "9600", "--new-mode", "8,N,1"},
         .out = "Setting finish: PAN ID 1234, channel 11, 9600, 8,N,1, flow control off\n",
         .json = R"({"port": "./adapter", "pan": "1234", "channel": 11, "baud": 9600,
                     "flow": false, "mode": "8,N,1", "status": "Setting finish"})",
         .requests = {"0200f2021234d6", "0200f30400000800ff", "02004a0500000100014f"}},
        {.name = "scan finds the adapter at the setting it runs at (4800 8,N,2: attempt 2)",
         .args = {"scan", "./adapter"},
         .out = "PORT       BAUD  MODE   IEEE              TYPE         PAN   CHANNEL\n"
                "./adapter  4800  8,N,2  00124b0001000000  coordinator  1234  11 (0x00000800)\n",
         .json = R"([{"port": "./adapter", "baud": 4800, "mode": "8,N,2",
                      "ieee": "00124b0001000000", "type": "coordinator", "pan": "1234",
                      "channel": 11, "mask": "00000800"}])",
         .requests = {"0200010001"},  // the first attempt's is not heard at 8,N,1
         .simArgs = {"--delay", "2", "--baud", "4800", "--mode", "8,N,2"}},
        {.name = "a name of two nodes: exit 2, both listed, nothing sent",
         .args = {"digital", "-p", "./adapter", "Tank"},
         .exit = 2,
         .requests = kDiscovery,
         .err = "\"Tank\" names 2 nodes: 3c4d (00124b0001000003), 5e6f (00124b0001000004)\n"},
        {.name = "a stored name of no node on the network: exit 1",
         .args = {"adc", "-p", "./adapter", "Nobody"},
         .exit = 1,
         .requests = kDiscovery,
         .err = "node \"Nobody\" was not found on the network\n",
         .manager = "[00124b00010000ff]\n1=Nobody\n2=9600\n3=0\n4=0\n"},
        {.name = "a name against a silent adapter: no reply, not \"not found\"",
         .args = {"digital", "-p", "./adapter", "Pump 1"},
         .exit = 1,
         .err = "No reply from the adapter\n",
         .simArgs = {"--delay", "2", "--baud", "4800"}},
        {.name = "a NODE that is no address and no stored name: exit 2 at once, nothing written",
         .args = {"digital", "-p", "./adapter", "796"},
         .exit = 2,
         .err = "\"796\" is no address (four or sixteen hex digits) and no node's name in "
                "Manager.ini: see 'pellicor-cli digital --help'\n"},
        {.name = "seventeen hex digits are no IEEE address",
         .args = {"adc", "-p", "./adapter", "00124b00010203041"},
         .exit = 2,
         .err = "\"00124b00010203041\" is no address (four or sixteen hex digits) and no node's "
                "name in Manager.ini: see 'pellicor-cli adc --help'\n"},
        {.name = "an IEEE address with a final line break is no address",
         .args = {"adc", "-p", "./adapter", "00124b0001020304\n"},
         .exit = 2,
         .err = "\"00124b0001020304 \" is no address (four or sixteen hex digits) and no node's "
                "name in Manager.ini: see 'pellicor-cli adc --help'\n"},
        {.name = "the port goes away while listening",
         .args = {"listen", "-p", "./adapter"},
         .exit = 3,
         .err = "The port ./adapter was closed: the device is gone\n",
         .whileOpen = [](SimProcess& sim) { sim.kill(); }},
        {.name = "a file that cannot be read: nothing is written",
         .args = {"send", "-p", "./adapter", "796f", "missing.bin"},
         .exit = 4,
         .err = "Cannot open file \"{dir}/missing.bin\": No such file or directory\n"},
        {.name = "a port that does not exist",
         .args = {"discover", "-p", "./nothing"},
         .exit = 3,
         .err = "Open port error!!: no such device\n"},
        {.name = "a port another program holds is busy, not missing",
         .args = {"discover", "-p", "./adapter"},
         .exit = 3,
         .err = "Open port error!!: in use by another program\n",
         .holdPort = true},
        {.name = "busy in the configuration's words",
         .args = {"identify", "-p", "./adapter"},
         .exit = 3,
         .err = "open port ./adapter error 16: in use by another program\n",
         .holdPort = true},
        {.name = "usage: a missing NODE",
         .args = {"adc", "-p", "./adapter"},
         .exit = 2,
         .err = "NODE is missing: see 'pellicor-cli adc --help'\n"},
        {.name = "usage: set-node by short address needs the IEEE address for Manager.ini",
         .args = {"set-node", "-p", "./adapter", "796f", "--name", "X"},
         .exit = 2,
         .err = "the settings are kept under the node's IEEE address: give --ieee IEEE, or NODE "
                "as an IEEE address or a name\n"},
        {.name = "usage: an unknown command",
         .args = {"frobnicate"},
         .exit = 2,
         .err = "unknown command 'frobnicate': see 'pellicor-cli --help'\n"},
    };

    // The input files are written once for the whole table, since the rows only read them.
    // Manager.ini is different and is written again before each run.
    WriteFile(PathIn("small.bin"), small);
    WriteFile(PathIn("big.bin"), big);
    WriteFile(PathIn("nodes.csv"), csv.toUtf8());
    WriteFile(PathIn("nobaud.csv"), "00124b0001020304,,,1,\n");
    // Used by the CSV row: 511 * 0.5 + 100 = 355.5 for node 796f. Node 1a2b has no section, so its
    // 291 comes out unscaled.
    WriteFile(PathIn("Trends.ini"), "[00124b0001020304]\nscale=0.5\noffset=100\nunit=kPa\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnsureSim(c.simArgs);
        // True after any fatal failure in this test so far, so an ASSERT that failed inside an
        // earlier row's check also ends the table here.
        if (HasFatalFailure())
            return;
        // Lives for one row, so the port is free again before the next. It is opened after
        // EnsureSim because the link has to exist by then.
        std::unique_ptr<QSerialDevice> holder;
        if (c.holdPort) {
            holder = std::make_unique<QSerialDevice>();
            ASSERT_TRUE(holder->open(PathIn("adapter").toStdString()));
        }
        for (const bool json : {false, true}) {
            if (json && c.json == nullptr)
                continue;
            SCOPED_TRACE(json ? "--json" : "for people");
            // Written anew for the second run too: set-node changes the file, and the --json run
            // must start from the same settings as the first.
            if (c.manager)
                WriteFile(PathIn("Manager.ini"), c.manager);
            else
                QFile::remove(PathIn("Manager.ini"));
            // The listen row expects a file that is newly started, which would not hold in the
            // second run with the first run's file still there.
            QFile::remove(PathIn("FileRecive.txt"));
            // Forgets the requests and files of the run before. The request list is compared
            // whole, and CompletedFile accepts only a single file.
            sim_->command("clear");

            const CliRun run = RunCli(c, json ? c.args + QStringList{"--json"} : c.args);

            EXPECT_EQ(run.exit, c.exit);
            if (json) {
                ExpectJson(run.out, c.json);
            } else if (c.outPattern) {
                EXPECT_TRUE(
                    QRegularExpression(QString::fromUtf8(c.outPattern)).match(run.out).hasMatch())
                    << run.out.toStdString();
            } else {
                EXPECT_EQ(Masked(run.out), QString::fromUtf8(c.out));
            }
            // Standard error is compared in the people run alone; the --json run is judged by its
            // output, exit code and requests.
            if (!json) {
                EXPECT_EQ(Masked(run.err), QString::fromUtf8(c.err));
            }
            // Holds for both runs: --json may change what is printed, not what goes over the line.
            EXPECT_EQ(sim_->requests(), c.requests);
            if (c.manager) {
                // Byte for byte, so the order of sections and keys and the blank lines between
                // them must survive a change. In the row that starts without a stored baud, the
                // new 2=4800 is expected at the end of its section.
                EXPECT_EQ(ReadAll(PathIn("Manager.ini")),
                          QByteArray(c.managerAfter ? c.managerAfter : c.manager));
            }
            // Comes last because a check may wait for the simulator to finish a file.
            if (c.check)
                c.check(run, *sim_);
        }
    }
    sim_->stop();
}

// The ways a command ends besides its own end: listen saves its capture on every signal and on a
// reader that went away; configure finishes its three writes and exits 130; send from a FIFO
// gives way to Ctrl+C while it waits for a writer, and sends what a writer gives it.
TEST_F(CliE2E, SignalsAndPipesEndTheWorkAndKeepWhatItHolds) {
    EnsureSim({"--delay", "2"});
    if (HasFatalFailure())
        return;
    // The commands below give short addresses, so no stored names are needed.
    QFile::remove(PathIn("Manager.ini"));
    // Starts the program without waiting for its end, unlike RunCli, so each part can choose its
    // own moment to interrupt. QProcess cannot be copied, so the caller owns the object and passes
    // it by reference.
    const auto start = [&](QProcess& process, const QStringList& args) {
        process.setWorkingDirectory(Dir());
        process.start(program_, args);
        EXPECT_TRUE(process.waitForStarted(10000));
    };
    // The state is looked at first because waitForFinished() returns false for a process that has
    // already ended, as the one in the closed pipe pass has. A death by signal gives -1, so the 0
    // and 130 expected below are codes the program returned itself.
    const auto finished = [](QProcess& process) {
        EXPECT_TRUE(process.state() == QProcess::NotRunning || process.waitForFinished(20000))
            << "still running";
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };

    // 0: a reader that went away (`| head -1`), else the signal.
    for (const int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, 0}) {
        SCOPED_TRACE(signo == 0 ? "closed pipe" : strsignal(signo));
        const QString capture = PathIn("capture.pcapng");
        // A capture left by the previous pass would otherwise satisfy the checks even if this pass
        // saved nothing.
        QFile::remove(capture);
        sim_->command("clear");
        QProcess process;
        if (signo == 0) {
            // As a shell runs `listen | head -1`: the pipeline ends with the program's status.
            process.setWorkingDirectory(Dir());
            // With pipefail the pipeline's status is the program's when the program fails; without
            // it the status would be that of head, which is 0 either way.
            process.start(QStringLiteral("bash"),
                          {"-c",
                           "set -o pipefail; ./pellicor-cli listen -p ./adapter --capture "
                           "capture.pcapng | head -1"});
            EXPECT_TRUE(process.waitForStarted(10000));
            // Lines until head has taken one and gone; the next meets the closed pipe.
            EXPECT_TRUE(WaitUntil(
                [&] {
                    // Each poll makes the simulator send another reading. One alone would not do,
                    // as the program notices the closed pipe only when it writes again.
                    sim_->command("adc 796f");
                    return process.state() != QProcess::Running;
                },
                20000));
        } else {
            start(process, {"listen", "-p", "./adapter", "--capture", "capture.pcapng"});
            // The reading is sent only once the program has the port open.
            EXPECT_TRUE(WaitUntil([&] { return HoldsPort(process.processId()); }, 20000));
            EXPECT_TRUE((sim_->command("adc 796f"), sim_->lastCommandOk()));
            // Once the line has been printed, the frame has reached the program, so the capture
            // must hold it whatever signal follows.
            EXPECT_TRUE(WaitUntil([&] { return process.bytesAvailable() > 0; }, 10000));
            ::kill(static_cast<pid_t>(process.processId()), signo);
        }
        // Without --for, listen has no end of its own, so being stopped counts as success: 0 for
        // each signal and for the closed pipe. The interrupted configure and send below give 130
        // instead.
        EXPECT_EQ(finished(process), 0) << process.readAllStandardError().toStdString();
        QFile file(capture);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no capture";
        std::vector<FrameRecord> records;
        // An empty error text shows that the capture was completed as a readable file and not cut
        // off in the middle.
        EXPECT_EQ(ReadCapture(file, [&](FrameRecord&& r) { records.push_back(r); }), QString());
        // At least one and not exactly one, because the closed pipe pass sends several readings.
        ASSERT_GE(records.size(), 1u);
        EXPECT_EQ(records[0].bytes, (std::vector<std::uint8_t>{0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F,
                                                               0x01, 0xFF, 0xB1}));
    }

    {
        SCOPED_TRACE("configure, Ctrl+C after the first write");
        sim_->command("clear");
        QProcess process;
        start(process, {"configure", "-p", "./adapter", "--pan", "1234", "--channel", "11",
                        "--new-baud", "9600", "--new-mode", "8,N,1"});
        // The interrupt goes out as soon as one request has been heard, with the other writes
        // normally still to come.
        EXPECT_TRUE(WaitUntil([&] { return !sim_->requests().isEmpty(); }, 10000));
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        // The exit code tells of the interrupt, although the output and the request list below
        // show the work as finished. Stopping between the writes would leave the adapter with only
        // part of its new settings.
        EXPECT_EQ(finished(process), 130);
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
                  "Setting finish: PAN ID 1234, channel 11, 9600, 8,N,1, flow control off\n");
        EXPECT_EQ(sim_->requests(),
                  (QStringList{"0200f2021234d6", "0200f30400000800ff", "02004a0500000100014f"}));
    }

    const QString fifo = PathIn("fifo");
    // mkfifo() fails if the name is already taken.
    QFile::remove(fifo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The same look through /proc as in HoldsPort, but for a descriptor that refers to the FIFO.
    const auto holdsFifo = [&](qint64 pid) {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
            if (QFile::symLinkTarget(fds.filePath(fd)) == fifo)
                return true;
        }
        return false;
    };
    {
        SCOPED_TRACE("send from a FIFO without a writer, Ctrl+C");
        sim_->command("clear");
        QProcess process;
        start(process, {"send", "-p", "./adapter", "796f", "fifo"});
        // The result is not asserted on purpose: a blocking open of a FIFO for reading returns
        // only when a writer comes, and until then no descriptor shows. The interrupt follows as
        // soon as one is seen, or after 5 s at the latest.
        WaitUntil([&] { return holdsFifo(process.processId()); }, 5000);
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        EXPECT_EQ(finished(process), 130);
        // The send request must not go out before there is something to send, or the node would be
        // left waiting for a file.
        EXPECT_EQ(sim_->requests(), QStringList());
    }
    {
        SCOPED_TRACE("send from a FIFO: what the writer gives");
        sim_->command("clear");
        QProcess process;
        start(process, {"send", "-p", "./adapter", "796f", "fifo"});
        const QByteArray content = Patterned(75);
        {
            // The inner block matters: the writer closes the FIFO at its end, and that close is
            // the end of file the program reads up to.
            QFile writer(fifo);
            // Opening for writing blocks until the program has opened the other end, so no
            // separate wait is needed.
            ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
            // Written in two parts, 30 and 45 bytes, with a flush between them. A program that
            // took the first read for the whole file would report 30 bytes instead of 75.
            writer.write(content.left(30));
            writer.flush();
            writer.write(content.mid(30));
        }
        EXPECT_EQ(finished(process), 0) << process.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
                  "Sent fifo to 796f: 75 of 75 bytes\n");
        EXPECT_EQ(sim_->requests(), QStringList{"02005602796f42"});
        EXPECT_EQ(CompletedFile(*sim_), content);
    }
    {
        // Process substitution is a feature of bash, which hands the program a path to an open
        // pipe instead of a named file.
        SCOPED_TRACE("send from a pipe: <(...)");
        sim_->command("clear");
        WriteFile(PathIn("piped.bin"), Patterned(60));
        QProcess process;
        process.setWorkingDirectory(Dir());
        process.start(QStringLiteral("bash"),
                      {"-c", "./pellicor-cli send -p ./adapter 796f <(cat piped.bin)"});
        EXPECT_TRUE(process.waitForStarted(10000));
        EXPECT_EQ(finished(process), 0) << process.readAllStandardError().toStdString();
        // Only the end of the line is compared, since the name in front of it is the path bash
        // chose.
        EXPECT_TRUE(QString::fromUtf8(process.readAllStandardOutput())
                        .endsWith(QLatin1String(" to 796f: 60 of 60 bytes\n")));
        EXPECT_EQ(sim_->requests(), QStringList{"02005602796f42"});
        EXPECT_EQ(CompletedFile(*sim_), Patterned(60));
    }
    sim_->stop();
}

// Needs neither the simulator nor a port, so it never calls EnsureSim.
TEST_F(CliE2E, PortsListsThePortsAsJsonAndTheProgramLinksNoGuiModule) {
    // Only there because RunCli takes a case. It must stay without hooks, as those would use sim_,
    // which is null in this test.
    Case c{.name = "ports", .args = {}};
    const CliRun run = RunCli(c, {"ports", "--json"});
    EXPECT_EQ(run.exit, 0);
    // Which ports exist depends on the machine, so only the shape is checked; an empty array is
    // fine.
    EXPECT_TRUE(QJsonDocument::fromJson(run.out.toUtf8()).isArray()) << run.out.toStdString();

    QProcess ldd;
    // ldd lists indirect dependencies as well, so a GUI module pulled in by another library would
    // be found too.
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(PELLICOR_CLI_PATH)});
    ASSERT_TRUE(ldd.waitForFinished(10000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    // These two must be found before the absences below mean anything: with empty output from ldd,
    // the checks for the GUI modules would pass without proving a thing.
    EXPECT_TRUE(libraries.contains(QLatin1String("libQt6Core"))) << libraries.toStdString();
    EXPECT_TRUE(libraries.contains(QLatin1String("libQt6SerialPort")));
    EXPECT_FALSE(libraries.contains(QLatin1String("libQt6Gui"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QLatin1String("libQt6Widgets")));
}

}  // namespace
}  // namespace pellicor
