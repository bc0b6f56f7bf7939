// Every request the node operations write, as it goes out on the line: the bytes and how they
// are cut into write calls (the remote I/O and editor requests one byte per write, the file
// request in one write).

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "app/DeviceEditor.h"
#include "app/NodeOpsFixture.h"

namespace pellicor::nodetest {
namespace {

struct FrameCase {
    const char* name;
    std::function<void(MainWindow&)> act;
    ByteList expected;
    bool bytewise;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class RequestFramesTest : public NodeOpsTest, public ::testing::WithParamInterface<FrameCase> {};

// An end device row 796f, selected, with the End Device list as the destination.
void TargetEndDevice(MainWindow& dlg, const QString& shortAddress = QStringLiteral("796f")) {
    QTreeView* list = dlg.endDeviceList();
    const int row = InsertTopRow(list, QStringLiteral("Node 1"));
    for (const auto& [column, text] :
         {std::pair{1, QStringLiteral("9600")}, std::pair{2, QStringLiteral("0")},
          std::pair{3, shortAddress}, std::pair{4, QStringLiteral("00124b0001020304")}}) {
        SetCellText(list, row, column, text);
    }
    SelectRow(list, row);
    dlg.nodeLists().OnEndDeviceListClick();
}

// A toggle by the user: the box changes and its handler runs.
void ToggleAddShortAddress(MainWindow& dlg) {
    auto* box = dlg.item<QCheckBox>(idc::kAddShortAddress);
    box->toggle();
}

// Opens the editor on the End Device list's row and confirms it with the given choices.
void EditAndConfirm(MainWindow& dlg, int baudIndex, bool flow, int dataModeIndex) {
    TargetEndDevice(dlg);
    WhenModalOpen<DeviceEditor>([=](DeviceEditor& editor) {
        editor.item<QComboBox>(idd_devinfo::kBaudRate)->setCurrentIndex(baudIndex);
        editor.item<QCheckBox>(idd_devinfo::kFlowControl)->setChecked(flow);
        editor.item<QComboBox>(idd_devinfo::kDataMode)->setCurrentIndex(dataModeIndex);
        editor.OnOK();
    });
    dlg.nodeLists().OnEndDeviceListActivate();
}

TEST_P(RequestFramesTest, GoesOutAsDocumented) {
    OpenPort();
    GetParam().act(*dlg);

    EXPECT_EQ(Written(), GetParam().expected);
    const std::vector<Write> writes = Writes();
    if (GetParam().bytewise) {
        EXPECT_EQ(writes.size(), GetParam().expected.size());
    } else {
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.front().bytes, GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    NodeOperations, RequestFramesTest,
    ::testing::Values(
        FrameCase{"DigitalTo796f",
                  [](MainWindow& d) {
                      TargetEndDevice(d);
                      d.remoteIo().OnDigital();
                  },
                  {0x02, 0x00, 0x9C, 0x02, 0x79, 0x6F, 0x88},
                  true},
        FrameCase{"AdcTo796f",
                  [](MainWindow& d) {
                      TargetEndDevice(d);
                      d.remoteIo().OnADC();
                  },
                  {0x02, 0x00, 0x4D, 0x02, 0x79, 0x6F, 0x59},
                  true},
        FrameCase{"AdcTo0000",
                  [](MainWindow& d) {
                      TargetEndDevice(d, QStringLiteral("0000"));
                      d.remoteIo().OnADC();
                  },
                  {0x02, 0x00, 0x4D, 0x02, 0x00, 0x00, 0x4F},
                  true},
        // The box starts checked: the first click clears it, the second sets it again.
        FrameCase{"AddShortAddressClearedThenSet",
                  [](MainWindow& d) {
                      ToggleAddShortAddress(d);
                      ToggleAddShortAddress(d);
                  },
                  {0x02, 0x00, 0x5E, 0x01, 0x00, 0x5F, 0x02, 0x00, 0x5E, 0x01, 0x01, 0x5E},
                  true},
        FrameCase{"EditorTo19200FlowOn8E1",
                  [](MainWindow& d) { EditAndConfirm(d, 2, true, 2); },
                  {0x02, 0x00, 0x4A, 0x05, 0x79, 0x6F, 0x02, 0x01, 0x02, 0x58},
                  true},
        FrameCase{"EditorWithoutDataMode",
                  [](MainWindow& d) { EditAndConfirm(d, 2, true, -1); },
                  {0x02, 0x00, 0x4A, 0x05, 0x79, 0x6F, 0x02, 0x01, 0xFF, 0xA5},
                  true},
        FrameCase{"EditorWithoutBaudRateSends38400",
                  [](MainWindow& d) { EditAndConfirm(d, -1, false, 0); },
                  {0x02, 0x00, 0x4A, 0x05, 0x79, 0x6F, 0x03, 0x00, 0x00, 0x5A},
                  true},
        FrameCase{"FileSendRequest",
                  [](MainWindow& d) {
                      TargetEndDevice(d);
                      d.fileTransfer().OnSend();  // no file chosen: only the request goes out
                  },
                  {0x02, 0x00, 0x56, 0x02, 0x79, 0x6F, 0x42},
                  false}),
    [](const ::testing::TestParamInfo<FrameCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace pellicor::nodetest
