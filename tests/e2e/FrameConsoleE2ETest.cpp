// The frame console end to end: the real serial port on the pseudo-terminal of
// pellicor-adapter-sim, the real clock. Ctrl+L opens the console, the discovery's frames are in
// its table, a frame typed from the keyboard alone goes out and its reply comes in, a frame with
// a wrong check byte stands out, a device's 300,000 bytes of text are records of at most 64 KiB,
// and the saved capture is read whole by tshark with the shipped dissector and by Open Capture.
//
// With PELLICOR_SCREENSHOT_DIR set, the console as it stands then is saved there as
// frame-console.png.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/FrameConsoleWindow.h"
#include "app/MainWindow.h"
#include "capture/FrameConsoleModel.h"
#include "link/Clock.h"
#include "link/QSerialDevice.h"
#include "support/QtTestApp.h"
#include "support/RecordingPrompts.h"
#include "support/SimProcess.h"
#include "support/Tshark.h"

namespace pellicor::test {
namespace {

TEST(FrameConsoleE2E, DiscoveryTypedFrameAndABadCheckByteReachTheConsoleAndTheCapture) {
    QtTestApp();
    SimProcess sim(QStringLiteral(PELLICOR_SIM_PATH));
    ASSERT_TRUE(sim.start()) << sim.errorOutput().toStdString();
    QTemporaryDir exeDir;
    ASSERT_TRUE(exeDir.isValid());
    QtPortProvider ports;
    RealClock clock;
    RecordingPrompts prompts;
    MainWindow dlg(Environment{&ports, &clock, &prompts, exeDir.path()});
    dlg.show();
    dlg.item<QComboBox>(idc::kComPort)->lineEdit()->setText(sim.devicePath());
    dlg.item<QPushButton>(idc::kOpenPort)->click();
    ASSERT_TRUE(WaitUntil([&] { return dlg.portOpen(); }, 20000)) << dlg.StatusText().toStdString();

    QTest::keyClick(&dlg, Qt::Key_L, Qt::ControlModifier);
    auto* console = qobject_cast<FrameConsoleWindow*>(dlg.view(idc::kFrames));
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(console->isVisible());
    QAbstractItemModel* table = console->table()->model();
    ASSERT_TRUE(WaitUntil([&] { return table->rowCount() == 22; }));

    // From the keyboard alone: the table has the focus, Alt+R reaches "Frame (hex)", Enter sends.
    QApplication::setActiveWindow(console);
    EXPECT_EQ(QApplication::focusWidget(), console->table());
    QTest::keyClick(console, Qt::Key_R, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), console->typedLine());
    QTest::keyClicks(console->typedLine(), "4D 79 6F");
    EXPECT_EQ(console->preview()->text(), "Goes out as: 02 00 4D 02 79 6F 59");
    QTest::keyClick(console->typedLine(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return table->rowCount() == 24; }))
        << console->messageLine()->text().toStdString();
    EXPECT_TRUE(sim.requests().contains("02004d02796f59"));
    EXPECT_EQ(table->index(23, FrameConsoleModel::kSummary).data().toString(),
              "ADC reply 796f value 01ff");

    sim.command(QStringLiteral("raw 02104d04796f01ff00"));
    ASSERT_TRUE(sim.lastCommandOk());
    ASSERT_TRUE(WaitUntil([&] { return table->rowCount() == 25; }));
    EXPECT_TRUE(table->index(24, 0).data(FrameConsoleModel::AttentionRole).toBool());
    EXPECT_EQ(table->index(24, FrameConsoleModel::kSummary).data().toString(),
              "ADC reply 796f value 01ff; bad check byte 00, should be b1");
    if (const QString dir = qEnvironmentVariable("PELLICOR_SCREENSHOT_DIR"); !dir.isEmpty()) {
        console->resize(1200, 560);  // its size on a screen with room (offscreen's is 800 wide)
        console->table()->selectRow(23);
        console->typedLine()->setText("4D 79 6F");
        EXPECT_TRUE(console->grab().save(dir + QStringLiteral("/frame-console.png")));
    }

    // Text streamed on the port, then a reply: the text is records of at most 64 KiB (more than
    // five where the line paused for 20 ms), the reply whole behind them.
    QByteArray text;
    for (int i = 0; text.size() < 300'000; ++i)
        text += i % 16 == 15 ? '\n' : static_cast<char>('a' + i % 26);
    text.truncate(300'000);
    sim.command(QStringLiteral("raw ") + QString::fromLatin1(text.toHex()) +
                    QStringLiteral("02104d04796f01ffb1"),
                20000);
    ASSERT_TRUE(sim.lastCommandOk());
    const auto lastSummary = [&] {
        return table->index(table->rowCount() - 1, FrameConsoleModel::kSummary).data().toString();
    };
    ASSERT_TRUE(WaitUntil(
        [&] { return table->rowCount() > 25 && lastSummary() == "ADC reply 796f value 01ff"; },
        30000))
        << lastSummary().toStdString();
    const int rows = table->rowCount();
    const int runs = rows - 26;
    EXPECT_GE(runs, 5);
    QByteArray shown;
    for (int row = 25; row < rows - 1; ++row) {
        const QString summary = table->index(row, FrameConsoleModel::kSummary).data().toString();
        EXPECT_TRUE(summary.startsWith("not a frame: ")) << summary.toStdString();
        const QByteArray bytes = QByteArray::fromHex(
            table->index(row, FrameConsoleModel::kBytes).data().toString().toLatin1());
        EXPECT_LE(bytes.size(), 65'536);
        shown += bytes;
    }
    EXPECT_EQ(shown, text);

    const QString path = exeDir.filePath("discovery.pcapng");
    prompts.saveAnswer = path;
    console->saveCaptureAs();
    ASSERT_EQ(console->messageLine()->text(),
              QString("Saved %1 records to %2.").arg(rows).arg(path))
        << prompts.messages.join('\n').toStdString();
    dlg.item<QPushButton>(idc::kOpenPort)->click();  // Close Port
    sim.stop();

    prompts.answer = path;
    console->openCapture();
    EXPECT_EQ(console->messageLine()->text(),
              QString("Showing %1: %2 records.").arg(path).arg(rows))
        << prompts.messages.join('\n').toStdString();
    EXPECT_EQ(console->table()->model()->rowCount(), rows);

    const QString tshark = TsharkPath();
    if (tshark.isEmpty())
        GTEST_SKIP() << "tshark is not installed (scripts/setup installs it)";
    QString error;
    const std::optional<QStringList> lines = TsharkFrames(tshark, path, &error);
    ASSERT_TRUE(lines.has_value()) << error.toStdString();
    // The sample network: the adapter lists 1a2b 2b3c 796f; 1a2b has the children 3c4d, 5e6f.
    QStringList expected = {"0x00|0x13||", "0x10|0x13||"};
    for (const char* node : {"1a2b", "2b3c", "796f", "3c4d", "5e6f"}) {
        for (const char* command : {"15", "11"}) {
            expected << QString("0x00|0x%1|0x%2|").arg(command, node)
                     << QString("0x10|0x%1|0x%2|").arg(command, node);
        }
    }
    expected << "0x00|0x4d|0x796f|"
             << "0x10|0x4d|0x796f|"
             << "0x10|0x4d|0x796f|Wrong check byte 00, should be b1";
    for (int i = 0; i < runs; ++i)
        expected << "|||Bytes that made no frame";
    expected << "0x10|0x4d|0x796f|";
    EXPECT_EQ(*lines, expected);
}

}  // namespace
}  // namespace pellicor::test
