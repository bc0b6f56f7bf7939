// The command line: --port preselects the port, --help and --version answer without a window.

#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QProcess>
#include <QTemporaryDir>

#include "app/CPellicorDlg.h"
#include "link/Clock.h"
#include "sim/FakeLink.h"
#include "support/QtTestApp.h"
#include "support/RecordingPrompts.h"

namespace pellicor {
namespace {

TEST(CommandLine, ParsesPortHelpVersionAndRefusesTheRest) {
    struct Case {
        QStringList arguments;  // after the program's name
        QString port;
        bool help;
        bool version;
        bool error;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine line = ParseCommandLine(QStringList{"pellicor"} + c.arguments);
        EXPECT_EQ(line.port, c.port);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.version, c.version);
        EXPECT_EQ(!line.error.isEmpty(), c.error) << line.error.toStdString();
        EXPECT_EQ(WantsTextOnly(QStringList{"pellicor"} + c.arguments), c.help || c.version);
    }
    EXPECT_EQ(VersionText(), "Pellicor 1.06");
}

TEST(CommandLine, PreselectedPortIsChosenOrTyped) {
    test::QtTestApp();
    QTemporaryDir exeDir;
    VirtualClock clock;
    FakePortProvider ports(clock);
    ports.addPort("COM3", nullptr);
    ports.addPort("COM1", nullptr);
    test::RecordingPrompts prompts;
    CPellicorDlg dlg(Environment{&ports, &clock, &prompts, exeDir.path()});
    auto* box = dlg.item<QComboBox>(idc::kComPort);

    dlg.PreselectPort("COM1");
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(box->currentText(), "COM1");

    dlg.PreselectPort("/tmp/pellicor-adapter");
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->currentText(), "/tmp/pellicor-adapter");
    EXPECT_EQ(box->count(), 2);  // typed, not added to the list
}

#ifdef PELLICOR_APP_PATH
TEST(CommandLine, ProgramAnswersHelpAndVersionWithoutADisplay) {
    for (const char* option : {"--version", "--help", "--bogus"}) {
        SCOPED_TRACE(option);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(PELLICOR_APP_PATH, {option});
        ASSERT_TRUE(program.waitForFinished(30000));
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        if (QLatin1String(option) == QLatin1String("--version")) {
            EXPECT_EQ(program.exitCode(), 0);
            EXPECT_EQ(out, "Pellicor 1.06\n");
        } else if (QLatin1String(option) == QLatin1String("--help")) {
            EXPECT_EQ(program.exitCode(), 0);
            EXPECT_TRUE(out.startsWith("Usage: pellicor [--port PATH]")) << out.toStdString();
        } else {
            EXPECT_EQ(program.exitCode(), 2);
            EXPECT_TRUE(QString::fromLocal8Bit(program.readAllStandardError()).contains("--help"));
        }
    }
}
#endif

}  // namespace
}  // namespace pellicor
