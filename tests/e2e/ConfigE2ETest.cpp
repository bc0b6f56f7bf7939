// The adapter configuration dialog end to end: the real serial port on a pseudo-terminal and the
// real clock, against the simulated adapter process.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <cerrno>

#include "app/ConfigDialog.h"
#include "app/DeviceEditor.h"
#include "app/Environment.h"
#include "link/Clock.h"
#include "link/QSerialDevice.h"
#include "session/AdapterSession.h"
#include "support/QtTestApp.h"
#include "support/RecordingPrompts.h"
#include "support/SilentPty.h"
#include "support/SimProcess.h"

namespace pellicor {
namespace {

using test::RecordingPrompts;
using test::SimProcess;
using test::WaitUntil;

// Screenshots for the documentation go to $PELLICOR_SCREENSHOT_DIR when it is set.
void SaveScreenshot(QWidget& window, const QString& fileName) {
    const QPixmap shot = window.grab();
    ASSERT_FALSE(shot.isNull());
    const QString dir = qEnvironmentVariable("PELLICOR_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        ASSERT_TRUE(shot.save(QDir(dir).filePath(fileName)));
    }
}

class ConfigE2E : public ::testing::Test {
  protected:
    ConfigE2E() : sim(PELLICOR_SIM_PATH) { test::QtTestApp(); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile network(dir.filePath("adapter.net"));
        ASSERT_TRUE(network.open(QIODevice::WriteOnly));
        network.write(
            "adapter ieee=00124b00aabbccdd pan=2c1f channel=20 type=1 baud=9600 "
            "mode=8,N,1\n");
        network.close();
        ASSERT_TRUE(sim.start({"--network", network.fileName(), "--delay", "2"}))
            << sim.errorOutput().toStdString();
        dialog = std::make_unique<ConfigDialog>(Environment{&ports, &clock, &prompts, {}}, session);
        QCoreApplication::sendPostedEvents(dialog.get(), QEvent::MetaCall);
        dialog->show();
        combo(cfgid::kComPort)->setEditText(sim.devicePath());
    }

    void TearDown() override {
        dialog.reset();
        sim.stop();
    }

    // Testing Port, the reader's second and the dialog's busy time, on the event loop.
    void TestPort() {
        dialog->OnTestingPort();
        ASSERT_TRUE(WaitUntil([&] { return !dialog->readerRunning() && !dialog->busy(); }, 5000));
    }

    QComboBox* combo(int id) const { return dialog->item<QComboBox>(id); }
    QString text(int id) const {
        if (auto* label = dialog->item<QLabel>(id))
            return label->text();
        return dialog->item<QLineEdit>(id)->text();
    }

