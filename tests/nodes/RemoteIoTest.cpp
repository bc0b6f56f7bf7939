// Digital and ADC to the destination row, the "End Device" switch and the "Add short address"
// option.

#include <QCheckBox>

#include "tests/nodes/NodeOpsFixture.h"

namespace pellicor::nodetest {
namespace {

const ByteList kDigitalTo1111{0x02, 0x00, 0x9C, 0x02, 0x11, 0x11, 0x9E};
const ByteList kDigitalTo796f{0x02, 0x00, 0x9C, 0x02, 0x79, 0x6F, 0x88};

class RemoteIoTest : public NodeOpsTest {
  protected:
    void AddRouterAndEndDevice() {
        AddRow(dlg->routerList(), "Node 1", "9600", "0", "1111", "8070605040302010");
        AddRow(dlg->endDeviceList(), "Node 1", "9600", "0", "796f", "00124b0001020304");
    }
};

TEST_F(RemoteIoTest, WithoutDestinationOrRowNothingIsSent) {
    OpenPort();
    AddRouterAndEndDevice();

    dlg->OnDigital();  // no list clicked yet
    dlg->OnRouterListClick();
    dlg->OnADC();  // the Router list has no selected row

    EXPECT_EQ(prompts.messages,
              (QStringList{"Please select destination", "Please select destination"}));
    EXPECT_TRUE(Written().empty());
}

TEST_F(RemoteIoTest, TheLastClickedListIsTheDestination) {
    OpenPort();
    AddRouterAndEndDevice();
    Select(dlg->routerList(), 0);
    dlg->OnRouterListClick();
    Select(dlg->endDeviceList(), 0);
    dlg->OnEndDeviceListClick();

    dlg->OnDigital();

    EXPECT_EQ(Written(), kDigitalTo796f);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(RemoteIoTest, DestinationOutlivesCloseAndReopenButTheNewRowsStartUnselected) {
    OpenPort();
    AddRouterAndEndDevice();
    dlg->OnRouterListClick();
    dlg->OnRefresh();  // closes the port and empties the lists
    OpenPort();
    AddRouterAndEndDevice();

    dlg->OnDigital();
    EXPECT_EQ(prompts.messages, QStringList{"Please select destination"});

    Select(dlg->routerList(), 0);  // no click: the Router list is still the destination
    dlg->OnDigital();
    EXPECT_EQ(Written(), kDigitalTo1111);
}

TEST_F(RemoteIoTest, FailedWriteCutsTheFrameShortAtThatByte) {
    WriteFaults faults;
    faults.failCall = 4;
    OpenPort(faults);
    AddRouterAndEndDevice();
    Select(dlg->endDeviceList(), 0);
    dlg->OnEndDeviceListClick();

    dlg->OnDigital();

    EXPECT_EQ(Written(), (ByteList{0x02, 0x00, 0x9C}));
    EXPECT_EQ(WriteCalls(), 4u);  // nothing is tried after the failed byte
    EXPECT_EQ(prompts.messages, QStringList{"writefile error"});
}

TEST_F(RemoteIoTest, ClosedPortAnswersWritefileError) {
    AddRouterAndEndDevice();
    OpenPort();
    Select(dlg->endDeviceList(), 0);
    dlg->OnEndDeviceListClick();
    dlg->port().ClosePort();

    dlg->OnADC();

    EXPECT_EQ(prompts.messages, QStringList{"writefile error"});
    EXPECT_TRUE(model.received().empty());
}

TEST_F(RemoteIoTest, EndDeviceBoxSwitchesFiveControlsWhateverThePortState) {
    const int switched[] = {idc::kRefresh, idc::kDigital, idc::kRssi, idc::kBroadcast, idc::kAdc};
    auto* box = dlg->item<QCheckBox>(idc::kEndDevice);

    box->setChecked(true);
    dlg->OnEndDeviceCheck();
    for (int id : switched)
        EXPECT_FALSE(dlg->itemWidget(id)->isEnabled()) << id;

    box->setChecked(false);
    dlg->OnEndDeviceCheck();  // the port is closed, yet Digital and ADC come back
    for (int id : switched)
        EXPECT_TRUE(dlg->itemWidget(id)->isEnabled()) << id;
    EXPECT_FALSE(dlg->portOpen());
    EXPECT_TRUE(Written().empty());

    // A click on the freed Digital without a destination only asks for one.
    dlg->OnDigital();
    EXPECT_EQ(prompts.messages, QStringList{"Please select destination"});
}

TEST_F(RemoteIoTest, AddShortAddressPausesAfterASuccessfulWrite) {
    OpenPort();
    auto* box = dlg->item<QCheckBox>(idc::kAddShortAddress);
    box->setChecked(false);
    dlg->OnAddShortAddress();

    EXPECT_EQ(Written(), (ByteList{0x02, 0x00, 0x5E, 0x01, 0x00, 0x5F}));
    EXPECT_EQ(Elapsed(), 100u);
    EXPECT_EQ(model.addShortAddressOption(), std::optional<std::uint8_t>(0));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RemoteIoTest, AddShortAddressFailureShowsTheStateTheAdapterLastHeard) {
    WriteFaults faults;
    faults.failFromByte = 8;  // the first request goes through, the second fails at its third byte
    OpenPort(faults);
    auto* box = dlg->item<QCheckBox>(idc::kAddShortAddress);

    box->setChecked(false);
    dlg->OnAddShortAddress();  // heard: unchecked
    box->setChecked(true);
    dlg->OnAddShortAddress();  // fails

    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(prompts.messages, QStringList{"writefile error"});
    EXPECT_EQ(Elapsed(), 100u);  // no pause after the failed write
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The closed port: the box keeps showing the unchecked state that was heard.
    dlg->port().ClosePort();
    box->setChecked(true);
    dlg->OnAddShortAddress();
    EXPECT_FALSE(box->isChecked());
}

}  // namespace
}  // namespace pellicor::nodetest
