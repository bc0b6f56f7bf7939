// The session's own commands that the main window used to forward: the stored name and settings
// into a row of a list, and Open Port's line settings from the tables and the flow flag.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "link/Clock.h"
#include "session/AdapterSession.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/CoreTestApp.h"

namespace pellicor {
namespace {

QStringList RowTexts(const NodeListModel& list, int row) {
    QStringList out;
    for (int c = 0; c < 5; ++c)
        out << list.cell(row, c);
    return out;
}

// The stored name and settings go into columns 0 to 2 of the row in the list; without stored
// settings the row stays as it was.
TEST(SessionRows, LoadNodeRowFillsTheRowOnlyWhenANameIsStored) {
    test::CoreTestApp();
    QTemporaryDir exeDir;
    ASSERT_TRUE(exeDir.isValid());
    {
        QFile ini(QDir(exeDir.path()).filePath("Manager.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            "[00A1B2C3D4E5F607]\r\n1 = Pump 1\r\n2=\r\n3=1\r\n4=2\r\n"
            "[0000000000000002]\r\n1=\r\n2=4800\r\n3=1\r\n");
    }
    VirtualClock clock;
    FakePortProvider ports(clock);
    AdapterSession session(ports, clock, FileLocations(exeDir.path()));
    const QStringList untouched{"Node 1", "9600", "0", "796f", "x"};
    for (NodeListModel* list : {&session.routers(), &session.endDevices()}) {
        list->insertTopRow(untouched[0]);
        for (int c = 1; c < 5; ++c)
            list->setCell(0, c, untouched[c]);
    }

    // No section, an empty name: 0 and the row as it was.
    EXPECT_EQ(session.loadNodeRow(session.endDevices(), 0, "0000000000000001"), 0);
    EXPECT_EQ(session.loadNodeRow(session.endDevices(), 0, "0000000000000002"), 0);
    EXPECT_EQ(RowTexts(session.endDevices(), 0), untouched);

    // The baud text comes back as stored, even empty; only the row of the list given changes.
    EXPECT_EQ(session.loadNodeRow(session.endDevices(), 0, "00a1b2c3d4e5f607"), 1);
    EXPECT_EQ(RowTexts(session.endDevices(), 0), (QStringList{"Pump 1", "", "1", "796f", "x"}));
    EXPECT_EQ(RowTexts(session.routers(), 0), untouched);
    EXPECT_EQ(session.loadNodeRow(session.routers(), 0, "00a1b2c3d4e5f607"), 1);
    EXPECT_EQ(session.routers().cell(0, 0), "Pump 1");
}

// Open Port configures the line from the baud-rate and data-mode indices; RTS follows the flow
// flag (a clear flag leaves it as it was).
TEST(SessionRows, OpenPortConfiguresTheLineFromTheTablesAndTheFlowFlag) {
    test::CoreTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VirtualClock clock;
    AdapterModel model;
    FakePortProvider ports(clock);
    ports.addPort("COM1", &model);
    AdapterSession session(ports, clock, FileLocations(dir.path()));

    ASSERT_FALSE(session.openPort("COM1", 3, 2, false).has_value());
    FakeLink* link = ports.openDevice("COM1");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->line(), (LineState{38400, Parity::Even, StopBits::One}));
    EXPECT_FALSE(link->rtsOn()) << "a clear flag leaves RTS as it was";
    session.releasePort();

    ASSERT_FALSE(session.openPort("COM1", 5, 5, true).has_value());
    link = ports.openDevice("COM1");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->line(), (LineState{115200, Parity::Odd, StopBits::Two}));
    EXPECT_TRUE(link->rtsOn());
}

}  // namespace
}  // namespace pellicor