    SimProcess sim;
    QTemporaryDir dir;
    QtPortProvider ports;
    RealClock clock;
    RecordingPrompts prompts;
    AdapterSession session{ports, clock, FileLocations(dir.path())};
    std::unique_ptr<ConfigDialog> dialog;
};

TEST_F(ConfigE2E, TestingPortShowsTheAdapterAndSetAllChangesIt) {
    TestPort();
    EXPECT_EQ(sim.requests(), QStringList{"0200010001"});
    EXPECT_EQ(text(cfgid::kIeeeAddress), "00124b00aabbccdd");
    EXPECT_EQ(text(cfgid::kDeviceType), "Type: Router");
    EXPECT_EQ(text(cfgid::kPanId), "2c1f");
    EXPECT_EQ(combo(cfgid::kChannel)->currentText(), "20-0x00100000");
    EXPECT_EQ(text(cfgid::kStatus), "");
    EXPECT_TRUE(dialog->itemWidget(cfgid::kSetAll)->isEnabled());
    EXPECT_TRUE(prompts.messages.isEmpty());
    SaveScreenshot(*dialog, "config-dialog.png");

    // New PAN ID and channel, and the adapter moves to 19200 "8,N,2".
    dialog->item<QLineEdit>(cfgid::kPanId)->setText("bEeF");
    combo(cfgid::kChannel)->setCurrentIndex(14);
    combo(cfgid::kBaudRate)->setCurrentIndex(2);
    combo(cfgid::kDataMode)->setCurrentIndex(1);
    sim.command("clear");
    dialog->OnSetAll();
    EXPECT_EQ(text(cfgid::kStatus), "Setting finish");
    EXPECT_EQ(sim.requests(),
              QStringList({"0200f202beefa1", "0200f30402000000f5", "02004a0500000200024f"}));

    // The next test, at the new settings, hears the new identity.
    sim.command("clear");
    TestPort();
    EXPECT_EQ(sim.requests(), QStringList{"0200010001"});
    EXPECT_EQ(text(cfgid::kPanId), "beef");
    EXPECT_EQ(combo(cfgid::kChannel)->currentText(), "25-0x02000000");
    EXPECT_EQ(text(cfgid::kIeeeAddress), "00124b00aabbccdd");
    EXPECT_EQ(dialog->storedBaudIndex(), 2);
}

// The adapter goes away within the reader's second, after it has answered: the dialog reports the
// lost port, as pellicor-cli identify does, not an identity of a port that is gone.
TEST_F(ConfigE2E, TestingPortReportsAPortLostDuringItsSecond) {
    dialog->OnTestingPort();
    ASSERT_TRUE(WaitUntil([&] { return sim.requests() == QStringList{"0200010001"}; }, 5000));
    sim.kill();
    ASSERT_TRUE(WaitUntil([&] { return !dialog->readerRunning() && !dialog->busy(); }, 5000));
    EXPECT_EQ(text(cfgid::kStatus),
              QString("The port %1 was closed: the device is gone").arg(sim.devicePath()));
    EXPECT_EQ(text(cfgid::kIeeeAddress), "");
    EXPECT_FALSE(dialog->itemWidget(cfgid::kSetAll)->isEnabled());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// Scan over real ports side by side: the simulator, answering at the first setting, first in the
// list; a port that does not exist; a terminal on which nothing answers, which is opened too and
// gets the first attempt until the answer before it stops it.
TEST_F(ConfigE2E, ScanFindsTheAdapterAndStopsThePortsAfterIt) {
    sim.stop();
    ASSERT_TRUE(
        sim.start({"--network", dir.filePath("adapter.net"), "--baud", "4800", "--delay", "2"}))
        << sim.errorOutput().toStdString();
    test::SilentPty silent;
    ASSERT_TRUE(silent.ok());
    auto* list = combo(cfgid::kComPort);
    list->clear();
    list->addItems({sim.devicePath(), dir.filePath("no-such-port"), silent.devicePath()});
    list->setCurrentIndex(-1);

    dialog->OnScan();
    ASSERT_TRUE(WaitUntil([&] { return !dialog->scanRunning(); }, 60000));

    EXPECT_EQ(list->currentText(), sim.devicePath());
    EXPECT_EQ(combo(cfgid::kBaudRate)->currentText(), "4800");
    EXPECT_EQ(combo(cfgid::kDataMode)->currentText(), "8,N,1");
    EXPECT_EQ(dialog->storedBaudIndex(), 0);
    EXPECT_EQ(dialog->storedDataModeIndex(), 0);
    EXPECT_EQ(text(cfgid::kIeeeAddress), "00124b00aabbccdd");
    EXPECT_EQ(text(cfgid::kPanId), "2c1f");
    EXPECT_TRUE(dialog->itemWidget(cfgid::kSetAll)->isEnabled());
    EXPECT_EQ(sim.requests(), QStringList{"0200010001"});
    EXPECT_EQ(silent.received().toHex(), "0200010001");
    EXPECT_TRUE(prompts.messages.isEmpty());

    // Every port of the scan is closed again.
    for (const QString& path : {sim.devicePath(), silent.devicePath()}) {
        QSerialDevice again;
        EXPECT_TRUE(again.open(path.toStdString())) << path.toStdString();
    }
}

TEST_F(ConfigE2E, PortsThatWillNotOpenShowTheSystemsCodeAndWhatToDo) {
    // Held open elsewhere: EBUSY.
    QSerialDevice other;
    ASSERT_TRUE(other.open(sim.devicePath().toStdString()));
    TestPort();
    dialog->OnSetAll();
    const QString path = sim.devicePath();
    EXPECT_EQ(
        prompts.messages,
        QStringList(
            {QString("open port %1 error %2 \nin use by another program").arg(path).arg(EBUSY),
             QString("open port %1 error %2\nin use by another program").arg(path).arg(EBUSY)}));
    EXPECT_TRUE(sim.requests().isEmpty());
    other.close();

    // Not there at all: ENOENT.
    prompts.messages.clear();
    const QString missing = dir.filePath("no-such-port");
    combo(cfgid::kComPort)->setEditText(missing);
    TestPort();
    EXPECT_EQ(
        prompts.messages,
        QStringList{QString("open port %1 error %2 \nno such device").arg(missing).arg(ENOENT)});
}

// The device editor as "Edit Device information" opens it on a node: its name, both addresses
// and the node's stored settings in the three boxes (also the README's picture of it).
TEST(DeviceEditorScreenshot, ShowsANodesSettings) {
    test::QtTestApp();
    DeviceEditor editor(nullptr);
    editor.SetNode(NodeSettings{.name = QStringLiteral("Boiler room"),
                                .baudIndex = 3,
                                .flow = true,
                                .dataModeIndex = 2},
                   QStringLiteral("796f"), QStringLiteral("00124b0001020304"));
    editor.show();
    QCoreApplication::sendPostedEvents(&editor, QEvent::MetaCall);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.windowTitle(), "Edit Device information");
    EXPECT_EQ(editor.item<QLineEdit>(idd_devinfo::kDeviceName)->text(), "Boiler room");
    EXPECT_EQ(editor.item<QLineEdit>(idd_devinfo::kShortAddress)->text(), "796f");
    EXPECT_EQ(editor.item<QLineEdit>(idd_devinfo::kIeeeAddress)->text(), "00124b0001020304");
    EXPECT_EQ(editor.item<QComboBox>(idd_devinfo::kBaudRate)->currentText(), "38400");
    EXPECT_TRUE(editor.item<QCheckBox>(idd_devinfo::kFlowControl)->isChecked());
    EXPECT_EQ(editor.item<QComboBox>(idd_devinfo::kDataMode)->currentText(), "8,E,1");
    SaveScreenshot(editor, "device-editor.png");
}

}  // namespace
}  // namespace pellicor
