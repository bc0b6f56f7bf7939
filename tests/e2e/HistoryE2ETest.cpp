// The window's history end to end: the main window on the simulator's pseudo-terminal polls a
// node through the Trends window; after the window is closed and made again (a restart), the
// Trends window's "History…" shows those samples, read back from history.sqlite beside
// Manager.ini.
//
// With PELLICOR_SCREENSHOT_DIR set, the History dialog is saved there as history.png.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include "app/HistoryDialog.h"
#include "app/MainWindow.h"
#include "app/TrendChart.h"
#include "app/TrendsWindow.h"
#include "link/Clock.h"
#include "link/QSerialDevice.h"
#include "support/QtTestApp.h"
#include "support/RecordingPrompts.h"
#include "support/SimProcess.h"

namespace pellicor::test {
namespace {

TEST(HistoryE2E, TheWindowsSamplesOutliveARestartAndHistoryShowsThem) {
    QtTestApp();
    QTemporaryDir exeDir;
    ASSERT_TRUE(exeDir.isValid());
    {
        QFile ini(exeDir.filePath("Manager.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[00124b0001020304]\n1=Pump\n2=9600\n3=0\n4=0\n");
        QFile trends(exeDir.filePath("Trends.ini"));
        ASSERT_TRUE(trends.open(QIODevice::WriteOnly));
        trends.write("[00124b0001020304]\nscale=0.5\noffset=100\nunit=kPa\n");
    }
    SimProcess sim(QStringLiteral(PELLICOR_SIM_PATH));
    ASSERT_TRUE(sim.start({"--delay", "2"})) << sim.errorOutput().toStdString();
    QtPortProvider ports;
    RealClock clock;
    RecordingPrompts prompts;
    const auto openWindow = [&] {
        auto dlg =
            std::make_unique<MainWindow>(Environment{&ports, &clock, &prompts, exeDir.path()});
        dlg->show();
        dlg->item<QComboBox>(idc::kComPort)->lineEdit()->setText(sim.devicePath());
        dlg->item<QPushButton>(idc::kOpenPort)->click();
        EXPECT_TRUE(WaitUntil([&] { return dlg->portOpen(); }, 20000));
        dlg->item<QPushButton>(idc::kTrends)->click();
        return dlg;
    };

    int polled = 0;
    {
        auto dlg = openWindow();
        auto* trends = qobject_cast<TrendsWindow*>(dlg->view(idc::kTrends));
        ASSERT_NE(trends, nullptr);
        QAbstractItemModel* nodes = trends->nodeList()->model();
        ASSERT_TRUE(WaitUntil([&] { return nodes->rowCount() == 5; }));
        int row = -1;
        for (int r = 0; r < nodes->rowCount(); ++r) {
            if (nodes->data(nodes->index(r, 0)).toString() == QStringLiteral("Pump (796f)"))
                row = r;
        }
        ASSERT_GE(row, 0);
        nodes->setData(nodes->index(row, 0), Qt::Checked, Qt::CheckStateRole);
        trends->periodBox()->setValue(0.3);
        trends->pollBox()->click();
        ASSERT_TRUE(WaitUntil(
            [&] { return nodes->data(nodes->index(row, trendcolumn::kSamples)).toInt() >= 5; },
            20000));
        trends->pollBox()->click();            // stop
        WaitUntil([] { return false; }, 300);  // the last reply
        polled = nodes->data(nodes->index(row, trendcolumn::kSamples)).toInt();
        dlg->item<QPushButton>(idc::kOpenPort)->click();  // Close Port
    }                                                     // the window is gone: a restart
    EXPECT_TRUE(QFile::exists(exeDir.filePath("history.sqlite")));

    auto dlg = openWindow();
    auto* trends = qobject_cast<TrendsWindow*>(dlg->view(idc::kTrends));
    ASSERT_NE(trends, nullptr);
    // The discovery has ended (the view's buttons wait for it).
    ASSERT_TRUE(WaitUntil([&] { return trends->nodeList()->model()->rowCount() == 5; }));
    QPushButton* history = nullptr;
    for (QPushButton* button : trends->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("&History…"))
            history = button;
    }
    ASSERT_NE(history, nullptr);
    QString status;
    QList<QPointF> points;
    QString label;
    ASSERT_TRUE(WaitUntil([&] { return history->isEnabled(); }));
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        auto* dialog = qobject_cast<HistoryDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        status = dialog->statusText();
        for (int line = 0; line < dialog->chart().lineCount(); ++line) {
            if (dialog->chart().lineLabel(line) == QStringLiteral("Pump")) {
                label = dialog->chart().lineLabel(line);
                points = dialog->chart().linePoints(line);
            }
        }
        if (const QString dir = qEnvironmentVariable("PELLICOR_SCREENSHOT_DIR"); !dir.isEmpty()) {
            WaitUntil([] { return false; }, 200);  // laid out, with its time axis
            EXPECT_TRUE(dialog->grab().save(dir + QStringLiteral("/history.png")));
        }
        dialog->reject();
    });
    history->click();
    ASSERT_TRUE(ran) << "no dialog";
    EXPECT_EQ(label, "Pump") << status.toStdString();
    // Every sample of the first run, scaled as the Trends window scales: 0x01ff × 0.5 + 100.
    ASSERT_EQ(points.size(), polled) << status.toStdString();
    for (const QPointF& p : points)
        EXPECT_DOUBLE_EQ(p.y(), 355.5);
    EXPECT_TRUE(status.startsWith(QStringLiteral("%1 samples of ").arg(polled)))
        << status.toStdString();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
}

}  // namespace
}  // namespace pellicor::test
