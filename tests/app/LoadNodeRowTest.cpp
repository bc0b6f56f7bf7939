// LoadNodeRow on a real main window: the stored name and settings go into columns 0 to 2 of the
// row in the list of the node's type; without stored settings the row stays as it was.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include "app/CPellicorDlg.h"
#include "app/ListRows.h"
#include "sim/FakeLink.h"
#include "support/QtTestApp.h"

namespace pellicor {
namespace {

QStringList RowTexts(QTreeView* list, int row) {
    QStringList out;
    for (int c = 0; c < 5; ++c)
        out << CellText(list, row, c);
    return out;
}

TEST(LoadNodeRow, FillsTheRowOfTheNodesListOnlyWhenANameIsStored) {
    test::QtTestApp();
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
    CPellicorDlg dlg(Environment{&ports, &clock, nullptr, exeDir.path()});
    const QStringList untouched{"Node 1", "9600", "0", "796f", "x"};
    for (QTreeView* list : {dlg.routerList(), dlg.endDeviceList()}) {
        InsertTopRow(list, untouched[0]);
        for (int c = 1; c < 5; ++c)
            SetCellText(list, 0, c, untouched[c]);
    }

    // No section, an empty name: 0 and the row as it was.
    EXPECT_EQ(dlg.LoadNodeRow(kTypeEndDevice, 0, "0000000000000001"), 0);
    EXPECT_EQ(dlg.LoadNodeRow(kTypeEndDevice, 0, "0000000000000002"), 0);
    EXPECT_EQ(RowTexts(dlg.endDeviceList(), 0), untouched);

    // Type 2 writes into the End Device list; the baud text comes back as stored, even empty.
    EXPECT_EQ(dlg.LoadNodeRow(kTypeEndDevice, 0, "00a1b2c3d4e5f607"), 1);
    EXPECT_EQ(RowTexts(dlg.endDeviceList(), 0), (QStringList{"Pump 1", "", "1", "796f", "x"}));
    EXPECT_EQ(RowTexts(dlg.routerList(), 0), untouched);

    // Every other type writes into the Router list.
    for (std::uint8_t type : {kTypeCoordinator, kTypeRouter, kTypeCleared}) {
        SetCellText(dlg.routerList(), 0, 0, "Node 1");
        EXPECT_EQ(dlg.LoadNodeRow(type, 0, "00a1b2c3d4e5f607"), 1);
        EXPECT_EQ(CellText(dlg.routerList(), 0, 0), "Pump 1") << int{type};
    }
}

}  // namespace
}  // namespace pellicor
