// The session without any window, under a QCoreApplication: Open Port's discovery into the two
// lists' rows and the hierarchy, received frames into typed events and log lines, the device
// editor's OK, Close Port. The simulated adapter answers on the virtual clock.

#include "session/AdapterSession.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <tuple>
#include <vector>

#include "link/Clock.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/CoreTestApp.h"
#include "support/SessionEvents.h"

namespace pellicor {
namespace {

using ByteList = std::vector<std::uint8_t>;

// The high byte goes first, so 0x796f becomes {0x79, 0x6f}, the order in which the frames carry
// it.
ShortAddress Addr(std::uint16_t a) {
    return {static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
}

// The adapter lists a router 796f; the router has the end device 1234 as its child.
constexpr IeeeAddress kRouterIeee{0x04, 0x03, 0x02, 0x01, 0x00, 0x4b, 0x12, 0x00};
// IEEE addresses are held lowest byte first and shown the other way round: this one appears in
// rows and hierarchy as 8070605040302010.
constexpr IeeeAddress kEndIeee{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};

class AdapterSessionTest : public ::testing::Test, protected test::SessionEvents {
  protected:
    void SetUp() override {
        test::CoreTestApp();
        ASSERT_EQ(qobject_cast<QCoreApplication*>(QCoreApplication::instance())
                      ->metaObject()
                      ->className(),
                  QStringLiteral("QCoreApplication"));  // no GUI application in this process
        ASSERT_TRUE(dir.isValid());
        model.setReplyDelay(5);
        SimNode router(Addr(0x796f), kRouterIeee, kTypeRouter);
        router.children.push_back(Addr(0x1234));
        router.adc = {0x01, 0xff};
        model.addNode(router, true);
        model.addNode(SimNode(Addr(0x1234), kEndIeee, kTypeEndDevice));
        ports.addPort("COM3", &model);
        session = std::make_unique<AdapterSession>(ports, clock, FileLocations(dir.path()));
        Record(*session);
    }

    // Open Port as the window does: open, discover, and once the discovery has ended the
    // receiver.
    void OpenAndDiscover() {
        // openPort returns a failure, so an empty result means the port is open. Baud index 1 is
        // the 9600 that the rows show later.
        ASSERT_FALSE(session->openPort("COM3", 1, 0, false).has_value());
        session->startDiscovery();
        ASSERT_TRUE(ports.advanceUntil([&] { return !session->jobRunning(); }, 60000));
        // The rows are filled by a call queued to the session. Without this line the lists would
        // still be empty although the job has ended.
        QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);  // the rows
        session->startReceiver();
    }

    // Lets the receiver take what has come in and the queued call dispatch it.
    void Receive(std::uint32_t ms = 50) {
        ports.advance(ms);
        // This has to follow the advance: before it, the frames have not been received and no call
        // is queued for them.
        QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
    }

    QStringList Rows(NodeList list) const { return test::ModelRows(session->rows(list)); }

    // Joins the bytes of all writes from index from onward. The index counts writes, not frames,
    // so a test takes writes().size() just before the action it wants to look at.
    ByteList WrittenSince(std::size_t from) const {
        ByteList out;
        const auto& writes = ports.openDevice("COM3")->writes();
        for (std::size_t k = from; k < writes.size(); ++k)
            out.insert(out.end(), writes[k].bytes.begin(), writes[k].bytes.end());
        return out;
    }

    QTemporaryDir dir;
    VirtualClock clock{1000};
    AdapterModel model;
    FakePortProvider ports{clock};
    std::unique_ptr<AdapterSession> session;
};

TEST_F(AdapterSessionTest, DiscoveryFillsTheRowsAndTheHierarchy) {
    OpenAndDiscover();
    EXPECT_EQ(ends, std::vector<JobEnd>{JobEnd::Completed});
    // Each list numbers its default names on its own, so both the first router and the first end
    // device are Node 1.
    EXPECT_EQ(Rows(NodeList::Routers), QStringList{"Node 1|9600|0|796f|00124b0001020304"});
    EXPECT_EQ(Rows(NodeList::EndDevices), QStringList{"Node 1|9600|0|1234|8070605040302010"});

    const HierarchyModel& tree = session->hierarchy();
    const QModelIndex adapter = tree.index(0, 0);
    EXPECT_EQ(tree.data(adapter).toString(), "Adapter");
    ASSERT_EQ(tree.rowCount(adapter), 1);
    const QModelIndex router = tree.index(0, HierarchyModel::kShortAddress, adapter);
    EXPECT_EQ(tree.data(router).toString(), "796f");
    EXPECT_EQ(tree.data(router.siblingAtColumn(HierarchyModel::kType)).toString(), "router");
    // Children hang on column 0 of their parent. The index for the router is in the short address
    // column, so it is moved to column 0 before its children are counted or fetched.
    ASSERT_EQ(tree.rowCount(router.siblingAtColumn(0)), 1);
    const QModelIndex end = tree.index(0, HierarchyModel::kIeeeAddress, router.siblingAtColumn(0));
    EXPECT_EQ(tree.data(end).toString(), "8070605040302010");
    EXPECT_EQ(tree.parent(end).siblingAtColumn(HierarchyModel::kShortAddress).data().toString(),
              "796f");
}

TEST_F(AdapterSessionTest, TheHierarchyFillsWhileDiscoveryRunsAndItsNodesFindTheirRows) {
    ASSERT_FALSE(session->openPort("COM3", 1, 0, false).has_value());
    session->startDiscovery();
    const HierarchyModel& tree = session->hierarchy();
    // The router is in the hierarchy with its IEEE address as soon as its details came, long
    // before the discovery ends and the rows come.
    ASSERT_TRUE(ports.advanceUntil([&] { return tree.findIeee(kRouterIeee) >= 0; }, 60000));
    EXPECT_TRUE(session->jobRunning());
    EXPECT_EQ(session->routers().rows(), 0);
    const int router = tree.findIeee(kRouterIeee);
    EXPECT_FALSE(session->rowOfNode(router).has_value());
    ASSERT_TRUE(ports.advanceUntil([&] { return !session->jobRunning(); }, 60000));
    QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);  // the rows

