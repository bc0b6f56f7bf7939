// The main window shell with real widgets (offscreen), the simulated adapter behind FakeLink and
// time on a VirtualClock.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include "app/AboutBox.h"
#include "app/ConfigDialog.h"
#include "app/ListRows.h"
#include "app/MainWindow.h"
#include "link/Clock.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/AccessibleName.h"
#include "support/QtTestApp.h"
#include "support/RecordingPrompts.h"

namespace pellicor {
namespace {

// The two address bytes also lead the IEEE address, so nodes with different short addresses differ
// there too: Node(0x11, 0x11, ...) gets 11 11 03 04 05 06 07 08. No children are set.
SimNode Node(std::uint8_t a, std::uint8_t b, std::uint8_t type) {
    SimNode node;
    node.shortAddress = {a, b};
    node.ieee = {a, b, 3, 4, 5, 6, 7, 8};
    node.deviceType = type;
    return node;
}

// Holds what a window's Environment points to, plus the adapter model, so a test adds its ports,
// calls Window() and then drives the controls by id. Time moves through ports_ and clock_, not by
// waiting, and queued calls run when a test delivers them with HandlePosted().
class MainWindowShellTest : public ::testing::Test {
  protected:
    // The application object has to exist before a widget is made, so QtTestApp() comes first. The
    // model gets one router (1111) and one end device (2222) for discovery to find.
    void SetUp() override {
        test::QtTestApp();
        ASSERT_TRUE(exeDir_.isValid());
        model_.addNode(Node(0x11, 0x11, kTypeRouter), true);
        model_.addNode(Node(0x22, 0x22, kTypeEndDevice), true);
    }
    // Runs before the members are destroyed, so calls still queued are delivered while the window,
    // the ports and the model exist.
    void TearDown() override { QCoreApplication::sendPostedEvents(); }

    // The window on the ports added so far.
    MainWindow& Window() {
        // The constructor gets pointers to the fixture's members, so they must outlive the window.
        // A second call in a test would build the new window before the assignment destroys the
        // old one.
        dlg_ =
            std::make_unique<MainWindow>(Environment{&ports_, &clock_, &prompts_, exeDir_.path()});
        return *dlg_;
    }

    // Looks the control up in dlg_, which is null until Window() has run, so this and the helpers
    // built on it need that call first.
    template <class T>
    T* Item(int id) {
        return dlg_->item<T>(id);
    }
    // QWidget::isEnabled() is also false when a parent widget is disabled, so this tells whether
    // the user can really reach the control.
    bool Enabled(int id) { return Item<QWidget>(id)->isEnabled(); }
    QString Caption() { return Item<QPushButton>(idc::kOpenPort)->text(); }
    QString Log() { return Item<QPlainTextEdit>(idc::kLog)->toPlainText(); }
    // Open Port (or Close Port), and the discovery it starts played to its end on the virtual
    // clock.
    void ClickOpenPort() {
        // click() runs the connected handler before it returns, and does nothing on a disabled
        // button. The job it may have started still needs virtual time, which RunJob() supplies.
        Item<QPushButton>(idc::kOpenPort)->click();
        RunJob(ports_, *dlg_);
    }
    // Takes the ports and the window as arguments so that tests with a provider and window of
    // their own can use it too. The limit is 3,600,000 ms, an hour of virtual time. A failed
    // ASSERT leaves this helper but not the test that called it.
    static void RunJob(FakePortProvider& ports, MainWindow& dlg) {
        ASSERT_TRUE(ports.advanceUntil([&] { return !dlg.jobRunning(); }, 3600000));
    }
    void SelectPort(const QString& name) {
        auto* ports = Item<QComboBox>(idc::kComPort);
        // findText() gives -1 for a name that is not listed, which clears the choice. A misspelt
        // name therefore acts like no port chosen.
        ports->setCurrentIndex(ports->findText(name));
    }
    // Runs the event loop's share: posted calls (the receiver's queued frames).
    static void HandlePosted() { QCoreApplication::sendPostedEvents(); }

    // Sends the press and release directly to the target, so the result does not depend on which
    // window the platform holds active. A key event the target ignores goes on to its parents,
    // which is how a key sent to a button can reach the dialog.
    void SendKey(QWidget* target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }

    // Stands in for the program's own folder, which the window's file paths start from, and is
    // deleted with the fixture.
    QTemporaryDir exeDir_;
    VirtualClock clock_{1000};
    // Built from clock_, so it has to be declared after it.
    FakePortProvider ports_{clock_};
    // Belongs to the fixture and not to an opening, so the requests it records add up over several
    // openings in one test.
    AdapterModel model_;
    test::RecordingPrompts prompts_;
    // Declared last and so destroyed first, while the ports, clock and prompts it was given
    // pointers to are still there.
    std::unique_ptr<MainWindow> dlg_;
};

TEST_F(MainWindowShellTest, StartsWithThePortListRatesModesAndEnableStates) {
    ports_.addPort("COM3", &model_);
    // No adapter stands behind this port; the test needs its name in the list and does not open
    // it.
    ports_.addPort("COM1", nullptr);
    MainWindow& dlg = Window();

    // PELLICOR_VERSION is joined to the text by literal concatenation, so it must be defined as a
    // string literal.
    EXPECT_EQ(dlg.windowTitle(), "Pellicor V" PELLICOR_VERSION);
    EXPECT_FALSE(dlg.windowIcon().isNull());
    EXPECT_EQ(dlg.windowIcon().availableSizes().size(), 3);

    auto* ports = Item<QComboBox>(idc::kComPort);
    ASSERT_EQ(ports->count(), 2);
    EXPECT_EQ(ports->itemText(0), "COM3");  // the system's order, not sorted
    EXPECT_EQ(ports->itemText(1), "COM1");
    // The window picks no port by itself, even with ports present. Opening without a choice is
    // thus a state a user can reach, and the next test covers it.
    EXPECT_EQ(ports->currentIndex(), -1);
    EXPECT_EQ(ports->currentText(), "");
    EXPECT_TRUE(ports->isEditable());  // a typed device path is accepted here

    // Collects the texts in index order, so comparing the lists checks the order as well. Other
    // code counts on it: index 4 of the rates is 57600 and index 3 of the modes is 8,E,2.
    auto texts = [](QComboBox* box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    };
    auto* rates = Item<QComboBox>(idc::kBaudRate);
    EXPECT_EQ(texts(rates), (QStringList{"4800", "9600", "19200", "38400", "57600", "115200"}));
    EXPECT_EQ(rates->currentText(), "9600");
    auto* modes = Item<QComboBox>(idc::kDataMode);
    EXPECT_EQ(texts(modes), (QStringList{"8,N,1", "8,N,2", "8,E,1", "8,E,2", "8,O,1", "8,O,2"}));
    EXPECT_EQ(modes->currentText(), "8,N,1");
    EXPECT_FALSE(rates->isEditable());
    EXPECT_FALSE(modes->isEditable());

    EXPECT_EQ(Caption(), "Open Port");
    // Checked but disabled: the setting has its default from the start, while changing it has to
    // wait for an open port.
    EXPECT_TRUE(Item<QCheckBox>(idc::kAddShortAddress)->isChecked());
    EXPECT_FALSE(Enabled(idc::kAddShortAddress));
    EXPECT_FALSE(Enabled(idc::kDigital));
    EXPECT_FALSE(Enabled(idc::kAdc));
    EXPECT_TRUE(Enabled(idc::kConfiguration));
    EXPECT_FALSE(Item<QCheckBox>(idc::kFlowControl)->isChecked());
    EXPECT_FALSE(Item<QCheckBox>(idc::kEndDevice)->isChecked());
    EXPECT_EQ(dlg.StatusText(), "");
    EXPECT_FALSE(dlg.portOpen());
    // Neither list is the destination until the user clicks in one with the port open.
    EXPECT_EQ(dlg.nodeLists().destination(), std::nullopt);
    EXPECT_EQ(dlg.session().lastFrame().length, 0);
    EXPECT_EQ(dlg.session().addressList().count, 0);
    EXPECT_EQ(dlg.session().nodeTable().nodeCount, 0);
    EXPECT_FALSE(dlg.port().isOpen());
}

TEST_F(MainWindowShellTest, OpenPortFailuresLeaveTheWindowClosedAndSayWhatToDo) {
    struct Case {
        const char* name;
        const char* select;  // port to select, or nothing
        const char* typed;   // text typed into the box instead
        const char* hint;    // the status line's second line
    };
    // The hint depends on the error: an empty box and an unknown path both count as a missing
    // device, EBUSY and EACCES have a text of their own, and EIO has none, so its second line
    // stays empty below the same first line.
    const Case cases[] = {
        {"no port chosen", nullptr, nullptr, "no such device"},
        {"port in use elsewhere", "COM4", nullptr, "in use by another program"},
        {"typed path that does not exist", nullptr, "/dev/ttyNOSUCH", "no such device"},
        {"no permission", "COM5", nullptr,
         "permission denied: add your user to the dialout group and log in again"},
        {"an error without advice", "COM6", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new provider and window for each case, so no status or selection carries over from the
        // case before.
        FakePortProvider ports(clock_);
        ports.addUnopenablePort("COM4", EBUSY);
        ports.addUnopenablePort("COM5", EACCES);
        ports.addUnopenablePort("COM6", EIO);
        Environment env{&ports, &clock_, &prompts_, exeDir_.path()};
        MainWindow dlg(env);
        auto* box = dlg.item<QComboBox>(idc::kComPort);
        if (c.select != nullptr)
            box->setCurrentIndex(box->findText(c.select));
        // Changes the text in the box but not its current index, which stays -1, so the name has
        // to be taken from the text.
        if (c.typed != nullptr)
            box->setEditText(c.typed);

        // No time is played afterwards: a failed opening has to be dealt with completely by the
        // time click() returns.
        dlg.item<QPushButton>(idc::kOpenPort)->click();

        EXPECT_EQ(dlg.StatusText(), "Open port error!!");
        EXPECT_EQ(dlg.item<QLabel>(idc::kStatusHint)->text(), c.hint);
        EXPECT_EQ(dlg.item<QPushButton>(idc::kOpenPort)->text(), "Open Port");
        EXPECT_FALSE(dlg.portOpen());
        EXPECT_FALSE(dlg.port().isOpen());
        // The three controls that need an open port stay disabled, while Configuration, which
        // needs a closed one, stays enabled.
        for (int id : {idc::kDigital, idc::kAdc, idc::kAddShortAddress}) {
            EXPECT_FALSE(dlg.item<QWidget>(id)->isEnabled()) << id;
        }
        EXPECT_TRUE(dlg.item<QWidget>(idc::kConfiguration)->isEnabled());
        // Override cursors form a stack, so one busy cursor left behind by an early return would
        // still show here.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // The next status replaces both lines.
    ports_.addUnopenablePort("COM5", EACCES);
    ports_.addPort("COM3", &model_);
    MainWindow& dlg = Window();
    SelectPort("COM5");
    ClickOpenPort();
    // Without a hint on show first, the check for an empty one at the end would prove nothing.
    ASSERT_NE(Item<QLabel>(idc::kStatusHint)->text(), "");
    SelectPort("COM3");
    ClickOpenPort();
    EXPECT_EQ(dlg.StatusText(), "The port opening in COM3 9600");
    EXPECT_EQ(Item<QLabel>(idc::kStatusHint)->text(), "");
}

TEST_F(MainWindowShellTest, OpenPortDiscoversStartsTheReceiverAndEnablesTheRequests) {
    ports_.addPort("COM3", &model_);
    MainWindow& dlg = Window();
    // Entries left over from an earlier run (nine routers of four children each, the run ended
    // by Close Port): the first eight are cleared before discovery.
    for (std::uint8_t n = 0; n < 9; ++n) {
        // Builds a frame as the adapter sends it: direction, command, payload length, payload. The
        // length counts the payload alone and has one byte, so three payload bytes give a frame of
        // six bytes with 3 in third place.
        auto reply = [](std::uint8_t command, std::vector<std::uint8_t> payload) {
            Frame frame;
            frame.bytes = {kDirectionFromAdapter, command,
                           static_cast<std::uint8_t>(payload.size())};
            frame.bytes.insert(frame.bytes.end(), payload.begin(), payload.end());
            return frame;
        };
        dlg.session().dispatchFrame(reply(CMD_NODE_TYPE, {0x01, n, kTypeRouter}));
        // The payload is 19 bytes: the same address 01 n as in the frame before, eight more bytes,
        // the child count 4, and four child addresses of two bytes each.
        dlg.session().dispatchFrame(reply(
            CMD_NODE_INFO,
            {0x01, n, 1, 2, 3, 4, 5, 6, 7, n, 4, 0x02, 0x01, 0x02, 0x02, 0x02, 0x03, 0x02, 0x04}));
    }
    dlg.session().closePort();
    // closePort() leaves the old entries in the table, so if they are gone later, it is the
    // opening that cleared them.
    ASSERT_EQ(dlg.session().nodeTable().entries[8].childCount, 4);
    model_.network().topLevel.clear();  // an adapter with no nodes: discovery refills nothing
    model_.setSerial({4, 3});           // it answers at 57600 8,E,2
    SelectPort("COM3");
    // The same pair of indices as in setSerial() above: 4 is 57600 and 3 is 8,E,2, so window and
    // adapter talk with equal settings.
    Item<QComboBox>(idc::kBaudRate)->setCurrentIndex(4);
    Item<QComboBox>(idc::kDataMode)->setCurrentIndex(3);
    Item<QCheckBox>(idc::kFlowControl)->setChecked(true);

    ClickOpenPort();

    EXPECT_TRUE(dlg.portOpen());
    EXPECT_EQ(Caption(), "Close Port");
    EXPECT_EQ(dlg.StatusText(), "The port opening in COM3 57600");
    // What assistive tools hear follows the texts.
    EXPECT_EQ(test::AccessibleName(Item<QPushButton>(idc::kOpenPort)), "Close Port");
    EXPECT_EQ(test::AccessibleName(Item<QLabel>(idc::kStatus)), "The port opening in COM3 57600");
    EXPECT_TRUE(Enabled(idc::kDigital));
    EXPECT_TRUE(Enabled(idc::kAdc));
    EXPECT_TRUE(Enabled(idc::kAddShortAddress));
    EXPECT_FALSE(Enabled(idc::kConfiguration));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The provider gives a null pointer for a port that is not open, so this also proves that the
    // opening reached the device. The line settings are then read from the device's side rather
    // than from the boxes.
    FakeLink* device = ports_.openDevice("COM3");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->line().baudRate, 57600);
    EXPECT_EQ(device->line().parity, Parity::Even);
    EXPECT_EQ(device->line().stopBits, StopBits::Two);
    EXPECT_TRUE(device->rtsOn());
    // Discovery found no nodes, so the table cannot show that it ran; the request the adapter
    // received does.
    EXPECT_FALSE(model_.requestsWith(CMD_ADDRESS_LIST).empty());
    // Entries 0 to 7 are cleared and entry 8, the ninth router, keeps its type and its four
    // children. Checking both sides pins the limit at exactly eight.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(dlg.session().nodeTable().entries[static_cast<std::size_t>(i)].deviceType,
                  kTypeCleared);
        EXPECT_EQ(dlg.session().nodeTable().entries[static_cast<std::size_t>(i)].childCount, 0);
    }
    EXPECT_EQ(dlg.session().nodeTable().entries[8].deviceType, kTypeRouter);
    EXPECT_EQ(dlg.session().nodeTable().entries[8].childCount, 4);
}

// Every frame reaches the handler from the event loop (a queued call takes the frames received
// so far), once and in the order received; frames of a closed port are not handled.
TEST_F(MainWindowShellTest, FramesArriveAsQueuedCallsInOrder) {
    ports_.addPort("COM3", &model_);
    Window();
    SelectPort("COM3");
    ClickOpenPort();
    // Delivers what the opening left queued before the log is read, so that later changes come
    // from the frames sent below.
    HandlePosted();
    ASSERT_TRUE(dlg_->portOpen());
    const QString before = Log();

    const std::uint32_t now = clock_.nowMs();
    model_.queueNodeData(now + 1, {0x22, 0x22}, {0xa1});
    model_.queueNodeData(now + 1, {0x22, 0x22}, {0xb2});  // the same burst
    model_.queueNodeData(now + 7, {0x22, 0x22}, {0xc3});
    // Covers all three arrival times, so the frames are off the line and waiting in the queue,
    // while the log stays as it was until the event loop has its turn.
    ports_.advance(10);
    EXPECT_EQ(Log(), before);  // posted, not yet handled
    HandlePosted();
    const QString log = Log();
    // indexOf() gives -1 for a missing text. With a at 0 or above and a < b < c, all three are
    // present and in order.
    const auto a = log.indexOf("a1"), b = log.indexOf("b2"), c = log.indexOf("c3");
    EXPECT_GE(a, 0);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // A node data frame writes one "Len:" line, so exactly three more means that none was lost and
    // none was handled twice.
    EXPECT_EQ(log.count("Len:"), before.count("Len:") + 3);
    // The 4 is the payload length: two address bytes, the data length 1 and the data byte c3.
    EXPECT_EQ(dlg_->session().lastFrame().frame().bytes,
              (std::vector<std::uint8_t>{0x10, CMD_NODE_DATA, 4, 0x22, 0x22, 1, 0xc3}));

    // Bytes that were already waiting when the receiver started are taken too.
    model_.queueNodeData(clock_.nowMs() + 1, {0x22, 0x22}, {0xd4});
    ports_.advance(5);
    ClickOpenPort();  // Close Port: what was posted but not handled is dropped
    // Runs the event loop after closing. A frame call that survived the close would now write d4
    // into the log that was just emptied.
    HandlePosted();
    EXPECT_EQ(Log(), "");
}

TEST_F(MainWindowShellTest, ClosePortEmptiesListsLogAndStatusAndKeepsThePortList) {
    ports_.addPort("COM3", &model_);
    ports_.addPort("COM7", nullptr);
    MainWindow& dlg = Window();
    SelectPort("COM3");
    ClickOpenPort();
    HandlePosted();
    ASSERT_TRUE(dlg.portOpen());
    // Rows and log text are put in by hand, so the lists and the log are certain to hold something
    // for the close to remove.
    InsertTopRow(dlg.routerList(), "Node 9");
    InsertTopRow(dlg.endDeviceList(), "Node 8");
    Item<QPlainTextEdit>(idc::kLog)->setPlainText("some lines");

    const std::uint32_t before = clock_.nowMs();
    ClickOpenPort();

    EXPECT_EQ(clock_.nowMs() - before, 50u);  // the pause after closing
    EXPECT_FALSE(dlg.portOpen());
    EXPECT_FALSE(dlg.port().isOpen());
    EXPECT_EQ(ports_.openDevice("COM3"), nullptr);
    EXPECT_EQ(Caption(), "Open Port");
    EXPECT_EQ(RowCount(dlg.routerList()), 0);
    EXPECT_EQ(RowCount(dlg.endDeviceList()), 0);
    EXPECT_EQ(dlg.routerList()->model()->columnCount(),
              dlg.endDeviceList()->model()->columnCount());
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(dlg.StatusText(), "");
    // Both counters must go back to zero, or the next opening would go on from where this one
    // stopped.
    EXPECT_EQ(dlg.session().nodeTable().nodeCount, 0);
    EXPECT_EQ(dlg.session().nodeTable().fillIndex, 0);
    EXPECT_TRUE(Enabled(idc::kConfiguration));
    EXPECT_FALSE(Enabled(idc::kDigital));
    EXPECT_FALSE(Enabled(idc::kAdc));
    EXPECT_FALSE(Enabled(idc::kAddShortAddress));
    // Closing leaves the port box alone, so the same port can be opened again without choosing it
    // anew.
    auto* portsBox = Item<QComboBox>(idc::kComPort);
    ASSERT_EQ(portsBox->count(), 2);
    EXPECT_EQ(portsBox->itemText(1), "COM7");
    EXPECT_EQ(portsBox->currentText(), "COM3");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowShellTest, OpenCloseOpenInQuickSuccessionLeavesOneReceiver) {
    ports_.addPort("COM3", &model_);
    MainWindow& dlg = Window();
    SelectPort("COM3");
    ClickOpenPort();
    // The same button closes when the port is open, so the three clicks are open, close, open,
    // with no queued calls delivered in between.
    ClickOpenPort();
    ClickOpenPort();
    HandlePosted();

    ASSERT_TRUE(dlg.portOpen());
    EXPECT_EQ(Caption(), "Close Port");
    // One request for each of the two openings; the model keeps its record over the close between
    // them.
    EXPECT_EQ(model_.requestsWith(CMD_ADDRESS_LIST).size(), 2u);
    ASSERT_NE(ports_.openDevice("COM3"), nullptr);

    const QString before = Log();
    model_.queueNodeData(clock_.nowMs() + 1, {0x22, 0x22}, {0xe5});
    ports_.advance(5);
    HandlePosted();
    EXPECT_EQ(Log().count("e5"), before.count("e5") + 1);  // handled once, not once per opening
}

TEST_F(MainWindowShellTest, PortLostGoesToTheClosedStateKeepingTheReport) {
    ports_.addPort("COM3", &model_);
    MainWindow& dlg = Window();
    SelectPort("COM3");
    ClickOpenPort();
    HandlePosted();
    ASSERT_TRUE(dlg.portOpen());

    // The line drops 1 ms from now, within the 5 ms played next. The window learns of it through a
    // queued call, so HandlePosted() is needed before the state is checked.
    model_.dropLine(clock_.nowMs() + 1);
    ports_.advance(5);
    HandlePosted();

    EXPECT_FALSE(dlg.portOpen());
    EXPECT_FALSE(dlg.port().isOpen());
    EXPECT_EQ(Caption(), "Open Port");
    EXPECT_TRUE(Enabled(idc::kConfiguration));
    EXPECT_FALSE(Enabled(idc::kDigital));
    // Close Port empties the status, but here the user has to learn why the port went away. The
    // test asks for some text other than the opening's, without fixing its wording.
    EXPECT_NE(dlg.StatusText(), "");
    EXPECT_NE(dlg.StatusText(), "The port opening in COM3 9600");
}

TEST_F(MainWindowShellTest, EnterIsSwallowedWhereverTheFocusIs) {
    ports_.addPort("COM3", &model_);
    MainWindow& dlg = Window();
    dlg.show();
    // With a port chosen, an Enter that got through to Open Port would really open it, and the
    // checks after the loop would see that.
    SelectPort("COM3");

    auto* box = Item<QComboBox>(idc::kComPort);
    // The casts give the braced list one element type, which the range-for needs in order to
    // deduce it.
    for (QWidget* target : {static_cast<QWidget*>(Item<QPushButton>(idc::kOpenPort)),
                            static_cast<QWidget*>(Item<QPushButton>(idc::kConfiguration)),
                            static_cast<QWidget*>(box->lineEdit()),
                            static_cast<QWidget*>(Item<QPlainTextEdit>(idc::kLog)),
                            static_cast<QWidget*>(dlg.routerList()), static_cast<QWidget*>(&dlg)}) {
        SCOPED_TRACE(target->objectName().toStdString());
        target->setFocus();
        SendKey(target, Qt::Key_Return);
        // Return on the main keys and Enter on the number pad have different key codes, so both
        // are tried.
        SendKey(target, Qt::Key_Enter);
    }
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.portOpen());
    EXPECT_EQ(ports_.openDevice("COM3"), nullptr);
    EXPECT_EQ(box->count(), 1);  // a typed path is not added to the list by Enter
    EXPECT_EQ(Log(), "");
}

