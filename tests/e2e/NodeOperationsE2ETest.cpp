// Node operations end to end: the main window on the real serial port over a pseudo-terminal,
// against the simulated adapter process with its sample network.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/DeviceEditor.h"
#include "app/MainWindow.h"
#include "app/NodeOpsFixture.h"
#include "link/QSerialDevice.h"
#include "support/QtTestApp.h"
#include "support/RecordingPrompts.h"
#include "support/SimProcess.h"
#include "ui/JobPanel.h"

namespace pellicor {
namespace {

using nodetest::WhenModalOpen;
using test::RecordingPrompts;
using test::SimProcess;
using test::WaitUntil;

const QString kEndDevice = QStringLiteral("796f");
const QString kEndDeviceIeee = QStringLiteral("00124b0001020304");

class NodeOperationsE2E : public ::testing::Test {
  protected:
    NodeOperationsE2E() : sim(PELLICOR_SIM_PATH) { test::QtTestApp(); }

    void SetUp() override {
        ASSERT_TRUE(exeDir.isValid());
        ASSERT_TRUE(sim.start({"--delay", "2"})) << sim.errorOutput().toStdString();
        dlg = std::make_unique<MainWindow>(Environment{&ports, &clock, &prompts, exeDir.path()});

        dlg->item<QComboBox>(idc::kComPort)->setEditText(sim.devicePath());
        dlg->OnOpenPort();
        ASSERT_TRUE(WaitUntil([&] { return dlg->portOpen(); }, 20000))
            << dlg->StatusText().toStdString();
        // The sample network lists three end devices once discovery has ended.
        ASSERT_TRUE(WaitUntil([&] { return RowCount(dlg->endDeviceList()) == 3; }));
        row = FindRow(kEndDeviceIeee);
        ASSERT_GE(row, 0);
        ASSERT_EQ(CellText(dlg->endDeviceList(), row, column::kShortAddress), kEndDevice);
        SelectRow(dlg->endDeviceList(), row);
        sim.command("clear");  // the discovery's requests are not the subject here
    }

    void TearDown() override {
        if (dlg && dlg->portOpen())
            dlg->OnOpenPort();  // Close Port
        sim.stop();
    }

    int FindRow(const QString& ieee) const {
        for (int r = 0; r < RowCount(dlg->endDeviceList()); ++r) {
            if (CellText(dlg->endDeviceList(), r, column::kMacAddress) == ieee)
                return r;
        }
        return -1;
    }

    // A file of size patterned bytes, chosen in "File path:"; its bytes.
    QByteArray ChooseFile(const QString& name, int size) {
        QByteArray content;
        for (int i = 0; i < size; ++i)
            content.append(static_cast<char>((i * 37 + 11) & 0xFF));
        const QString path = exeDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(content), content.size());
        dlg->item<QLineEdit>(idc::kFilePath)->setText(path);
        return content;
    }