    const int end = tree.findIeee(kEndIeee);
    ASSERT_GE(end, 0);
    EXPECT_EQ(tree.nodes()[static_cast<std::size_t>(end)].parent, router);
    const auto routerRow = session->rowOfNode(router);
    ASSERT_TRUE(routerRow.has_value());
    EXPECT_EQ(routerRow->list, NodeList::Routers);
    EXPECT_EQ(routerRow->row, 0);
    const auto endRow = session->rowOfNode(end);
    ASSERT_TRUE(endRow.has_value());
    EXPECT_EQ(endRow->list, NodeList::EndDevices);
    EXPECT_EQ(session->nodeOfRow(NodeList::EndDevices, 0), end);
    EXPECT_EQ(session->nodeOfRow(NodeList::EndDevices, 1), -1);

    // When a frame carrying a node's short address last came: its replies during discovery.
    const auto heard = session->lastFrameFrom(Addr(0x1234));
    ASSERT_TRUE(heard.has_value());
    EXPECT_GT(*heard, session->lastFrameFrom(Addr(0x796f)).value_or(*heard));
    EXPECT_FALSE(session->lastFrameFrom(Addr(0x5555)).has_value());
    session->closePort();
    EXPECT_FALSE(session->lastFrameFrom(Addr(0x1234)).has_value());
}

TEST_F(AdapterSessionTest, ReceivedFramesBecomeEventsAndLogLines) {
    OpenAndDiscover();
    std::vector<std::pair<ShortAddress, std::uint16_t>> values;
    QObject::connect(session.get(), &AdapterSession::adcValue,
                     [&](const ShortAddress& node, std::uint16_t value, qint64) {
                         values.emplace_back(node, value);
                     });
    const std::size_t before = ports.openDevice("COM3")->writes().size();
    ASSERT_TRUE(session->sendAdc(Addr(0x796f)));
    // The last byte is the XOR of all bytes after the leading 0x02: 00 ^ 4D ^ 02 ^ 79 ^ 6F = 59.
    // The 02 in fourth place counts the two address bytes.
    EXPECT_EQ(WrittenSince(before), (ByteList{0x02, 0x00, 0x4D, 0x02, 0x79, 0x6F, 0x59}));
    Receive();
    // A reply shorter than four payload bytes gives a log line but no value (never a zero).
    model.queueFrame(clock.nowMs(), 0x4D, {0x12, 0x34, 0x07});
    Receive();

    // The second reply has only the high data byte 07; the log line shows the missing low byte as
    // 00, hence 0700.
    EXPECT_EQ(log, (QStringList{"\r\n796f P0_0 ADC value:01ff", "\r\n1234 P0_0 ADC value:0700"}));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].first, Addr(0x796f));
    EXPECT_EQ(values[0].second, 0x01ff);
}

