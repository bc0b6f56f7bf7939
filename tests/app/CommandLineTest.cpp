// The command line: --port preselects the port, --help, --version and wrong arguments are answered
// without a window (or a display), Qt's own options pass to the application object.

#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "link/Clock.h"
#include "sim/FakeLink.h"
#include "support/QtTestApp.h"
#include "support/RecordingPrompts.h"

namespace pellicor {
namespace {

// Checks the command line at three levels: the parser alone, the port box of the main window, and
// the built programs run as child processes. The parser gets argument lists and its result is
// compared field by field, which needs neither a window nor a display. The window test hands a
// port name to a dialog over fake ports. The remaining tests start real executables, so they are
// compiled in when the build defines the program's path; they compare exit code and output, and
// hold the version shown in windows and on standard output against the build's version macro.
TEST(CommandLine, ParsesPortHelpVersionAndRefusesTheRest) {
    struct Case {
        QStringList arguments;  // after the program's name
        QString port;
        bool help;
        bool version;
        bool error;
    };
    // A bare word is an error, as COM3 shows, yet "xcb" and ":1" pass because they are taken as
    // the values of -platform and -display; COM1 is then still found behind them. An option that
    // lacks its value is an error, be it --port or -platform, and a port made of a blank counts as
    // lacking.
    const Case cases[] = {
        {{}, "", false, false, false},
        {{"--port", "/tmp/pellicor-adapter"}, "/tmp/pellicor-adapter", false, false, false},
        {{"--port=ttyUSB0"}, "ttyUSB0", false, false, false},
        {{"--help"}, "", true, false, false},
        {{"-h"}, "", true, false, false},
        {{"--version"}, "", false, true, false},
        {{"-v"}, "", false, true, false},
        {{"--port"}, "", false, false, true},
        {{"--port", " "}, "", false, false, true},
        {{"--prot", "x"}, "", false, false, true},
        {{"COM3"}, "", false, false, true},
        {{"--bogus"}, "", false, false, true},
        // Qt's own options, with one dash or two, with their values: left to the application.
        {{"--help", "-platform", "offscreen"}, "", true, false, false},
        {{"-platform", "offscreen", "--version"}, "", false, true, false},
        {{"--platform", "xcb", "-display", ":1", "--port", "COM1"}, "COM1", false, false, false},
        {{"-style=fusion", "-reverse", "-qwindowtitle", "Lab"}, "", false, false, false},
        {{"-platform"}, "", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The parser expects the program's name as the first element, as in argv, so it is put in
        // front of the arguments here.
        const CommandLine line = ParseCommandLine(QStringList{"pellicor"} + c.arguments);
        EXPECT_EQ(line.port, c.port);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.version, c.version);
        // Only the presence of an error is compared here; the wording is checked on the real
        // program's standard error further down.
        EXPECT_EQ(!line.error.isEmpty(), c.error) << line.error.toStdString();
    }
    EXPECT_EQ(VersionText(), "Pellicor " PELLICOR_VERSION);
}

TEST(CommandLine, PreselectedPortIsChosenOrTyped) {
    test::QtTestApp();
    QTemporaryDir exeDir;
    VirtualClock clock;
    FakePortProvider ports(clock);
    // COM3 is added before COM1 so that order of adding and sorted order differ: the box keeps the
    // order of adding, which puts COM1 at index 1.
    ports.addPort("COM3", nullptr);
    ports.addPort("COM1", nullptr);
    test::RecordingPrompts prompts;
    MainWindow dlg(Environment{&ports, &clock, &prompts, exeDir.path()});
    auto* box = dlg.item<QComboBox>(idc::kComPort);

    dlg.PreselectPort("COM1");
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(box->currentText(), "COM1");

    // A path that is not in the list clears the selection to -1 and stands as text in the edit
    // field.
    dlg.PreselectPort("/tmp/pellicor-adapter");
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->currentText(), "/tmp/pellicor-adapter");
    EXPECT_EQ(box->count(), 2);  // typed, not added to the list
}

#ifdef PELLICOR_APP_PATH
// No display and no platform chosen: what needs no window is answered all the same, also with
// Qt's own options on the line (which would otherwise open the window offscreen).
TEST(CommandLine, ProgramAnswersHelpVersionAndErrorsWithoutADisplay) {
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* out;  // the start of standard output
        const char* err;  // a part of standard error
    };
    // Help and version end with 0 and write to standard output; a refused command line ends with 2
    // and writes to standard error.
    const Case cases[] = {
        {{"--version"}, 0, "Pellicor " PELLICOR_VERSION "\n", ""},
        {{"--help"}, 0, "Usage: pellicor [--port PATH]", ""},
        {{"--help", "-platform", "offscreen"}, 0, "Usage: pellicor [--port PATH]", ""},
        {{"-platform", "offscreen", "-v"}, 0, "Pellicor " PELLICOR_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "pellicor: Unknown option 'bogus'.\nTry 'pellicor --help'."},
        {{"-platform", "offscreen", "COM3"}, 2, "", "Unexpected argument 'COM3'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess program;
        // The child gets a changed copy of the environment; the test's own variables stay as they
        // are, so later tests still find their platform setting.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        program.setProcessEnvironment(env);
        program.start(PELLICOR_APP_PATH, c.arguments);
        if (!program.waitForFinished(20000)) {
            // The killed child is waited for before its QProcess goes out of scope, and the loop
            // goes on with the next case since ADD_FAILURE does not end the test.
            program.kill();
            program.waitForFinished();
            ADD_FAILURE() << "the program did not end: it opened its window";
            continue;
        }
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitCode);
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        // Empty output is accepted just where the case expects none; otherwise the output has to
        // begin with the expected text.
        EXPECT_TRUE(out.isEmpty() ? *c.out == '\0' : out.startsWith(QLatin1String(c.out)))
            << out.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(c.err))) << err.toStdString();
        // contains() is true for an empty search text, so this line is what demands a silent
        // standard error where the case expects none.
        EXPECT_EQ(err.isEmpty(), *c.err == '\0') << err.toStdString();
    }
}

