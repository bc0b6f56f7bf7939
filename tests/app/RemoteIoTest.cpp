// Digital and ADC to the destination row, the "End Device" switch and the "Add short address"
// option.

#include <QAccessible>
#include <QCheckBox>
#include <QKeyEvent>

#include "app/NodeOpsFixture.h"

namespace pellicor::nodetest {
namespace {

const ByteList kDigitalTo1111{0x02, 0x00, 0x9C, 0x02, 0x11, 0x11, 0x9E};
const ByteList kDigitalTo796f{0x02, 0x00, 0x9C, 0x02, 0x79, 0x6F, 0x88};

class RemoteIoTest : public NodeOpsTest {
  protected:
    // The port opened as Open Port leaves it: "Add short address" can be used.
    void OpenPortAndEnableTheBox(const WriteFaults& faults = {}) {
        OpenPort(faults);
        dlg->item<QWidget>(idc::kAddShortAddress)->setEnabled(true);
    }
    void AddRouterAndEndDevice() {
        AddRow(dlg->routerList(), "Node 1", "9600", "0", "1111", "8070605040302010");
        AddRow(dlg->endDeviceList(), "Node 1", "9600", "0", "796f", "00124b0001020304");
    }
};

TEST_F(RemoteIoTest, WithoutDestinationOrRowNothingIsSent) {
    OpenPort();
    AddRouterAndEndDevice();

    dlg->remoteIo().OnDigital();  // no list clicked yet
    dlg->nodeLists().OnRouterListClick();
    dlg->remoteIo().OnADC();  // the Router list has no selected row

    EXPECT_EQ(prompts.messages,
              (QStringList{"Please select destination", "Please select destination"}));
    EXPECT_TRUE(Written().empty());
}

TEST_F(RemoteIoTest, TheLastClickedListIsTheDestination) {
    OpenPort();
    AddRouterAndEndDevice();
    Select(dlg->routerList(), 0);
    dlg->nodeLists().OnRouterListClick();
    Select(dlg->endDeviceList(), 0);
    dlg->nodeLists().OnEndDeviceListClick();

    dlg->remoteIo().OnDigital();

    EXPECT_EQ(Written(), kDigitalTo796f);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(RemoteIoTest, DestinationOutlivesCloseAndReopenButTheNewRowsStartUnselected) {
    OpenPort();
    AddRouterAndEndDevice();
    dlg->nodeLists().OnRouterListClick();
    dlg->OnRefresh();  // closes the port and empties the lists
    OpenPort();
    AddRouterAndEndDevice();

    dlg->remoteIo().OnDigital();
    EXPECT_EQ(prompts.messages, QStringList{"Please select destination"});

    Select(dlg->routerList(), 0);  // no click: the Router list is still the destination
    dlg->remoteIo().OnDigital();
    EXPECT_EQ(Written(), kDigitalTo1111);
}

// A request goes to the address the row carries, not to what its cell shows: a shown text edited
// (here to one that reads as another address) leaves the destination as it was.
TEST_F(RemoteIoTest, TheRequestGoesToTheRowsAddressWhateverItsTextShows) {
    OpenPort();
    AddRouterAndEndDevice();
    Select(dlg->endDeviceList(), 0);
    dlg->nodeLists().OnEndDeviceListClick();
    NodeListModel* rows = RowsOf(dlg->endDeviceList());
    ASSERT_TRUE(rows->setData(rows->index(0, column::kShortAddress), QStringLiteral("1111")));
    ASSERT_EQ(CellText(dlg->endDeviceList(), 0, column::kShortAddress), "1111");

    dlg->remoteIo().OnDigital();
    EXPECT_EQ(Written(), kDigitalTo796f);

    // The file send as well: its request goes to 796f.
    ChooseFile({0x41});
    Send();
    const ByteList sendRequest{0x02, 0x00, 0x56, 0x02, 0x79, 0x6F, 0x42};
    const ByteList written = Written();
    ASSERT_GE(written.size(), kDigitalTo796f.size() + sendRequest.size());
    EXPECT_EQ(ByteList(written.begin() + static_cast<std::ptrdiff_t>(kDigitalTo796f.size()),
                       written.begin() +
                           static_cast<std::ptrdiff_t>(kDigitalTo796f.size() + sendRequest.size())),
              sendRequest);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('|').toStdString();
}

TEST_F(RemoteIoTest, FailedWriteCutsTheFrameShortAtThatByte) {
    WriteFaults faults;
    faults.failCall = 4;
    OpenPort(faults);
    AddRouterAndEndDevice();
    Select(dlg->endDeviceList(), 0);
    dlg->nodeLists().OnEndDeviceListClick();

    dlg->remoteIo().OnDigital();

    EXPECT_EQ(Written(), (ByteList{0x02, 0x00, 0x9C}));
    EXPECT_EQ(WriteCalls(), 4u);  // nothing is tried after the failed byte
    EXPECT_EQ(prompts.messages, QStringList{"writefile error"});
}

TEST_F(RemoteIoTest, ClosedPortAnswersWritefileError) {
    AddRouterAndEndDevice();
    OpenPort();
    Select(dlg->endDeviceList(), 0);
    dlg->nodeLists().OnEndDeviceListClick();
    dlg->session().releasePort();

    dlg->remoteIo().OnADC();

    EXPECT_EQ(prompts.messages, QStringList{"writefile error"});
    EXPECT_TRUE(model.received().empty());
}

TEST_F(RemoteIoTest, EndDeviceBoxSwitchesFiveControlsWhateverThePortState) {
    const int switched[] = {idc::kRefresh, idc::kDigital, idc::kRssi, idc::kBroadcast, idc::kAdc};
    auto* box = dlg->item<QCheckBox>(idc::kEndDevice);

    box->click();
    ASSERT_TRUE(box->isChecked());
    for (int id : switched)
        EXPECT_FALSE(dlg->itemWidget(id)->isEnabled()) << id;

    box->click();  // the port is closed, yet Digital and ADC come back
    for (int id : switched)
        EXPECT_TRUE(dlg->itemWidget(id)->isEnabled()) << id;
    EXPECT_FALSE(dlg->portOpen());
    EXPECT_TRUE(Written().empty());

    // A click on the freed Digital without a destination only asks for one.
    dlg->remoteIo().OnDigital();
    EXPECT_EQ(prompts.messages, QStringList{"Please select destination"});
}

// Whatever changes a box by the user's hand runs its handler once: a click, the space bar, or an
// assistive tool's "Toggle" action (which toggles without clicking).
TEST_F(RemoteIoTest, CheckBoxesActOnEveryWayTheUserChangesThem) {
    OpenPortAndEnableTheBox();
    auto* endDevice = dlg->item<QCheckBox>(idc::kEndDevice);
    auto* addShort = dlg->item<QCheckBox>(idc::kAddShortAddress);
    auto toggleAction = [](QCheckBox* box) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(face, nullptr);
        ASSERT_NE(face->actionInterface(), nullptr);
        face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    auto spaceBar = [](QCheckBox* box) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(box, &release);
    };

    toggleAction(endDevice);
    EXPECT_TRUE(endDevice->isChecked());
    EXPECT_FALSE(dlg->itemWidget(idc::kDigital)->isEnabled());
    spaceBar(endDevice);
    EXPECT_FALSE(endDevice->isChecked());
    EXPECT_TRUE(dlg->itemWidget(idc::kDigital)->isEnabled());

    toggleAction(addShort);  // unchecked: option 0
    spaceBar(addShort);      // checked: option 1
    addShort->click();       // unchecked again
    EXPECT_EQ(Writes(), (std::vector<Write>{
                            {0, {0x02}},
                            {0, {0x00}},
                            {0, {0x5E}},
                            {0, {0x01}},
                            {0, {0x00}},
                            {0, {0x5F}},
                            {100, {0x02}},
                            {100, {0x00}},
                            {100, {0x5E}},
                            {100, {0x01}},
                            {100, {0x01}},
                            {100, {0x5E}},
                            {200, {0x02}},
                            {200, {0x00}},
                            {200, {0x5E}},
                            {200, {0x01}},
                            {200, {0x00}},
                            {200, {0x5F}},
                        }));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(RemoteIoTest, AddShortAddressPausesAfterASuccessfulWrite) {
    OpenPortAndEnableTheBox();
    dlg->item<QCheckBox>(idc::kAddShortAddress)->click();

    EXPECT_EQ(Written(), (ByteList{0x02, 0x00, 0x5E, 0x01, 0x00, 0x5F}));
    EXPECT_EQ(Elapsed(), 100u);
    EXPECT_EQ(model.addShortAddressOption(), std::optional<std::uint8_t>(0));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RemoteIoTest, AddShortAddressFailureShowsTheStateTheAdapterLastHeard) {
    WriteFaults faults;
    faults.failFromByte = 8;  // the first request goes through, the second fails at its third byte
    OpenPortAndEnableTheBox(faults);
    auto* box = dlg->item<QCheckBox>(idc::kAddShortAddress);

    box->click();  // heard: unchecked
    box->click();  // fails; the box is put back without running the handler again

    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(prompts.messages, QStringList{"writefile error"});
    EXPECT_EQ(WriteCalls(), 9u);  // six bytes, two more, the failed third
    EXPECT_EQ(Elapsed(), 100u);   // no pause after the failed write
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The closed port: the box keeps showing the unchecked state that was heard.
    dlg->session().releasePort();
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(prompts.messages, (QStringList{"writefile error", "writefile error"}));
}

}  // namespace
}  // namespace pellicor::nodetest