TEST_F(MainWindowShellTest, EscapeEndsTheWindowAndClosesThePortWithoutThePause) {
    ports_.addPort("COM3", &model_);
    MainWindow& dlg = Window();
    dlg.show();
    SelectPort("COM3");
    ClickOpenPort();
    ASSERT_TRUE(dlg.portOpen());

    const std::uint32_t before = clock_.nowMs();
    // Sent to the button rather than the dialog: the button has no use for Escape, so the event
    // travels up to the window.
    SendKey(Item<QPushButton>(idc::kOpenPort), Qt::Key_Escape);

    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(ports_.openDevice("COM3"), nullptr);
    // The clock has not moved at all, so neither the 50 ms pause of Close Port nor the 467 ms
    // pause of closing the window took place.
    EXPECT_EQ(clock_.nowMs(), before);
}

// The pause belongs to closing the window and not to closing the port, so it must be the same 467
// ms when no port was opened.
TEST_F(MainWindowShellTest, CloseClosesThePortAndPauses467Ms) {
    for (bool open : {true, false}) {
        SCOPED_TRACE(open);
        // Declared before the window in this block, so it is destroyed after the window that
        // points to it.
        FakePortProvider ports(clock_);
        ports.addPort("COM3", &model_);
        Environment env{&ports, &clock_, &prompts_, exeDir_.path()};
        MainWindow dlg(env);
        dlg.show();
        if (open) {
            auto* box = dlg.item<QComboBox>(idc::kComPort);
            box->setCurrentIndex(0);
            dlg.item<QPushButton>(idc::kOpenPort)->click();
            RunJob(ports, dlg);
            ASSERT_NE(ports.openDevice("COM3"), nullptr);
        }
        // Read after discovery has been played, so the difference holds nothing but the time spent
        // in close().
        const std::uint32_t before = clock_.nowMs();
        EXPECT_TRUE(dlg.close());
        EXPECT_EQ(clock_.nowMs() - before, 467u);
        EXPECT_EQ(ports.openDevice("COM3"), nullptr);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        // Delivers what closing left in the queue while this pass's window still exists.
        QCoreApplication::sendPostedEvents();
    }
}

