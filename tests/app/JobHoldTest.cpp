// While a job runs - the discovery of Open Port, a file send, the configuration dialog's scan -
// every control that would write to the port, close it or start something else is held back,
// and so are the inputs the job took its settings from. When the job ends, the control that had
// the focus when it began has it again, so a second Space presses the same control.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "ConfigFixture.h"
#include "app/ConfigDialog.h"
#include "app/DeviceEditor.h"
#include "app/ListRows.h"
#include "app/MainWindow.h"
#include "support/ClickRow.h"
#include "support/FakeLinkWindowTest.h"
#include "ui/JobPanel.h"

namespace pellicor::test {
namespace {

class JobHoldTest : public FakeLinkWindowTest {
  protected:
    // A fresh window, shown, on a fresh adapter with a router and an end device, its port
    // preselected: every case of a table starts from the same state.
    void Fresh() {
        dlg.reset();
        auto& adapter = *models.emplace_back(std::make_unique<AdapterModel>());
        adapter.addNode(SimNode({0x10, 0x01}, {1, 0, 0, 0, 0, 0, 0, 0x10}, kTypeRouter), true);
        adapter.addNode(SimNode({0x20, 0x01}, {1, 0, 0, 0, 0, 0, 0, 0x20}, kTypeEndDevice), true);
        portName = "COM" + std::to_string(models.size());
        ports.addPort(portName, &adapter);
        MakeWindow();
        dlg->show();
        dlg->PreselectPort(QString::fromStdString(portName));
    }
    AdapterModel& Adapter() const { return *models.back(); }

    // Every byte the adapter has received.
    std::size_t BytesOnTheLine() const {
        const auto& chunks = Adapter().received();
        return std::accumulate(
            chunks.begin(), chunks.end(), std::size_t{0},
            [](std::size_t n, const ReceivedChunk& c) { return n + c.bytes.size(); });
    }

    void RunJob() {
        ASSERT_TRUE(ports.advanceUntil([this] { return !dlg->jobRunning(); }, 3600000));
        QCoreApplication::processEvents();  // the queued calls: the lists are filled
    }

    // Open Port pressed, and the discovery to its end: both lists hold their node.
    void OpenPort() {
        dlg->item<QAbstractButton>(idc::kOpenPort)->click();
        RunJob();
        ASSERT_TRUE(dlg->portOpen());
        ASSERT_EQ(RowCount(dlg->endDeviceList()), 1);
    }

    // The end device chosen by a click on its row, and a file of 500 bytes in "File path:".
    void ReadyToSend() {
        ClickRow(dlg->endDeviceList(), 0);
        const QString path = exeDir.filePath(QStringLiteral("report.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(500, 'x'));
        file.close();
        dlg->item<QLineEdit>(idc::kFilePath)->setText(path);
    }

    // A row at the top of a list, its columns' texts in order.
    static void AddRow(QTreeView* list, const QStringList& texts) {
        const int row = InsertTopRow(list, texts.front());
        for (int column = 1; column < texts.size(); ++column)
            SetCellText(list, row, column, texts[column]);
    }

    QWidget* Control(int id) const { return dlg->itemWidget(id); }
    // A button pressed as the user (or an assistive tool) presses it: nothing when disabled.
    void Press(int id) const { dlg->item<QAbstractButton>(id)->click(); }

    // A double click on the list's first row, as the mouse makes it.
    void DoubleClickRow(QTreeView* list) const {
        QWidget* viewport = list->viewport();
        const QPointF at = RowCenter(list, 0);
        for (const auto& [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                            std::pair{QEvent::MouseButtonRelease, Qt::NoButton},
                                            std::pair{QEvent::MouseButtonDblClick, Qt::LeftButton},
                                            std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                              Qt::MouseButtons(buttons), Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &event);
        }
    }

    // Runs the action; a modal dialog it opens is counted and ended: the device editor with OK
    // (which writes the node's settings), any other by closing it.
    int ModalDialogsDuring(const std::function<void()>& action) {
        int opened = 0;
        QTimer watcher;
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (modal == nullptr || modal == dlg.get() || modal->property("counted").isValid())
                return;
            ++opened;
            modal->setProperty("counted", true);
            // Behind the fill the dialog has posted to itself.
            QMetaObject::invokeMethod(
                modal,
                [modal] {
                    if (auto* editor = qobject_cast<DeviceEditor*>(modal))
                        editor->OnOK();
                    else
                        modal->reject();
                },
                Qt::QueuedConnection);
        });
        watcher.start();
        action();
        watcher.stop();
        return opened;
    }

