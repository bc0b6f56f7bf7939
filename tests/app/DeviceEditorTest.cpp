// The "Edit Device information" dialog and its flow: what it shows, what OK changes, sends and
// stores, and that nothing else ever does.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QTimer>

#include "app/DeviceEditor.h"
#include "app/NodeOpsFixture.h"
#include "nodes/NodeSettingsStore.h"

namespace pellicor::nodetest {
namespace {

// Tests the editing of one node's settings, first with the dialog alone, then through the node
// lists that open it. A flow test puts a row into a list and selects it, queues a function that
// will act on the modal editor, and then calls the list's activation handler, which returns once
// that function has ended the editor. The effects of OK are read from the list row, the bytes
// written to the port, the settings stored in the program's folder and the recorded prompts. The
// port is already open when a test starts.
const QString kIeee = QStringLiteral("00124b0001020304");
const QString kOtherIeee = QStringLiteral("8070605040302010");

// The visible state of the editor as one value, so that a single EXPECT_EQ compares all its fields
// through the defaulted operator.
struct Shown {
    QString name, shortAddress, ieee, baud, dataMode;
    bool flow;
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Shown;
// otherwise a failed comparison would print raw bytes.
void PrintTo(const Shown& s, std::ostream* os) {
    *os << '{' << s.name.toStdString() << ", " << s.shortAddress.toStdString() << ", "
        << s.ieee.toStdString() << ", baud '" << s.baud.toStdString() << "', mode '"
        << s.dataMode.toStdString() << "', flow " << s.flow << '}';
}

// Reads the widgets and not the settings handed in, so a value that never reached the screen is
// noticed.
Shown WhatItShows(DeviceEditor& editor) {
    return {editor.item<QLineEdit>(idd_devinfo::kDeviceName)->text(),
            editor.item<QLineEdit>(idd_devinfo::kShortAddress)->text(),
            editor.item<QLineEdit>(idd_devinfo::kIeeeAddress)->text(),
            editor.item<QComboBox>(idd_devinfo::kBaudRate)->currentText(),
            editor.item<QComboBox>(idd_devinfo::kDataMode)->currentText(),
            editor.item<QCheckBox>(idd_devinfo::kFlowControl)->isChecked()};
}

class DeviceEditorTest : public NodeOpsTest {
  protected:
    // The base class sets up first, because OpenPort() works on what it prepares. A test that
    // wants a faulty port has to release this one before it opens its own.
    void SetUp() override {
        NodeOpsTest::SetUp();
        OpenPort();
    }

    QTreeView* List() const { return dlg->endDeviceList(); }

    // The node 796f / kIeee as the only, selected row of the End Device list.
    void ListNode(const QString& name = "Node 1", const QString& baud = "9600",
                  const QString& flow = "0") {
        Select(List(), AddRow(List(), name, baud, flow, "796f", kIeee));
    }

    // Opens the editor on the End Device list's selection; fn acts on it and ends it.
    void Edit(std::function<void(DeviceEditor&)> fn) {
        // The function is queued before the activation, since the activation blocks in the
        // editor's event loop. A function that does not end the editor would leave the test
        // hanging there.
        WhenModalOpen<DeviceEditor>(std::move(fn));
        dlg->nodeLists().OnEndDeviceListActivate();
    }