TEST_F(AdapterSessionTest, AnAnnouncedStrangerHangsUnderTheAdapterWithItsParentUnknown) {
    OpenAndDiscover();
    const IeeeAddress stranger{1, 1, 1, 1, 1, 1, 1, 1};
    model.queueAnnounce(clock.nowMs(), Addr(0x0011), stranger, kTypeEndDevice);
    Receive();
    EXPECT_EQ(Rows(NodeList::EndDevices).first(), "Node 2|9600|0|0011|0101010101010101");
    const HierarchyModel& tree = session->hierarchy();
    const QModelIndex adapter = tree.index(0, 0);
    ASSERT_EQ(tree.rowCount(adapter), 2);
    const QModelIndex late = tree.index(1, 0, adapter);
    EXPECT_TRUE(tree.data(late, HierarchyModel::ParentUnknownRole).toBool());
    EXPECT_EQ(tree.data(late.siblingAtColumn(HierarchyModel::kShortAddress)).toString(), "0011");

    // The known end device announces a new short address: its node moves, no second node.
    model.queueAnnounce(clock.nowMs(), Addr(0x4321), kEndIeee, kTypeEndDevice);
    Receive();
    EXPECT_EQ(tree.nodes().size(), 3u);
    const int moved = tree.findIeee(kEndIeee);
    ASSERT_GE(moved, 0);
    EXPECT_EQ(tree.nodes()[static_cast<std::size_t>(moved)].shortAddress, Addr(0x4321));
}

// Every row the session makes (discovery, an announced stranger, an announced new short address,
// stored settings) carries the values its texts show, through the accessors and the roles.
TEST_F(AdapterSessionTest, EveryRowsValuesAgreeWithItsTexts) {
    OpenAndDiscover();
    ASSERT_TRUE(session->applyNodeSettings(NodeSettingsChange{
        kRouterIeee, Addr(0x796f),
        NodeSettings{.name = "Pump", .baudIndex = 4, .flow = true, .dataModeIndex = 2},
        NodeRow{NodeList::Routers, 0}}));
    model.queueAnnounce(clock.nowMs(), Addr(0x0011), {1, 2, 3, 4, 5, 6, 7, 8}, kTypeEndDevice);
    Receive();
    model.queueAnnounce(clock.nowMs(), Addr(0x4321), kEndIeee, kTypeEndDevice);
    model.queueAnnounce(clock.nowMs() + 5, Addr(0xab0c), kRouterIeee, kTypeRouter);
    Receive();

    struct Expected {
        NodeList list;
        int row;
        const char* texts;
        std::uint16_t shortAddress;
        quint64 ieee;
        int deviceType;
        bool stored;
    };
    const Expected cases[] = {
        {NodeList::Routers, 0, "Pump|57600|1|ab0c|00124b0001020304", 0xab0c, 0x00124b0001020304,
         kTypeRouter, true},
        {NodeList::EndDevices, 0, "Node 2|9600|0|0011|0807060504030201", 0x0011, 0x0807060504030201,
         kTypeEndDevice, false},
        {NodeList::EndDevices, 1, "Node 1|9600|0|4321|8070605040302010", 0x4321, 0x8070605040302010,
         kTypeEndDevice, false},
    };
    EXPECT_EQ(session->routers().rows(), 1);
    EXPECT_EQ(session->endDevices().rows(), 2);
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.texts);
        const NodeListModel& rows = session->rows(c.list);
        QStringList cells;
        for (int col = 0; col < column::kCount; ++col)
            cells << rows.cell(c.row, col);
        EXPECT_EQ(cells.join('|'), QString::fromLatin1(c.texts));
        const auto values = rows.values(c.row);
        ASSERT_TRUE(values.has_value());
        EXPECT_EQ(values->shortAddress, Addr(c.shortAddress));
        EXPECT_EQ(values->deviceType, c.deviceType);
        ASSERT_TRUE(values->ieee.has_value());
        EXPECT_EQ(IeeeAddressText(*values->ieee),
                  rows.cell(c.row, column::kMacAddress).toStdString());
        EXPECT_EQ(session->shortAddressOfRow(c.list, c.row), Addr(c.shortAddress));
        // The values on every column, through the roles.
        for (int col = 0; col < column::kCount; ++col) {
            const QModelIndex at = rows.index(c.row, col);
            EXPECT_EQ(rows.data(at, role::kShortAddress).value<quint16>(), c.shortAddress);
            EXPECT_EQ(rows.data(at, role::kIeeeAddress).value<quint64>(), c.ieee);
            EXPECT_EQ(rows.data(at, role::kDeviceType).toInt(), c.deviceType);
            EXPECT_EQ(rows.data(at, role::kSettings).isValid(), c.stored);
        }
        if (c.stored) {
            EXPECT_EQ(
                values->settings,
                (NodeSettings{.name = "Pump", .baudIndex = 4, .flow = true, .dataModeIndex = 2}));
        } else {
            EXPECT_FALSE(values->settings.has_value());
        }
        // The lookups by the values find the row.
        EXPECT_EQ(rows.findShortAddress(values->shortAddress), c.row);
        EXPECT_EQ(rows.findIeee(*values->ieee), c.row);
    }
}

