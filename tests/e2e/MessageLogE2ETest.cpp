// The message log end to end: a flood from pellicor-adapter-sim over its pseudo-terminal, the
// real serial port and clock; the view keeps the most recent lines, "Save Log As…" writes every
// line of the opening with its time, Close Port ends the journal.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>

#include "app/MainWindow.h"
#include "link/Clock.h"
#include "link/QSerialDevice.h"
#include "support/QtTestApp.h"
#include "support/RecordingPrompts.h"
#include "support/SimProcess.h"
#include "ui/MessageLog.h"

namespace pellicor::test {
namespace {

TEST(MessageLogE2E, AFloodIsCappedInTheViewAndSavedWholeWithItsTimes) {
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
    dlg.logPanel().messageLog().setCapLines(100);
    auto* log = dlg.item<QPlainTextEdit>(idc::kLog);
    dlg.item<QComboBox>(idc::kComPort)->lineEdit()->setText(sim.devicePath());
    dlg.item<QPushButton>(idc::kOpenPort)->click();
    ASSERT_TRUE(WaitUntil([&] { return dlg.portOpen(); }, 20000)) << dlg.StatusText().toStdString();

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    sim.command(QStringLiteral("flood 796f 3000"));
    ASSERT_TRUE(sim.lastCommandOk());
    ASSERT_TRUE(WaitUntil(
        [&] { return log->document()->lastBlock().text() == "796f P0_0 ADC value:0bb7"; }));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(log->document()->blockCount(), 100);
    EXPECT_EQ(log->document()->firstBlock().text(), "796f P0_0 ADC value:0b54");

    prompts.saveAnswer = exeDir.filePath(QStringLiteral("log.txt"));
    dlg.logPanel().messageLog().saveAs();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    QFile saved(prompts.saveAnswer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3001);  // and the end of the last line
    const QRegularExpression line(QStringLiteral(
        R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d\d\d)\t796f P0_0 ADC value:([0-9a-f]{4})$)"));
    for (int n = 0; n < 3000; ++n) {
        const auto match = line.match(QString::fromUtf8(lines[n]));
        ASSERT_TRUE(match.hasMatch()) << lines[n].toStdString();
        ASSERT_EQ(match.captured(2).toInt(nullptr, 16), n);
        const qint64 at =
            QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                .toMSecsSinceEpoch();
        ASSERT_GE(at, before - 1);
        ASSERT_LE(at, after + 1);
    }

    // Close Port ends the journal of this opening.
    dlg.item<QPushButton>(idc::kOpenPort)->click();
    EXPECT_EQ(dlg.logPanel().messageLog().book().lineCount(), 0);
    EXPECT_TRUE(log->toPlainText().isEmpty());
    sim.stop();
}

}  // namespace
}  // namespace pellicor::test