    std::optional<NodeRowTexts> Stored(const QString& ieee = kIeee) const {
        // A store object made for this one read, apart from the one the window uses, so the answer
        // comes from what was saved in the folder.
        return NodeSettingsStore(exeDir.path()).LoadRowTexts(ieee);
    }
    // Gives -99 when nothing could be loaded, which stays distinct from -1, the value stored when
    // no data mode was selected. A result of 99 would mean a load that reported success without
    // setting the index.
    int StoredDataMode(const QString& ieee = kIeee) const {
        int index = 99;
        return NodeSettingsStore(exeDir.path()).LoadNodeDataMode(ieee, index) ? index : -99;
    }
    // Joins the five cells in column order, for example "Node 1|9600|0|796f|" and then the IEEE
    // address.
    QString RowTexts(int row) const {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << CellText(List(), row, c);
        return cells.join(QLatin1Char('|'));
    }
};

// ---- The dialog on its own ---------------------------------------------------------------

TEST_F(DeviceEditorTest, FillsFromTheNodeAndOkGivesBackTheSettingsShown) {
    DeviceEditor editor(dlg.get());
    editor.SetNode(NodeSettings{.name = "Pump 1", .baudIndex = 2, .flow = true, .dataModeIndex = 3},
                   "796f", kIeee);
    // Fills the two lists at once, as the next two checks show; the node's own values arrive with
    // a posted call, which processEvents() delivers below.
    editor.OnInitDialog();
    EXPECT_EQ(editor.item<QComboBox>(idd_devinfo::kBaudRate)->count(), 6);
    EXPECT_EQ(editor.item<QComboBox>(idd_devinfo::kDataMode)->itemText(5), "8,O,2");
    QCoreApplication::processEvents();  // the posted fill

    // The indexes given above turn into list texts: baud index 2 is 19200 and data mode index 3 is
    // 8,E,2.
    EXPECT_EQ(WhatItShows(editor), (Shown{"Pump 1", "796f", kIeee, "19200", "8,E,2", true}));
    EXPECT_TRUE(editor.item<QLineEdit>(idd_devinfo::kShortAddress)->isReadOnly());
    EXPECT_TRUE(editor.item<QLineEdit>(idd_devinfo::kIeeeAddress)->isReadOnly());
    // There are no confirmed settings until OK; the caller can tell a cancelled editor by this.
    EXPECT_FALSE(editor.confirmed().has_value());

    editor.item<QLineEdit>(idd_devinfo::kDeviceName)->setText("Valve");
    // Taking the selection away is a valid answer: OK gives the baud rate back as nullopt, not as
    // some default rate.
    editor.item<QComboBox>(idd_devinfo::kBaudRate)->setCurrentIndex(-1);
    editor.item<QCheckBox>(idd_devinfo::kFlowControl)->setChecked(false);
    editor.item<QComboBox>(idd_devinfo::kDataMode)->setCurrentIndex(5);
    editor.OnOK();

    EXPECT_EQ(editor.result(), QDialog::Accepted);
    ASSERT_TRUE(editor.confirmed().has_value());
    EXPECT_EQ(editor.confirmed()->name, "Valve");
    EXPECT_EQ(editor.confirmed()->baudIndex, std::nullopt);
    EXPECT_EQ(editor.confirmed()->flow, false);
    EXPECT_EQ(editor.confirmed()->dataModeIndex, 5);
}

TEST_F(DeviceEditorTest, AnIndexOutsideTheListsSelectsNothing) {
    DeviceEditor editor(dlg.get());
    // The six baud rates have the indexes 0 to 5, so 6 is the first one outside; the data mode is
    // left without a value. Both have to end as an empty selection.
    editor.SetNode(
        NodeSettings{.name = {}, .baudIndex = 6, .flow = false, .dataModeIndex = std::nullopt}, {},
        {});
    editor.OnInitDialog();
    QCoreApplication::processEvents();

    EXPECT_EQ(editor.item<QComboBox>(idd_devinfo::kBaudRate)->currentIndex(), -1);
    EXPECT_EQ(editor.item<QComboBox>(idd_devinfo::kDataMode)->currentIndex(), -1);
}

// ---- The flow ------------------------------------------------------------------------------

TEST_F(DeviceEditorTest, CancelEscapeAndTheCloseBoxChangeNothing) {
    const std::pair<const char*, std::function<void(DeviceEditor&)>> ways[] = {
        {"Cancel button",
         [](DeviceEditor& e) { e.item<QPushButton>(idd_devinfo::kCancel)->click(); }},
        {"Escape",
         [](DeviceEditor& e) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&e, &press);
         }},
        {"close box", [](DeviceEditor& e) { e.close(); }},
    };
    // One row serves all three ways of closing, so a change made by one of them would also show in
    // the rounds that follow.
    ListNode();
    for (const auto& [way, close] : ways) {
        SCOPED_TRACE(way);
        Edit([close = close](DeviceEditor& editor) {
            // The fields are changed first, as a cancelled edit without changes would prove
            // nothing.
            editor.item<QLineEdit>(idd_devinfo::kDeviceName)->setText("Changed");
            editor.item<QComboBox>(idd_devinfo::kBaudRate)->setCurrentIndex(5);
            close(editor);
            EXPECT_FALSE(editor.isVisible());
            EXPECT_FALSE(editor.confirmed().has_value());
        });
        EXPECT_EQ(RowTexts(0), "Node 1|9600|0|796f|" + kIeee);
        EXPECT_TRUE(Written().empty());
        // The settings file has not even been created, so nothing was saved with old values
        // either.
        EXPECT_FALSE(QFile::exists(ExePath("Manager.ini")));
    }
}

TEST_F(DeviceEditorTest, ANodeWithoutStoredSettingsOpensWithDefaultsAndOkStoresThem) {
    ListNode();
    Shown shown;
    Edit([&](DeviceEditor& editor) {
        shown = WhatItShows(editor);
        editor.OnOK();
    });

    // Name, baud rate and flow control come from the row. The row has no column for the data mode,
    // so with nothing stored the editor falls back to 8,N,1.
    EXPECT_EQ(shown, (Shown{"Node 1", "796f", kIeee, "9600", "8,N,1", false}));
    // OK without any change still sends and stores.
    EXPECT_EQ(Written(), (ByteList{0x02, 0x00, 0x4A, 0x05, 0x79, 0x6F, 0x01, 0x00, 0x00, 0x58}));
    ASSERT_TRUE(Stored().has_value());
    EXPECT_EQ(Stored()->name, "Node 1");
    EXPECT_EQ(Stored()->baudText, "9600");
    EXPECT_EQ(Stored()->flowText, "0");
    EXPECT_EQ(StoredDataMode(), 0);
}

// OK sends the settings to the address the row carries, whatever its cell has been made to show.
TEST_F(DeviceEditorTest, OkSendsToTheRowsAddressWhateverItsTextShows) {
    ListNode();
    NodeListModel* rows = RowsOf(List());
    // The cell now shows a text that is no address, while the address kept with the row stays
    // 796f.
    ASSERT_TRUE(rows->setData(rows->index(0, column::kShortAddress), QStringLiteral("zz")));
    Edit([&](DeviceEditor& editor) { editor.OnOK(); });

    // After the first three bytes, 05 counts the bytes that follow up to the last one: the address
    // 79 6F with its high byte first, baud index 1, flow 0 and data mode index 0. The last byte is
    // the XOR of all bytes after the first: 00, 4A, 05, 79, 6F, 01, 00 and 00 give 58.
    EXPECT_EQ(Written(), (ByteList{0x02, 0x00, 0x4A, 0x05, 0x79, 0x6F, 0x01, 0x00, 0x00, 0x58}));
    // The shown text is left alone too: OK rewrites the settings cells and not the address cell.
    EXPECT_EQ(RowTexts(0), "Node 1|9600|0|zz|" + kIeee);
}

TEST_F(DeviceEditorTest, StoredDataModeIsPreselectedAndOkRewritesRowAndStore) {
    // Data mode 3 is put into the store beforehand. As the row cannot carry it, the 8,E,2 seen in
    // the editor can only have come from there.
    NodeSettingsStore(exeDir.path()).SaveNodeSettings("Pump 1", "19200", "1", kIeee, 3);
    ListNode("Pump 1", "19200", "1");
    Shown shown;
    Edit([&](DeviceEditor& editor) {
        shown = WhatItShows(editor);
        editor.item<QLineEdit>(idd_devinfo::kDeviceName)->setText("Pump 2");
        editor.item<QComboBox>(idd_devinfo::kBaudRate)->setCurrentIndex(5);
        editor.item<QCheckBox>(idd_devinfo::kFlowControl)->setChecked(false);
        // An empty selection is saved as -1, so it stays distinct from index 0, which is 8,N,1.
        editor.item<QComboBox>(idd_devinfo::kDataMode)->setCurrentIndex(-1);
        editor.OnOK();
    });

    EXPECT_EQ(shown, (Shown{"Pump 1", "796f", kIeee, "19200", "8,E,2", true}));
    EXPECT_EQ(RowTexts(0), "Pump 2|115200|0|796f|" + kIeee);
    EXPECT_EQ(Stored()->name, "Pump 2");
    EXPECT_EQ(Stored()->baudText, "115200");
    EXPECT_EQ(Stored()->flowText, "0");
    EXPECT_EQ(StoredDataMode(), -1);
}

TEST_F(DeviceEditorTest, AFailingPortSaysSoOnceAndStillUpdatesRowAndStore) {
    // Gives up the port opened in SetUp() so that the one with the fault can take its place.
    dlg->session().releasePort();
    WriteFaults faults;
    // The fifth write fails. The frame goes out one byte per write, so four bytes arrive and
    // sending stops there, with one message and not one for each byte left.
    faults.failCall = 5;
    OpenPort(faults);
    ListNode();
    Edit([](DeviceEditor& editor) {
        editor.item<QLineEdit>(idd_devinfo::kDeviceName)->setText("Lamp");
        editor.OnOK();
    });

    EXPECT_EQ(prompts.messages, QStringList{"writefile error"});
    EXPECT_EQ(Written(), (ByteList{0x02, 0x00, 0x4A, 0x05}));
    // The failed sending does not hold back the rest: the row and the store take the new name all
    // the same.
    EXPECT_EQ(CellText(List(), 0, 0), "Lamp");
    EXPECT_EQ(Stored()->name, "Lamp");

    // The same with the port closed.
    dlg->session().releasePort();
    // Cleared so that the single message expected below belongs to the second attempt.
    prompts.messages.clear();
    Edit([](DeviceEditor& editor) {
        editor.item<QLineEdit>(idd_devinfo::kDeviceName)->setText("Lamp 2");
        editor.OnOK();
    });
    EXPECT_EQ(prompts.messages, QStringList{"writefile error"});
    EXPECT_EQ(CellText(List(), 0, 0), "Lamp 2");
    EXPECT_EQ(Stored()->name, "Lamp 2");
}

TEST_F(DeviceEditorTest, ASaveThatFailsNamesTheFileAndTheReason) {
    OpenPort();
    ListNode();
    // A folder in the file's place: nothing can read or replace it, whoever runs the test.
    ASSERT_TRUE(QDir(exeDir.path()).mkdir("Manager.ini"));
    Edit([](DeviceEditor& editor) {
        editor.item<QLineEdit>(idd_devinfo::kDeviceName)->setText("Lamp");
        editor.OnOK();
    });

    // An ASSERT, since the following lines read the first message.
    ASSERT_EQ(prompts.messages.size(), 1);
    const QString expected =
        "Cannot write file \"" + QDir::toNativeSeparators(ExePath("Manager.ini")) + "\": ";
    // Only the start is compared, because the reason behind it is the system's own text and
    // differs between platforms.
    EXPECT_TRUE(prompts.messages[0].startsWith(expected)) << prompts.messages[0].toStdString();
    EXPECT_GT(prompts.messages[0].size(), expected.size());  // the system's reason follows
    EXPECT_EQ(CellText(List(), 0, 0), "Lamp");               // the row and the node have it
    // The whole frame has gone out although the save failed, so a storage error does not keep the
    // settings from the node.
    EXPECT_EQ(Written(), (ByteList{0x02, 0x00, 0x4A, 0x05, 0x79, 0x6F, 0x01, 0x00, 0x00, 0x58}));
}

TEST_F(DeviceEditorTest, RowsAddedWhileItIsOpenDoNotRedirectOk) {
    ListNode();
    Edit([&](DeviceEditor& editor) {
        // A node announces itself meanwhile: its row goes on top, and the list's current row
        // moves to it.
        const int row = AddRow(List(), "Node 2", "9600", "0", "1234", kOtherIeee);
        // The edited row has moved from 0 to 1 by now and is no longer the current one. Had the
        // flow kept the row number or asked for the selection at OK, "Sensor" would land on Node
        // 2.
        Select(List(), row);
        editor.item<QLineEdit>(idd_devinfo::kDeviceName)->setText("Sensor");
        editor.OnOK();
    });

    EXPECT_EQ(RowTexts(0), "Node 2|9600|0|1234|" + kOtherIeee);
    EXPECT_EQ(RowTexts(1), "Sensor|9600|0|796f|" + kIeee);
    EXPECT_EQ(Written(), (ByteList{0x02, 0x00, 0x4A, 0x05, 0x79, 0x6F, 0x01, 0x00, 0x00, 0x58}));
    EXPECT_EQ(Stored()->name, "Sensor");
    // Nothing was stored for the new node, so the store followed the node the editor was opened
    // on.
    EXPECT_FALSE(Stored(kOtherIeee).has_value());
}

TEST_F(DeviceEditorTest, ANodeWhoseRowHasGoneIsStillSentAndStored) {
    ListNode();
    Edit([&](DeviceEditor& editor) {
        RowsOf(List())->clear();
        // The new row has the old name but other addresses and must stay untouched: a node is not
        // recognised by its name or by its place in the list.
        AddRow(List(), "Node 1", "9600", "0", "1234", kOtherIeee);
        editor.item<QLineEdit>(idd_devinfo::kDeviceName)->setText("Sensor");
        editor.OnOK();
    });

    EXPECT_EQ(RowTexts(0), "Node 1|9600|0|1234|" + kOtherIeee);
    // The address was taken when the editor opened, so the frame can be sent without the row.
    EXPECT_EQ(Written(), (ByteList{0x02, 0x00, 0x4A, 0x05, 0x79, 0x6F, 0x01, 0x00, 0x00, 0x58}));
    EXPECT_EQ(Stored()->name, "Sensor");
}

TEST_F(DeviceEditorTest, TheRouterListIsEditedFromARouterActivation) {
    // Both lists hold a selected row named "Node 1" with different settings, so that taking the
    // wrong list shows in the editor and in the frame.
    AddRow(dlg->routerList(), "Node 1", "4800", "1", "1111", kOtherIeee);
    Select(dlg->routerList(), 0);
    ListNode();
    Shown shown;
    // Edit() is not used here because it activates the End Device list.
    WhenModalOpen<DeviceEditor>([&](DeviceEditor& editor) {
        shown = WhatItShows(editor);
        editor.OnOK();
    });
    dlg->nodeLists().OnRouterListActivate();

    EXPECT_EQ(shown, (Shown{"Node 1", "1111", kOtherIeee, "4800", "8,N,1", true}));
    // Address 1111, baud index 0 for 4800, flow 1 and data mode index 0. The XOR of 00, 4A, 05,
    // 11, 11, 00, 01 and 00 is 4E; the two equal address bytes cancel out.
    EXPECT_EQ(Written(), (ByteList{0x02, 0x00, 0x4A, 0x05, 0x11, 0x11, 0x00, 0x01, 0x00, 0x4E}));
}

// Desktops can be set to activate items with a single click: there a click still only selects,
// and the editor opens on a double click alone.
TEST_F(DeviceEditorTest, OnlyADoubleClickOpensTheEditorAlsoWhereOneClickActivates) {
    // Answers one style hint as such a desktop would and leaves all the others to the style
    // underneath.
    class SingleClickActivates final : public QProxyStyle {
      public:
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* returned) const override {
            if (hint == QStyle::SH_ItemView_ActivateItemOnSingleClick)
                return 1;
            return QProxyStyle::styleHint(hint, option, widget, returned);
        }
    };
    SingleClickActivates style;
    QTreeView* list = List();
    list->setStyle(&style);
    dlg->show();
    ListNode();
    // ListNode() has selected the row; the selection is taken away again so that the click below
    // has a visible effect.
    SelectRow(list, -1);

