// Manager.ini as the node settings store: the file beside the executable, the key order, the
// presence rule and the data-mode lookup.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "nodes/NodeSettingsStore.h"

namespace pellicor {
namespace {

class NodeSettingsStoreTest : public ::testing::Test {
  protected:
    QString iniPath() const { return QDir(dir_.path()).filePath("Manager.ini"); }
    QByteArray readRaw() const {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeRaw(const QByteArray& bytes) const {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir_;
    NodeSettingsStore store_{dir_.path()};
};

TEST_F(NodeSettingsStoreTest, SaveWritesTheSectionBesideTheExecutableInKeyOrder) {
    EXPECT_EQ(store_.filePath(), iniPath());
    store_.SaveNodeSettings("Pump 1", "19200", "1", "00a1b2c3d4e5f607", 2);
    EXPECT_EQ(readRaw(), "[00a1b2c3d4e5f607]\n1=Pump 1\n2=19200\n3=1\n4=2\n");

    const auto row = store_.LoadRowTexts("00A1B2C3D4E5F607");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, "Pump 1");
    EXPECT_EQ(row->baudText, "19200");
    EXPECT_EQ(row->flowText, "1");
    int mode = 0;
    EXPECT_EQ(store_.LoadNodeDataMode("00a1b2c3d4e5f607", mode), 1);
    EXPECT_EQ(mode, 2);
}

TEST_F(NodeSettingsStoreTest, SavingTwiceReplacesTheValuesInOneSection) {
    store_.SaveNodeSettings("Pump 1", "19200", "1", "00a1b2c3d4e5f607", 2);
    store_.SaveNodeSettings("Other", "9600", "0", "0000000000000001", 0);
    store_.SaveNodeSettings("Pump 2", "4800", "0", "00a1b2c3d4e5f607", -1);
    EXPECT_EQ(readRaw(),
              "[00a1b2c3d4e5f607]\n1=Pump 2\n2=4800\n3=0\n4=-1\n\n"
              "[0000000000000001]\n1=Other\n2=9600\n3=0\n4=0\n");
}

TEST_F(NodeSettingsStoreTest, NoStoredSettingsWithoutANonEmptyName) {
    // A missing file, a missing section and an empty key "1" all mean nothing is stored.
    int mode = 3;
    EXPECT_FALSE(store_.LoadRowTexts("00a1b2c3d4e5f607"));
    EXPECT_EQ(store_.LoadNodeDataMode("00a1b2c3d4e5f607", mode), 0);
    EXPECT_FALSE(QFile::exists(iniPath()));

    writeRaw("[00a1b2c3d4e5f607]\n1=\n2=19200\n3=1\n4=4\n[0000000000000002]\n2=4800\n");
    for (const char* ieee : {"00a1b2c3d4e5f607", "0000000000000002", "0000000000000003"}) {
        EXPECT_FALSE(store_.LoadRowTexts(ieee)) << ieee;
        EXPECT_EQ(store_.LoadNodeDataMode(ieee, mode), 0) << ieee;
        EXPECT_EQ(mode, 3);
    }
}

TEST_F(NodeSettingsStoreTest, DataModeLookupKeepsTheIncomingIndexWhenKeyFourIsMissing) {
    writeRaw("[0000000000000001]\r\n1=Valve\r\n4=4\r\n[0000000000000002]\r\n1=Fan\r\n");
    int mode = -1;
    EXPECT_EQ(store_.LoadNodeDataMode("0000000000000001", mode), 1);
    EXPECT_EQ(mode, 4);
    mode = 5;
    EXPECT_EQ(store_.LoadNodeDataMode("0000000000000002", mode), 1);
    EXPECT_EQ(mode, 5);
    // Keys "2" and "3" come back as stored, also when missing (empty).
    const auto row = store_.LoadRowTexts("0000000000000002");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, "Fan");
    EXPECT_EQ(row->baudText, "");
    EXPECT_EQ(row->flowText, "");
}

// Values are stored raw, as other programs write and read them; a line break cannot be stored, so
// each CR and LF becomes a space.
TEST_F(NodeSettingsStoreTest, NamesAreStoredRawWithLineBreaksAsSpacesAndOverlongNamesCut) {
    store_.SaveNodeSettings("C:\\new\r\n[0000000000000009]\n1=Intruder\r", "96\n00", "0",
                            "0000000000000001", 0);
    EXPECT_EQ(readRaw(),
              "[0000000000000001]\n1=C:\\new  [0000000000000009] 1=Intruder \n2=96 00\n3=0\n"
              "4=0\n");
    EXPECT_FALSE(store_.LoadRowTexts("0000000000000009"));
    const auto row = store_.LoadRowTexts("0000000000000001");
    ASSERT_TRUE(row);
    // The blank that ended the name is trimmed on reading, as every value's outer blanks are.
    EXPECT_EQ(row->name, "C:\\new  [0000000000000009] 1=Intruder");
    EXPECT_EQ(row->baudText, "96 00");

    writeRaw("[0000000000000002]\n1=Hall\\north\n");
    ASSERT_TRUE(store_.LoadRowTexts("0000000000000002"));
    EXPECT_EQ(store_.LoadRowTexts("0000000000000002")->name, "Hall\\north");

    const QString longName(300, QLatin1Char('x'));
    store_.SaveNodeSettings(longName, "9600", "0", "0000000000000003", 0);
    EXPECT_EQ(store_.LoadRowTexts("0000000000000003")->name, longName.left(259));
}

TEST_F(NodeSettingsStoreTest, SettingsKnowOnlyWhatTheFileHoldsAsTheTablesValues) {
    struct Case {
        const char* keys;  // the section's keys after "1=Pump"
        std::optional<int> baud;
        std::optional<bool> flow;
        std::optional<int> mode;
        const char* description;
    };
    const Case cases[] = {
        {"2=19200\n3=1\n4=2\n", 2, true, 2, "19200 baud, flow control on, 8,E,1"},
        {"2=115200\n3=0\n4=5\n", 5, false, 5, "115200 baud, flow control off, 8,O,2"},
        {"", std::nullopt, std::nullopt, std::nullopt,
         "baud rate unknown, flow control unknown, data mode unknown"},
        {"2=\n3=\n4=\n", std::nullopt, std::nullopt, std::nullopt,
         "baud rate unknown, flow control unknown, data mode unknown"},
        {"2=38400x\n3=yes\n4=6\n", std::nullopt, std::nullopt, std::nullopt,
         "baud rate unknown, flow control unknown, data mode unknown"},
        {"2=1200\n3=2\n4=-1\n", std::nullopt, std::nullopt, std::nullopt,
         "baud rate unknown, flow control unknown, data mode unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        writeRaw(QByteArray("[00a1b2c3d4e5f607]\n1=Pump\n") + c.keys);
        const auto settings = store_.Load("00a1b2c3d4e5f607");
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->name, "Pump");
        EXPECT_EQ(settings->baudIndex, c.baud);
        EXPECT_EQ(settings->flow, c.flow);
        EXPECT_EQ(settings->dataModeIndex, c.mode);
        EXPECT_EQ(settings->description(), c.description);
    }
    writeRaw("[00a1b2c3d4e5f607]\n2=9600\n");
    EXPECT_FALSE(store_.Load("00a1b2c3d4e5f607"));  // no name: no stored settings

    // The defaults of a node without stored settings, and a save read back.
    EXPECT_EQ(NodeSettings::Defaults("Tank"),
              (NodeSettings{.name = "Tank", .baudIndex = 1, .flow = false, .dataModeIndex = 0}));
    const NodeSettings saved{.name = "Tank", .baudIndex = 4, .flow = true, .dataModeIndex = 3};
    ASSERT_TRUE(store_.Save("0000000000000001", saved));
    EXPECT_EQ(store_.Load("0000000000000001"), saved);
    EXPECT_TRUE(store_.HasName("Tank"));
    EXPECT_FALSE(store_.HasName("Pump"));  // that section lost its name above
    EXPECT_FALSE(store_.HasName("tank"));
}

}  // namespace
}  // namespace pellicor