TEST_F(MainWindowShellTest, ContextMenuOnTheBackgroundOpensTheAboutBox) {
    MainWindow& dlg = Window();
    dlg.show();

    QStringList menuItems;
    QString aboutTitle, aboutText, settingsPath, receivedPath;
    // The menu keeps control in an event loop of its own until it is dismissed, so the sendEvent()
    // further down does not return before then. The timer is set beforehand and fires inside that
    // loop, where the menu is the active popup.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* about = nullptr;
        for (QAction* action : menu->actions()) {
            menuItems << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (!action->isSeparator())
                about = action;
        }
        ASSERT_NE(about, nullptr);
        // Set before the menu item is triggered, for the same reason: the About box is modal and
        // has to be read and dismissed from within its own loop.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<AboutBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            aboutTitle = box->windowTitle();
            // A bar follows the text of each label, so a label without text still shows in the
            // result: the leading bar in the expected string is such an empty one.
            for (QLabel* label : box->findChildren<QLabel*>())
                aboutText += label->text() + QLatin1Char('|');
            settingsPath = box->item<QLineEdit>(aboutid::kSettingsPath)->text();
            receivedPath = box->item<QLineEdit>(aboutid::kReceivedPath)->text();
            // Ends the box and its loop; what the checks need has been copied out by then, since
            // the box's widgets may not outlast it.
            box->item<QPushButton>(1)->click();
        });
        // Return triggers the item that is active in the menu, so About has to be made active
        // first.
        menu->setActiveAction(about);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &enter);
    });

    // The right edge of the window, between the frames and the log: the dialog's background.
    const QPoint background(dlg.width() - 3, dlg.height() / 2);
    // Makes sure the point really hits the background. If the layout changed and a control lay
    // there, the test would stop here instead of failing on a missing menu.
    ASSERT_EQ(dlg.childAt(background), nullptr);
    QContextMenuEvent event(QContextMenuEvent::Mouse, background, dlg.mapToGlobal(background));
    QCoreApplication::sendEvent(&dlg, &event);

    EXPECT_EQ(menuItems, (QStringList{"-", "&About Pellicor..."}));
    EXPECT_EQ(aboutTitle, "About Pellicor");
    EXPECT_EQ(aboutText, "|Pellicor Version " PELLICOR_VERSION
                         "|Licence: GNU GPL, version 3 or later|Node settings:|Received files:|");
    // The window's files: here the test's folder stands for a portable copy's.
    EXPECT_EQ(settingsPath, exeDir_.path() + "/Manager.ini");
    EXPECT_EQ(receivedPath, exeDir_.path() + "/FileRecive.txt");
    EXPECT_TRUE(dlg.isVisible());

    // On a control the menu is not offered.
    QWidget* button = Item<QPushButton>(idc::kOpenPort);
    const QPoint onButton = button->geometry().center();
    // Sent to the dialog itself although the position lies on the button, so the dialog has to
    // tell from the position that no menu is due.
    QContextMenuEvent onControl(QContextMenuEvent::Mouse, onButton, dlg.mapToGlobal(onButton));
    QCoreApplication::sendEvent(&dlg, &onControl);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// The list clicks and activations of the message map reach their handlers: a click on empty