// What --version prints, the first line of its standard output.
QString VersionLine(const char* program) {
    QProcess run;
    run.start(QString::fromUtf8(program), {QStringLiteral("--version")});
    if (!run.waitForFinished(20000)) {
        run.kill();
        run.waitForFinished();
        // This text can match no version line, so a program that hangs shows up as a readable
        // mismatch in the caller's comparison.
        return QStringLiteral("(did not end)");
    }
    // With "pellicor-cli 1.2\n" as output, section 0 up to the newline is "pellicor-cli 1.2".
    return QString::fromLocal8Bit(run.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
}

// One version everywhere a user may read it off when reporting a fault: the build's.
TEST(CommandLine, TheWindowTheAboutBoxAndBothProgramsSayTheBuildsVersion) {
    test::QtTestApp();
    const QString version = QStringLiteral(PELLICOR_VERSION);
    // Two groups of digits with one dot between them: "1.2" matches, "1.2.3" and "1.2-beta" do
    // not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]+$")).match(version).hasMatch())
        << version.toStdString();
    QTemporaryDir exeDir;
    VirtualClock clock;
    FakePortProvider ports(clock);
    test::RecordingPrompts prompts;
    // Each pair holds the text expected before the version and a function that fetches the whole
    // text. The functions run later, in the loop, and use the clock, ports and prompts by
    // reference, so those are declared first.
    const std::vector<std::pair<const char*, std::function<QString()>>> places = {
        {"Pellicor V",
         [&] {
             return MainWindow(Environment{&ports, &clock, &prompts, exeDir.path()}).windowTitle();
         }},
        {"Pellicor Version ",
         [&] {
             AboutBox about(FileLocations(exeDir.path()));
             for (const QLabel* label : about.findChildren<QLabel*>()) {
                 if (label->text().startsWith(QLatin1String("Pellicor")))
                     return label->text();
             }
             // Without a matching label the null string comes back, which fails the comparison
             // below.
             return QString();
         }},
        {"Pellicor ", [] { return VersionLine(PELLICOR_APP_PATH); }},
#ifdef PELLICOR_CLI_PATH
        {"pellicor-cli ", [] { return VersionLine(PELLICOR_CLI_PATH); }},
#endif
    };
    for (const auto& [shape, shown] : places) {
        SCOPED_TRACE(shape);
        EXPECT_EQ(shown().toStdString(), (QLatin1String(shape) + version).toStdString());
    }
}
#endif

}  // namespace
}  // namespace pellicor
