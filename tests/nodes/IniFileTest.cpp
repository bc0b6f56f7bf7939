// The private-profile reader and writer: lookup rules, in-place edits, line endings, values that
// would break the file, atomic replacement.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "nodes/IniFile.h"

namespace pellicor {
namespace {

class IniFileTest : public ::testing::Test {
  protected:
    QString path() const { return dir_.filePath(QStringLiteral("test.ini")); }
    void writeRaw(const QByteArray& bytes) const {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readRaw() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndFirstWriteCreatesIt) {
    IniFile ini(path());
    EXPECT_EQ(ini.readString("s", "k", "dflt"), "dflt");
    EXPECT_EQ(ini.readInt("s", "k", -7), -7);
    ASSERT_TRUE(ini.writeString("s", "k", "v"));
    EXPECT_EQ(readRaw(), "[s]\nk=v\n");
}

TEST_F(IniFileTest, LookupIgnoresCaseAndTrimsBlanks) {
    writeRaw(
        "[Other]\nname=wrong\n"
        "  [ AbC ]  \n"
        "; name=commented\n"
        "not a key line\n"
        "  Name  =  Pump 1  \n"
        "name=second\n"
        "[abc]\nname=later section\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString("abc", "NAME"), "Pump 1");
    EXPECT_EQ(ini.readString("ABC", "missing", "d"), "d");
    EXPECT_EQ(ini.readString("nosection", "name", "d"), "d");
    EXPECT_EQ(ini.readString("other", "name"), "wrong");
}

TEST_F(IniFileTest, CrlfFileReadsAndKeepsItsLineEndings) {
    writeRaw("[00a1b2c3d4e5f607]\r\n1=Pump 1\r\n2=19200\r\n\r\n[x]\r\na=b");
    IniFile ini(path());
    EXPECT_EQ(ini.readString("00A1B2C3D4E5F607", "1"), "Pump 1");
    EXPECT_EQ(ini.readString("x", "a"), "b");

    ASSERT_TRUE(ini.writeString("00a1b2c3d4e5f607", "3", "1"));  // new key, end of section
    ASSERT_TRUE(ini.writeString("x", "c", "d"));                 // after an unterminated line
    ASSERT_TRUE(ini.writeString("new", "k", "v"));               // new section
    EXPECT_EQ(readRaw(),
              "[00a1b2c3d4e5f607]\r\n1=Pump 1\r\n2=19200\r\n3=1\r\n\r\n[x]\r\na=b\r\nc=d\r\n"
              "\r\n[new]\r\nk=v\r\n");
}

TEST_F(IniFileTest, ReplacingAValueKeepsTheRestOfTheFileByteForByte) {
    const QByteArray before =
        "; settings\n[a]\n  Key = old value \nz=1\n\n[b]\r\nkey=other\n# trailing junk";
    writeRaw(before);
    IniFile ini(path());
    ASSERT_TRUE(ini.writeString("A", "KEY", "new"));
    QByteArray expected = before;
    expected.replace("  Key = old value ", "  Key =new");
    EXPECT_EQ(readRaw(), expected);
    EXPECT_EQ(ini.readString("a", "key"), "new");
    EXPECT_EQ(ini.readString("b", "key"), "other");
}

TEST_F(IniFileTest, NewKeyGoesAfterLastLineOfItsSectionBeforeTheBlankSeparator) {
    writeRaw("[a]\nx=1\n\n[b]\ny=2\n");
    IniFile ini(path());
    ASSERT_TRUE(ini.writeString("a", "z", "3"));
    ASSERT_TRUE(ini.writeString("c", "w", "4"));
    EXPECT_EQ(readRaw(), "[a]\nx=1\nz=3\n\n[b]\ny=2\n\n[c]\nw=4\n");
}

TEST_F(IniFileTest, LongValuesReadBackAsTheirFirst259Characters) {
    IniFile ini(path());
    const QString longValue(300, QLatin1Char('n'));
    ASSERT_TRUE(ini.writeString("s", "k", longValue));
    EXPECT_TRUE(readRaw().contains(longValue.toUtf8()));  // written whole
    EXPECT_EQ(ini.readString("s", "k"), longValue.left(259));
}

TEST_F(IniFileTest, LineBreaksAndBackslashesInValuesKeepTheStructureAndReadBack) {
    IniFile ini(path());
    const QString tricky = QStringLiteral("Pump\n[evil]\r\n2=9600\\n \\ end");
    ASSERT_TRUE(ini.writeString("s", "1", tricky));
    ASSERT_TRUE(ini.writeString("s", "2", "19200"));
    const QByteArray raw = readRaw();
    EXPECT_EQ(raw.count('\n'), 3) << raw.toStdString();  // header and two key lines
    EXPECT_EQ(ini.readString("s", "1"), tricky);
    EXPECT_EQ(ini.readString("s", "2"), "19200");
    EXPECT_EQ(ini.readString("evil", "2", "none"), "none");
    // A backslash written by hand before any other character stays as it is.
    writeRaw("[s]\npath=C:\\Tools\\x\n");
    EXPECT_EQ(ini.readString("s", "path"), "C:\\Tools\\x");
}

TEST_F(IniFileTest, NamesThatWouldBreakTheFileAreRefused) {
    writeRaw("[a]\nk=v\n");
    IniFile ini(path());
    for (const QString& section : {QString("x]y"), QString("x\ny"), QString(" ")}) {
        EXPECT_FALSE(ini.writeString(section, "k", "v")) << section.toStdString();
    }
    for (const QString& key : {QString("a=b"), QString("a\rb"), QString("[k"), QString(";k")}) {
        EXPECT_FALSE(ini.writeString("a", key, "v")) << key.toStdString();
    }
    EXPECT_EQ(readRaw(), "[a]\nk=v\n");
}

TEST_F(IniFileTest, ReadIntTakesTheLeadingNumber) {
    writeRaw("[s]\na=42\nb=-3xyz\nc=abc\nd=\ne= +7 \nf=99999999999\n");
    IniFile ini(path());
    const struct {
        const char* key;
        int expected;
    } cases[] = {{"a", 42}, {"b", -3},      {"c", 0},         {"d", 5},
                 {"e", 7},  {"missing", 5}, {"f", 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(ini.readInt("s", c.key, 5), c.expected) << c.key;
}

TEST_F(IniFileTest, UnreadableFileIsNotReplaced) {
    writeRaw("[a]\nk=v\n");
    QFile::setPermissions(path(), QFileDevice::WriteOwner);
    QFile probe(path());
    if (probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights to read anything";
    IniFile ini(path());
    EXPECT_FALSE(ini.writeString("b", "k", "v"));
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readRaw(), "[a]\nk=v\n");
}

}  // namespace
}  // namespace pellicor