    // The record of the one file the simulator received, once it has ended it (after a second
    // without bytes), as its four fields: address, "complete", chunks, the bytes in hex. Nothing
    // when it did not come.
    QStringList CompletedFile() {
        QStringList files;
        const bool came = WaitUntil(
            [&] {
                files = sim.files();
                return files.size() == 1 && files[0].contains(QLatin1String(" complete "));
            },
            10000);
        if (!came) {
            ADD_FAILURE() << "no complete file at the node: " << files.join('|').toStdString();
            return {};
        }
        return files[0].split(' ');
    }

    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    SimProcess sim;
    QtPortProvider ports;
    RealClock clock;
    RecordingPrompts prompts;
    QTemporaryDir exeDir;
    std::unique_ptr<MainWindow> dlg;
    int row = -1;
};

TEST_F(NodeOperationsE2E, AFileSentToAnEndDeviceArrivesByteForByte) {
    const QByteArray content = ChooseFile("outgoing.bin", 310);

    dlg->fileTransfer().OnSend();  // six paced chunks of 50 and the last 10 bytes: about 2.3 s
    ASSERT_TRUE(WaitUntil([&] { return !dlg->jobRunning(); }, 20000));

    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('|').toStdString();
    const QStringList fields = CompletedFile();
    ASSERT_EQ(fields.size(), 4) << fields.join(' ').toStdString();
    EXPECT_EQ(fields[0], kEndDevice);
    EXPECT_GE(fields[2].toInt(), 7) << "the chunks reached the line paced, not in one run";
    EXPECT_EQ(QByteArray::fromHex(fields[3].toLatin1()), content);
}

// A 5 KB send, cancelled after about a second: the node got exactly the bytes the status line
// reports, and nothing after them. With PELLICOR_SCREENSHOT_DIR set, the window as it stands
// during the send is saved there as main-window-send.png.
TEST_F(NodeOperationsE2E, ASendCancelledAfterASecondLeavesTheReportedBytesAtTheNode) {
    const QByteArray content = ChooseFile("report.txt", 5120);
    dlg->show();

    QElapsedTimer sending;
    sending.start();
    dlg->fileTransfer().OnSend();
    ASSERT_TRUE(dlg->jobRunning());
    // About a second: the request, 50 ms, then three chunks 377 ms apart.
    ASSERT_TRUE(WaitUntil([&] { return dlg->jobPanel()->bar()->value() >= 150; }, 10000));
    if (const QString dir = qEnvironmentVariable("PELLICOR_SCREENSHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(dlg->grab().save(dir + QStringLiteral("/main-window-send.png")));
    }
    dlg->jobPanel()->cancelButton()->click();
    ASSERT_FALSE(dlg->jobRunning());
    EXPECT_LT(sending.elapsed(), 5000) << "cancelled long before the 38 s the file takes";

    const QRegularExpression report(
        QStringLiteral("^Sending report\\.txt cancelled: ([0-9,]+) of 5,120 bytes sent$"));
    const auto match = report.match(dlg->StatusText());
    ASSERT_TRUE(match.hasMatch()) << dlg->StatusText().toStdString();
    const int sent = match.captured(1).remove(QLatin1Char(',')).toInt();
    EXPECT_GE(sent, 150);
    EXPECT_EQ(sent % 50, 0) << "whole chunks only";

    // The simulator ends a file after a second without bytes.
    const QStringList fields = CompletedFile();
    ASSERT_EQ(fields.size(), 4) << fields.join(' ').toStdString();
    EXPECT_EQ(QByteArray::fromHex(fields[3].toLatin1()), content.left(sent));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('|').toStdString();
}

TEST_F(NodeOperationsE2E, FileBlocksFromTheAdapterLandInFileReciveTxt) {
    const QString received = exeDir.filePath("FileRecive.txt");
    sim.command("file 1 48656c6c6f");  // "Hello"
    sim.command("file 2 2c20");        // ", "
    sim.command("file 4 776f726c640d0a");
    ASSERT_TRUE(WaitUntil([&] { return ReadAll(received) == "Hello, world\r\n"; }))
        << ReadAll(received).toStdString();

    sim.command("file 5 6e6577");
    sim.command("file 3 7878");  // changes nothing
    sim.command("file 2 21");
    ASSERT_TRUE(WaitUntil([&] { return ReadAll(received) == "new!"; }))
        << ReadAll(received).toStdString();
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(NodeOperationsE2E, EditorOkReachesTheNodeAndManagerIni) {
    WhenModalOpen<DeviceEditor>([](DeviceEditor& editor) {
        editor.item<QLineEdit>(idd_devinfo::kDeviceName)->setText("Pump 1");
        editor.item<QComboBox>(idd_devinfo::kBaudRate)->setCurrentIndex(2);  // 19200
        editor.item<QCheckBox>(idd_devinfo::kFlowControl)->setChecked(true);
        editor.item<QComboBox>(idd_devinfo::kDataMode)->setCurrentIndex(2);  // 8,E,1
        editor.OnOK();
    });
    dlg->nodeLists().OnEndDeviceListActivate();

    ASSERT_TRUE(WaitUntil([&] { return !sim.requests().isEmpty(); }));
    EXPECT_EQ(sim.requests(), QStringList{"02004a05796f02010258"});
    EXPECT_EQ(CellText(dlg->endDeviceList(), row, column::kDeviceName), "Pump 1");
    EXPECT_EQ(ReadAll(exeDir.filePath("Manager.ini")).replace("\r\n", "\n"),
              "[" + kEndDeviceIeee.toLatin1() + "]\n1=Pump 1\n2=19200\n3=1\n4=2\n");
    EXPECT_TRUE(prompts.messages.isEmpty());
}

}  // namespace
}  // namespace pellicor