    int opened = 0;
    // Closes whatever modal dialog opens; a dialog that opens by mistake ends the test's wait.
    auto closeAnyEditor = [&] {
        // The timer is set before the mouse events and fires in whichever event loop runs next:
        // the editor's own if one has opened, else the processEvents() call. In the second case
        // there is no modal widget, the cast gives null and nothing is counted.
        QTimer::singleShot(0, qApp, [&] {
            if (auto* editor = qobject_cast<DeviceEditor*>(QApplication::activeModalWidget())) {
                ++opened;
                editor->reject();
            }
        });
    };
    QWidget* viewport = list->viewport();
    // The centre of the first row in the viewport's coordinates; the window is shown before this
    // so that the list has a layout.
    const QPointF at = list->visualRect(list->model()->index(0, 0)).center();
    // Mouse events go to the viewport, the child widget in which an item view receives them, and
    // not to the list itself.
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };

    closeAnyEditor();
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(list->currentIndex().row(), 0);  // the click selected the row

    // The first single-shot timer is used up, so a new one is needed for the double click.
    closeAnyEditor();
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
    // setStyle() takes no ownership, and the list outlives this function's local style, so the
    // list has to let go of it here.
    list->setStyle(nullptr);
}

}  // namespace
}  // namespace pellicor::nodetest