// space in a list sets the destination while the port is open.
TEST_F(MainWindowShellTest, ListClicksReachTheirHandlers) {
    ports_.addPort("COM3", &model_);
    MainWindow& dlg = Window();
    dlg.show();
    // A scroll area takes its mouse events on the viewport, so they go there. The point is 2
    // pixels above the bottom edge, below the few rows discovery brings, and so on empty space.
    auto release = [](QTreeView* list) {
        QWidget* viewport = list->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() - 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        QMouseEvent up(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &up);
    };
    release(dlg.endDeviceList());
    EXPECT_EQ(dlg.nodeLists().destination(), std::nullopt);  // no port open

    SelectPort("COM3");
    ClickOpenPort();
    release(dlg.endDeviceList());
    EXPECT_EQ(dlg.nodeLists().destination(), NodeList::EndDevices);
    // A click in the other list replaces the destination; the two lists share a single one.
    release(dlg.routerList());
    EXPECT_EQ(dlg.nodeLists().destination(), NodeList::Routers);
}

// "COM Port:" is read again every time its list drops down, in the main window as in the
// configuration dialog: an adapter plugged in after the window opened can be chosen, and what
// the box shows (a chosen port, a typed path, nothing) stays.
TEST_F(MainWindowShellTest, ThePortListIsReadAgainEachTimeItDropsDown) {
    ports_.addPort("ttyUSB0", nullptr);
    MainWindow& window = Window();
    ConfigDialog config(Environment{&ports_, &clock_, &prompts_, {}}, window.session());
    // Delivers the calls already queued for this dialog, and no other events, so that they cannot
    // run in the middle of a case.
    QCoreApplication::sendPostedEvents(&config, QEvent::MetaCall);
    struct Case {
        const char* name;
        QComboBox* box;
        std::function<void(QComboBox*)> choose;
        const char* plugged;
        QString shown;
        int index;
    };
    // The cases build on each other: the box and the ports stay from case to case. Index 1 in the
    // second case is ttyUSB1, which the first case plugged in and listed by dropping the box down.
    const Case cases[] = {
        {"nothing chosen", Item<QComboBox>(idc::kComPort),
         [](QComboBox* box) { box->setCurrentIndex(-1); }, "ttyUSB1", "", -1},
        {"a listed port chosen", Item<QComboBox>(idc::kComPort),
         [](QComboBox* box) { box->setCurrentIndex(1); }, "ttyACM0", "ttyUSB1", 1},
        {"a typed path", Item<QComboBox>(idc::kComPort),
         [](QComboBox* box) {
             box->setCurrentIndex(-1);
             box->setEditText("/tmp/pellicor-adapter");
         },
         "ttyACM1", "/tmp/pellicor-adapter", -1},
        {"the configuration dialog", config.item<QComboBox>(cfgid::kComPort),
         [](QComboBox* box) { box->setCurrentIndex(0); }, "ttyS4", "ttyUSB0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The choice is made before the new port appears, so the box has something to keep while
        // its list is rebuilt.
        c.choose(c.box);
        ports_.addPort(c.plugged, nullptr);
        QStringList expected;
        // Taken from the provider at this moment, so the expected list holds the ports plugged in
        // by earlier cases as well, in the provider's order.
        for (const std::string& name : ports_.listPorts())
            expected << QString::fromStdString(name);

        // The boxes sit in two different windows; window() finds the right one, which has to be
        // visible for its popup to open.
        c.box->window()->show();
        c.box->showPopup();
        QStringList listed;
        for (int i = 0; i < c.box->count(); ++i)
            listed << c.box->itemText(i);
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(c.box->currentText(), c.shown);
        // The index is checked beside the text, because a typed path must stay free text at -1 and
        // not turn into a list entry.
        EXPECT_EQ(c.box->currentIndex(), c.index);
        c.box->hidePopup();
    }
}

}  // namespace
}  // namespace pellicor