    std::vector<std::unique_ptr<AdapterModel>> models;
    std::string portName;
};

// Each control that writes, tried while each job runs: no byte reaches the line, the port stays
// open, the job goes on, no dialog opens. The same actions with no job running act, so none of
// them is tried in a way that could not have acted.
TEST_F(JobHoldTest, WhileAJobRunsNoControlWrites) {
    struct Action {
        const char* name;
        std::function<void()> run;
        bool actsWithoutAJob;   // with the port open and no job running
        std::vector<int> held;  // the controls it presses, held back (disabled) during the job
    };
    const Action actions[] = {
        {"double-click + OK", [this] { DoubleClickRow(dlg->endDeviceList()); }, true, {}},
        {"Digital", [this] { Press(idc::kDigital); }, true, {idc::kDigital}},
        {"ADC", [this] { Press(idc::kAdc); }, true, {idc::kAdc}},
        {"Add short address",
         [this] { Press(idc::kAddShortAddress); },
         true,
         {idc::kAddShortAddress}},
        {"Refresh", [this] { Press(idc::kRefresh); }, true, {idc::kRefresh}},
        {"Close Port", [this] { Press(idc::kOpenPort); }, true, {idc::kOpenPort}},
        // Held back while the port is open: only the discovery begins with it enabled.
        {"Configuration", [this] { Press(idc::kConfiguration); }, false, {idc::kConfiguration}},
        {"Browse + Send",
         [this] {
             prompts.answer = exeDir.filePath(QStringLiteral("other.txt"));
             QFile other(prompts.answer);
             ASSERT_TRUE(other.open(QIODevice::WriteOnly));
             other.close();
             Press(idc::kBrowse);
             Press(idc::kSend);
         },
         true,
         {idc::kSend}},
    };
    enum class Job { None, Discovery, Send };
    for (const Job job : {Job::None, Job::Discovery, Job::Send}) {
        for (const Action& action : actions) {
            SCOPED_TRACE(std::string(job == Job::None        ? "no job"
                                     : job == Job::Discovery ? "discovery"
                                                             : "send") +
                         ": " + action.name);
            Fresh();
            switch (job) {
                case Job::None:
                    OpenPort();
                    ReadyToSend();
                    break;
                case Job::Discovery:
                    // A row left from an earlier opening, to double-click.
                    AddRow(dlg->endDeviceList(),
                           {"Node 1", "9600", "0", "2001", "2000000000000001"});
                    ClickRow(dlg->endDeviceList(), 0);
                    Press(idc::kOpenPort);
                    ports.advance(3);  // waiting for the first reply
                    break;
                case Job::Send:
                    OpenPort();
                    ReadyToSend();
                    Press(idc::kSend);
                    ports.advance(100);  // within the file's chunks
                    break;
            }
            ASSERT_EQ(dlg->jobRunning(), job != Job::None);
            prompts.messages.clear();
            const QString filePath = dlg->item<QLineEdit>(idc::kFilePath)->text();
            const std::size_t bytesBefore = BytesOnTheLine();

            const int dialogs = ModalDialogsDuring([&] { action.run(); });

            const std::size_t written = BytesOnTheLine() - bytesBefore;
            if (job == Job::None) {
                const bool acted = written > 0 || !dlg->port().isOpen() || dialogs > 0;
                EXPECT_EQ(acted, action.actsWithoutAJob);
                continue;
            }
            EXPECT_EQ(written, 0u);
            for (const int id : action.held)
                EXPECT_FALSE(Control(id)->isEnabled()) << id << " is not held back";
            EXPECT_TRUE(dlg->port().isOpen());
            EXPECT_TRUE(dlg->jobRunning());
            EXPECT_EQ(dialogs, 0);
            EXPECT_EQ(prompts.messages, QStringList());
            if (job == Job::Send) {
                EXPECT_EQ(dlg->item<QLineEdit>(idc::kFilePath)->text(), filePath);
            }
            RunJob();
        }
    }
}

// "End Device" flipped while the discovery runs: the requests it turns off or on stay held back
// until the discovery ends, and then take the state the switch last asked for.
TEST_F(JobHoldTest, ASwitchFlippedWhileAJobRunsTakesEffectWhenItEnds) {
    struct Case {
        const char* name;
        int presses;        // of "End Device" during the discovery
        bool refreshAfter;  // "Refresh" enabled once it has ended
    };
    const Case cases[] = {
        {"checked", 1, false},
        {"checked and cleared again", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Press(idc::kOpenPort);
        ports.advance(3);  // waiting for the first reply
        ASSERT_TRUE(dlg->jobRunning());
        for (int i = 0; i < c.presses; ++i)
            Press(idc::kEndDevice);
        EXPECT_EQ(dlg->item<QCheckBox>(idc::kEndDevice)->isChecked(), c.presses % 2 == 1);
        EXPECT_FALSE(Control(idc::kRefresh)->isEnabled()) << "not held back";

        RunJob();
        ASSERT_TRUE(dlg->portOpen());
        EXPECT_EQ(Control(idc::kRefresh)->isEnabled(), c.refreshAfter);
    }
}

// Open Port and Send pressed with Space, Scan with the mouse (the configuration dialog's key rule
// swallows Space): while the job runs its inputs are held back, and when it ends the control
// pressed has the focus again, where a second Space presses it again.
TEST_F(JobHoldTest, TheControlAJobWasStartedFromHasTheFocusWhenItEnds) {
    QTemporaryDir configDir;
    AdapterSession configSession(ports, clock, FileLocations(configDir.path()));
    std::unique_ptr<ConfigDialog> config;
    AdapterModel configAdapter(TestAdapter(3, 2));
    const auto space = [](QWidget* control) { QTest::keyClick(control, Qt::Key_Space); };
    const auto click = [](QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); };
    struct Case {
        const char* name;
        std::function<TemplateDialog*()> setUp;  // the window, ready for the press
        int pressed;
        std::function<void(QWidget*)> press;
        std::vector<int> held;  // inputs held back while the job runs
        std::function<void()> afterSecondPress;
    };
    const Case cases[] = {
        {"Open Port",
         [&] {
             Fresh();
             return dlg.get();
         },
         idc::kOpenPort,
         space,
         {idc::kComPort, idc::kBaudRate, idc::kDataMode, idc::kFlowControl},
         [&] {
             EXPECT_FALSE(dlg->portOpen()) << "the second Space pressed Close Port";
             EXPECT_EQ(dlg->item<QComboBox>(idc::kComPort)->currentText(),
                       QString::fromStdString(portName));
         }},
        {"Send",
         [&] {
             Fresh();
             OpenPort();
             ReadyToSend();
             return dlg.get();
         },
         idc::kSend,
         space,
         {idc::kFilePath, idc::kBrowse, idc::kEndDevice},
         [&] { EXPECT_TRUE(dlg->jobRunning()) << "the second Space sent again"; }},
        {"Scan",
         [&] {
             dlg.reset();
             ports.addPort("COM9", &configAdapter);
             config = std::make_unique<ConfigDialog>(Environment{&ports, &clock, &prompts, {}},
                                                     configSession);
             QCoreApplication::sendPostedEvents(config.get(), QEvent::MetaCall);
             config->show();
             return config.get();
         },
         cfgid::kScan,
         click,
         {cfgid::kComPort, cfgid::kBaudRate, cfgid::kDataMode, cfgid::kFlowControl, cfgid::kChannel,
          cfgid::kPanId},
         [&] { EXPECT_TRUE(config->scanRunning()) << "the second click scanned again"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemplateDialog* window = c.setUp();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        const auto running = [&] {
            return (dlg && dlg->jobRunning()) || (config && config->scanRunning());
        };
        QWidget* pressed = window->itemWidget(c.pressed);
        pressed->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), pressed);

        c.press(pressed);
        ASSERT_TRUE(running());
        for (const int id : c.held)
            EXPECT_FALSE(window->itemWidget(id)->isEnabled()) << id;

        ASSERT_TRUE(ports.advanceUntil([&] { return !running(); }, 3600000));
        QCoreApplication::processEvents();
        for (const int id : c.held)
            EXPECT_TRUE(window->itemWidget(id)->isEnabled()) << id;
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, pressed) << "the focus is on "
                                  << (focus ? focus->objectName().toStdString() : "nothing");

        ports.advance(1000);  // past the double-click interval: a new press is a press
        if (QWidget* now = QApplication::focusWidget())
            c.press(now);
        c.afterSecondPress();
    }
    config.reset();
}

}  // namespace
}  // namespace pellicor::test