TEST_F(AdapterSessionTest, NodeSettingsGoToTheNodeTheRowAndManagerIni) {
    OpenAndDiscover();
    const std::size_t before = ports.openDevice("COM3")->writes().size();
    EXPECT_TRUE(session->applyNodeSettings(NodeSettingsChange{
        kRouterIeee, Addr(0x796f),
        NodeSettings{.name = "Pump\r\nSouth", .baudIndex = 4, .flow = true, .dataModeIndex = 2},
        NodeRow{NodeList::Routers, 0}}));
    // 0x4A to 796f: baud code 4 (57600), flow 1, data mode 2; one byte per write.
    EXPECT_EQ(WrittenSince(before),
              (ByteList{0x02, 0x00, 0x4A, 0x05, 0x79, 0x6F, 0x04, 0x01, 0x02, 0x5E}));
    EXPECT_EQ(ports.openDevice("COM3")->writes().size() - before, 10u);
    EXPECT_EQ(Rows(NodeList::Routers), QStringList{"Pump  South|57600|1|796f|00124b0001020304"});
    QFile ini(QDir(dir.path()).filePath("Manager.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), "[00124b0001020304]\n1=Pump  South\n2=57600\n3=1\n4=2\n");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(session->hierarchy().nodes()[0].name, "Pump  South");
}

// The editor's change goes to the row that carries the node's IEEE address, found by the address
// it carries whatever its texts show: the former row while it still carries it, else the topmost
// such row (in the former row's list, then the other); 0x4A goes to that row's short address, or
// to the change's when no row carries it.
TEST_F(AdapterSessionTest, TheEditorsChangeGoesToTheRowThatCarriesTheNodesIeeeAddress) {
    ASSERT_FALSE(session->openPort("COM3", 1, 0, false).has_value());
    const IeeeAddress other{0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00};
    struct Case {
        const char* what;
        std::function<void()> arrange;  // after: Routers "796f" (kRouterIeee), End Devices "1234"
        NodeSettingsChange change;
        ByteList written;
        QStringList routers;
        QStringList endDevices;
    };
    const NodeSettings pump{.name = "Pump", .baudIndex = 4, .flow = true, .dataModeIndex = 2};
    const QStringList untouchedRouters{"Node 1|9600|0|796f|00124b0001020304"};
    const QStringList untouchedEnds{"Node 1|9600|0|1234|8070605040302010"};
    const std::vector<Case> cases{
        {"the former row still carries it",
         [] {},
         {kRouterIeee, Addr(0x796f), pump, NodeRow{NodeList::Routers, 0}},
         {0x02, 0x00, 0x4A, 0x05, 0x79, 0x6F, 0x04, 0x01, 0x02, 0x5E},
         {"Pump|57600|1|796f|00124b0001020304"},
         untouchedEnds},
        {"a row added above the former row",
         [&] {
             NodeListModel& rows = session->routers();
             rows.insertTopRow("Node 2");
             rows.setShortAddress(0, Addr(0x2222));
             rows.setIeee(0, other);
         },
         {kRouterIeee, Addr(0x796f), pump, NodeRow{NodeList::Routers, 0}},
         {0x02, 0x00, 0x4A, 0x05, 0x79, 0x6F, 0x04, 0x01, 0x02, 0x5E},
         {"Node 2|||2222|0011223344556677", "Pump|57600|1|796f|00124b0001020304"},
         untouchedEnds},
        {"a row added above, and the node's row showing texts edited to another node's",
         [&] {
             NodeListModel& rows = session->routers();
             rows.setData(rows.index(0, column::kShortAddress), "2222");
             rows.setData(rows.index(0, column::kMacAddress), "0011223344556677");
             rows.insertTopRow("Node 2");
         },
         {kRouterIeee, Addr(0x796f), pump, NodeRow{NodeList::Routers, 0}},
         {0x02, 0x00, 0x4A, 0x05, 0x79, 0x6F, 0x04, 0x01, 0x02, 0x5E},
         {"Node 2||||", "Pump|57600|1|2222|0011223344556677"},
         untouchedEnds},
        {"no former row, and the row has a new short address meanwhile",
         [&] { session->routers().setShortAddress(0, Addr(0x4321)); },
         {kRouterIeee, Addr(0x796f), pump, std::nullopt},
         {0x02, 0x00, 0x4A, 0x05, 0x43, 0x21, 0x04, 0x01, 0x02, 0x2A},
         {"Pump|57600|1|4321|00124b0001020304"},
         untouchedEnds},
        {"the node's row is in the other list",
         [] {},
         {kEndIeee, Addr(0x1234), pump, NodeRow{NodeList::Routers, 0}},
         {0x02, 0x00, 0x4A, 0x05, 0x12, 0x34, 0x04, 0x01, 0x02, 0x6E},
         untouchedRouters,
         {"Pump|57600|1|1234|8070605040302010"}},
        {"no row carries it",
         [] {},
         {other, Addr(0x5555), pump, NodeRow{NodeList::Routers, 0}},
         {0x02, 0x00, 0x4A, 0x05, 0x55, 0x55, 0x04, 0x01, 0x02, 0x48},
         untouchedRouters,
         untouchedEnds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [list, address, ieee] :
             {std::tuple{NodeList::Routers, Addr(0x796f), kRouterIeee},
              std::tuple{NodeList::EndDevices, Addr(0x1234), kEndIeee}}) {
            NodeListModel& rows = session->rows(list);
            rows.clear();
            rows.insertTopRow("Node 1");
            rows.setCell(0, column::kBaudRate, "9600");
            rows.setCell(0, column::kFlowControl, "0");
            rows.setShortAddress(0, address);
            rows.setIeee(0, ieee);
        }
        c.arrange();
        const std::size_t before = ports.openDevice("COM3")->writes().size();
        EXPECT_TRUE(session->applyNodeSettings(c.change));
        EXPECT_EQ(WrittenSince(before), c.written);
        EXPECT_EQ(Rows(NodeList::Routers), c.routers);
        EXPECT_EQ(Rows(NodeList::EndDevices), c.endDevices);
    }
    EXPECT_TRUE(messages.isEmpty());
}

// Every error the session reports is a kind (what the command line decides its exit code by)
// with the text a window shows for it.
TEST_F(AdapterSessionTest, ErrorsCarryTheirKindWithTheirText) {
    struct Case {
        const char* name;
        std::function<void()> act;
        ErrorKind kind;
        QString text;  // the whole text, or its start when it ends in the system's reason
    };
    const NodeSettings change{.name = "Pump", .baudIndex = 1, .flow = false, .dataModeIndex = 0};
    const QString path = QDir(dir.path()).filePath("report.txt");
    const auto send = [&](const QString& file) {
        session->startSend(Addr(0x796f), file);
        ASSERT_TRUE(ports.advanceUntil([&] { return !session->jobRunning(); }, 60000));
    };
    const std::vector<Case> cases = {
        {"the editor's request not taken",
         [&] {
             ports.openDevice("COM3")->setWriteFaults(WriteFaults::FromByte(0));
             session->applyNodeSettings(
                 {kRouterIeee, Addr(0x796f), change, NodeRow{NodeList::Routers, 0}});
         },
         ErrorKind::WriteFailed, "writefile error"},
        {"Manager.ini not written",
         [&] {
             ASSERT_TRUE(QDir(dir.path()).mkdir("Manager.ini"));
             session->applyNodeSettings(
                 {kRouterIeee, Addr(0x796f), change, NodeRow{NodeList::Routers, 0}});
         },
         ErrorKind::FileError,
         QString("Cannot write file \"%1\": ").arg(QDir(dir.path()).filePath("Manager.ini"))},
        {"a send without a file", [&] { send(QString()); }, ErrorKind::NoFileChosen,
         "Please select a file."},
        {"a send of a file that is not there", [&] { send(path); }, ErrorKind::FileError,
         QString("Cannot open file \"%1\": ").arg(path)},
        {"a send whose request is not taken",
         [&] {
             ports.openDevice("COM3")->setWriteFaults(WriteFaults::FromByte(0));
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("hello");
             file.close();
             send(path);
         },
         ErrorKind::WriteFailed, "File transfer error"},
        {"a received file block not written",
         [&] {
             ASSERT_TRUE(QDir(dir.path()).mkdir("FileRecive.txt"));
             model.queueFrame(clock.nowMs(), 0x46, {0x79, 0x6f, 0x01, 'H', 'i'});
             Receive();
         },
         ErrorKind::FileError, "Cannot "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        OpenAndDiscover();
        messages.clear();
        kinds.clear();
        c.act();
        ASSERT_FALSE(kinds.empty());
        for (std::size_t k = 0; k < kinds.size(); ++k) {  // a send goes on after its request
            EXPECT_EQ(kinds[k], c.kind);
            EXPECT_TRUE(messages[static_cast<qsizetype>(k)].startsWith(c.text))
                << messages[static_cast<qsizetype>(k)].toStdString();
        }
        session->closePort();
    }
}

// A port that goes away as a request of the discovery is written (the failed write is the first
// sign of it) ends the discovery as a lost port does: one report, the status line's, and no box.
TEST_F(AdapterSessionTest, APortLostAtADiscoveryWriteIsReportedOnce) {
    QStringList status;
    int lost = 0;
    QObject::connect(session.get(), &AdapterSession::status,
                     [&](const QString& text, const QString&) { status << text; });
    QObject::connect(session.get(), &AdapterSession::portLost, [&] { ++lost; });
    ASSERT_FALSE(session->openPort("COM3", 1, 0, false).has_value());
    session->startDiscovery();
    // 0x13 @1000, 0x15 to 796f @1005, its reply @1010, then 200 ms: the node-info request is
    // written @1210, just as the line goes.
    model.dropLine(1210);
    ASSERT_TRUE(ports.advanceUntil([&] { return !session->jobRunning(); }, 60000));
    ports.advance(10);
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(ends, std::vector<JobEnd>{JobEnd::PortLost});
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(status.filter("gone"), QStringList{"The port COM3 was closed: the device is gone"});
    EXPECT_EQ(model.requests().size(), 2u);
}

// A flood of distinct addresses costs each frame the same, whatever the nodes known: a node's row
// is found by lookup and only the trend row that changed is described. The work is counted as
// the cells of the two lists read while 600 ADC replies from different short addresses and 600
// announcements of different nodes are dispatched, mixed: a rule that compares every trend row
// with every list row reads tens of millions; a lookup a few a frame.
TEST_F(AdapterSessionTest, ManyDistinctAddressesCostEveryFrameTheSame) {
    OpenAndDiscover();
    constexpr int kEach = 600;
    const auto cellReads = [&] {
        return session->routers().cellReads() + session->endDevices().cellReads();
    };
    const std::uint64_t before = cellReads();
    for (int n = 0; n < kEach; ++n) {
        model.queueAdc(clock.nowMs(), Addr(static_cast<std::uint16_t>(0x4000 + n)), {0x00, 0x01});
        const IeeeAddress ieee{static_cast<std::uint8_t>(n),
                               static_cast<std::uint8_t>(n >> 8),
                               0xee,
                               0xee,
                               0,
                               0x4b,
                               0x12,
                               0};
        model.queueAnnounce(clock.nowMs(), Addr(static_cast<std::uint16_t>(0x8000 + n)), ieee,
                            n % 2 == 0 ? kTypeRouter : kTypeEndDevice);
    }
    // At 9600 baud the line takes some 16 s.
    ASSERT_TRUE(ports.advanceUntil(
        [&] {
            QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
            return !model.hasPendingOutput();
        },
        600000));
    for (int turn = 0; turn < 100; ++turn)  // the turns of the event loop that take them
        QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
    EXPECT_LE(cellReads() - before, 4u * 2 * kEach);

    // Every node has its row and its trend row, found by lookup.
    EXPECT_EQ(session->routers().rows(), 1 + kEach / 2);
    EXPECT_EQ(session->endDevices().rows(), 1 + kEach / 2);
    EXPECT_EQ(session->trends().count(), 2 + 2 * kEach);
    const int row = session->endDevices().findShortAddress(Addr(0x8001));
    ASSERT_GE(row, 0);
    EXPECT_EQ(session->endDevices().cell(row, column::kMacAddress), "00124b00eeee0001");
    ASSERT_GE(session->trends().find(Addr(0x8001)), 0);
    EXPECT_EQ(session->trends().node(session->trends().find(Addr(0x8001))).ieeeText,
              "00124b00eeee0001");
    const int node = session->nodeOfRow(NodeList::EndDevices, row);
    ASSERT_GE(node, 0);
    const auto back = session->rowOfNode(node);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->list, NodeList::EndDevices);
    EXPECT_EQ(back->row, row);
    EXPECT_EQ(session->hierarchy().rowCount(session->hierarchy().index(0, 0)), 1 + kEach);

    // A node that announces a new short address: its row takes it, and the trend row of the new
    // address is described from that row.
    model.queueAnnounce(clock.nowMs(), Addr(0x0777),
                        IeeeAddress{0x01, 0x00, 0xee, 0xee, 0, 0x4b, 0x12, 0}, kTypeEndDevice);
    Receive();
    EXPECT_EQ(session->endDevices().findShortAddress(Addr(0x8001)), -1);
    EXPECT_EQ(session->endDevices().findShortAddress(Addr(0x0777)), row);
    ASSERT_GE(session->trends().find(Addr(0x0777)), 0);
    EXPECT_EQ(session->trends().node(session->trends().find(Addr(0x0777))).ieeeText,
              "00124b00eeee0001");
}

TEST_F(AdapterSessionTest, ClosePortEmptiesRowsAndHierarchyAndDropsQueuedFrames) {
    OpenAndDiscover();
    // Dispatched, this frame would add an ADC log line for 796f, so the empty log further down
    // shows that it was dropped.
    model.queueFrame(clock.nowMs(), 0x4D, {0x79, 0x6f, 0x01, 0xff});
    ports.advance(50);  // received and queued, not yet dispatched
    const std::uint32_t before = clock.nowMs();
    session->closePort();
    // Closing itself moves the virtual clock on by 50 ms.
    EXPECT_EQ(clock.nowMs() - before, 50u);
    QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(session->isOpen());
    EXPECT_EQ(session->routers().rows(), 0);
    EXPECT_EQ(session->endDevices().rows(), 0);
    // The adapter's own entry stays in the hierarchy; only its children go.
    EXPECT_EQ(session->hierarchy().rowCount(session->hierarchy().index(0, 0)), 0);
    EXPECT_EQ(session->nodeTable().nodeCount, 0);
}

TEST_F(AdapterSessionTest, OpenFailuresCarryTheTextAndTheHint) {
    ports.addUnopenablePort("COM9", 13);
    const auto failure = session->openPort("COM9", 1, 0, false);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, "Open port error!!");
    EXPECT_FALSE(failure->hint.isEmpty());
    // The code given to the simulated port comes back unchanged in the failure.
    EXPECT_EQ(failure->code, 13);
    // With no baud rate selected the session refuses to open, although COM3 exists and the rate
    // table alone would fall back to 38400 for -1.
    const auto noBaud = session->openPort("COM3", -1, 0, false);
    ASSERT_TRUE(noBaud.has_value());
    EXPECT_EQ(noBaud->text, "Please select Baud rate!!");
    EXPECT_FALSE(session->isOpen());
}

}  // namespace
}  // namespace pellicor
