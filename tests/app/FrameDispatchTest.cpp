// What incoming frames do: log lines in their exact formats, the discovery replies reaching the
// node table and the address list, and frames that must change nothing.

#include "app/MainWindowFixture.h"

namespace pellicor::testing {
namespace {

// Feeds single frames to the main window through Receive and checks what each one changes. ADC,
// node data and baud replies become log lines; address list, node type and node info replies fill
// the session's address list and node table without showing in the window. Payloads shorter than
// their format are read as if padded with zeros, and an unknown command is kept only as the last
// frame.
TEST_F(MainWindowTest, LogLinesHaveTheirExactFormats) {
    struct Case {
        const char* name;
        std::uint8_t command;
        std::vector<std::uint8_t> payload;
        QString line;  // as the widget shows it: "\r\n" is one line break
    };
    // Three leading bytes leave room for 252 data bytes, so a count of 255 reaches three past the
    // payload and those print as 00.
    std::vector<std::uint8_t> full(255);  // count 255 on a full frame: the last three lie beyond it
    full[0] = 0x79;
    full[1] = 0x6f;
    full[2] = 0xff;
    for (std::size_t i = 3; i < full.size(); ++i)
        full[i] = 0xab;
    QString fullLine = "\n796f Len:ff";
    for (int i = 0; i < 252; ++i)
        fullLine += " ab";
    fullLine += " 00 00 00";
    QString overLong = "\n796f Len:ff 01";
    // The payload holds one data byte, 01; the other 254 of the claimed 255 print as 00.
    for (int i = 1; i < 255; ++i)
        overLong += " 00";

    // The count byte, not the payload's length, decides how many data bytes print: count 0 ignores
    // the 55, count 4 with two bytes adds 00 00. A lone 4f in a baud reply prints just "O", with
    // nothing for the absent second byte.
    const std::vector<Case> cases{
        {"adc", CMD_ADC, {0x79, 0x6f, 0x01, 0xff}, "\n796f P0_0 ADC value:01ff"},
        {"adc short", CMD_ADC, {0x79}, "\n7900 P0_0 ADC value:0000"},
        {"data", CMD_NODE_DATA, {0x79, 0x6f, 0x03, 0x0a, 0x0b, 0x0c}, "\n796f Len:03 0a 0b 0c"},
        {"data count 0", CMD_NODE_DATA, {0x79, 0x6f, 0x00, 0x55}, "\n796f Len:00"},
        {"data short", CMD_NODE_DATA, {0x79, 0x6f, 0x04, 0x0a, 0x0b}, "\n796f Len:04 0a 0b 00 00"},
        {"data over-long", CMD_NODE_DATA, {0x79, 0x6f, 0xff, 0x01}, overLong},
        {"data full frame", CMD_NODE_DATA, full, fullLine},
        {"baud", CMD_SET_SERIAL, {0x4f, 0x4b}, "\nBaud:OK"},
        {"baud zero byte", CMD_SET_SERIAL, {0x4f}, "\nBaud:O"},
        // Control characters show as their control pictures: a reply never breaks its line.
        {"baud line break", CMD_SET_SERIAL, {0x0d, 0x0a}, "\nBaud:\u240d\u240a"},
        {"baud lone breaks", CMD_SET_SERIAL, {0x0a, 0x0d}, "\nBaud:\u240a\u240d"},
        {"baud tab and delete", CMD_SET_SERIAL, {0x09, 0x7f}, "\nBaud:\u2409\u2421"},
        {"baud vertical tab and Latin-1", CMD_SET_SERIAL, {0x0b, 0xe9}, "\nBaud:\u240b\u00e9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg->item<QPlainTextEdit>(idc::kLog)->clear();
        Receive(c.command, c.payload);
        EXPECT_EQ(LogText(), c.line);
        // Two blocks are the empty one before the leading line break and the entry itself; a raw
        // break from the payload would add a third.
        EXPECT_EQ(dlg->item<QPlainTextEdit>(idc::kLog)->document()->blockCount(), 2);
    }
}

TEST_F(MainWindowTest, LogIsTheConcatenationOfItsEntries) {
    EXPECT_EQ(LogText(), QString());
    Receive(CMD_ADC, {0x79, 0x6f, 0x01, 0xff});
    Receive(CMD_SET_SERIAL, {'O', 'K'});
    Receive(CMD_NODE_DATA, {0x00, 0x0a, 0x01, 0x7f});
    EXPECT_EQ(LogText(), "\n796f P0_0 ADC value:01ff\nBaud:OK\n000a Len:01 7f");
    // Three entries, each opening with a line break, after the empty first block.
    EXPECT_EQ(dlg->item<QPlainTextEdit>(idc::kLog)->document()->blockCount(), 4);
}

TEST_F(MainWindowTest, DiscoveryRepliesReachTheTableAndTheAddressList) {
    // A count of 2, then two-byte addresses: 796f and 000a.
    Receive(CMD_ADDRESS_LIST, {0x02, 0x79, 0x6f, 0x00, 0x0a});
    ASSERT_EQ(dlg->session().addressList().count, 2);
    EXPECT_EQ(dlg->session().addressList().addresses[1], (ShortAddress{0x00, 0x0a}));

    Receive(CMD_NODE_TYPE, {0x79, 0x6f, kTypeEndDevice});
    ASSERT_EQ(dlg->session().nodeTable().nodeCount, 1);
    EXPECT_EQ(dlg->session().nodeTable().entries[0].deviceType, kTypeEndDevice);

    // Address, eight IEEE bytes, a child count of 1 and the child 3344. The address matches the
    // entry the type reply made, and the IEEE bytes keep their order on the wire.
    Receive(CMD_NODE_INFO,
            {0x79, 0x6f, 0x04, 0x03, 0x02, 0x01, 0x00, 0x4b, 0x12, 0x00, 0x01, 0x33, 0x44});
    const NodeEntry& entry = dlg->session().nodeTable().entries[0];
    EXPECT_EQ(entry.ieee, (IeeeAddress{0x04, 0x03, 0x02, 0x01, 0x00, 0x4b, 0x12, 0x00}));
    EXPECT_EQ(entry.childCount, 1);
    EXPECT_EQ(entry.children[0], (ShortAddress{0x33, 0x44}));

    // None of them shows in the lists or the log.
    EXPECT_EQ(RowCount(dlg->routerList()) + RowCount(dlg->endDeviceList()), 0);
    EXPECT_EQ(LogText(), QString());
}

TEST_F(MainWindowTest, FrameWithAnUnknownCommandChangesNothingButLastFrame) {
    // A listed router and a log line give the frame something to disturb; empty lists would prove
    // less.
    Announce({0x12, 0x34}, {1, 2, 3, 4, 5, 6, 7, 8}, kTypeRouter);
    Receive(CMD_ADC, {0x79, 0x6f, 0x01, 0xff});
    const QStringList routers = Rows(dlg->routerList());
    const QString log = LogText();
    const int nodeCount = dlg->session().nodeTable().nodeCount;

    // The payload would pass for an address list of two nodes, 796f and 0102, so handling it by
    // shape instead of command would change the count checked below.
    Receive(0x99, {0x02, 0x79, 0x6f, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x02});

    EXPECT_EQ(Rows(dlg->routerList()), routers);
    EXPECT_EQ(RowCount(dlg->endDeviceList()), 0);
    EXPECT_EQ(LogText(), log);
    EXPECT_EQ(dlg->session().nodeTable().nodeCount, nodeCount);
    EXPECT_EQ(dlg->session().addressList().count, 0);
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(dlg->session().lastFrame().frame().command(), 0x99);
}

}  // namespace
}  // namespace pellicor::testing
