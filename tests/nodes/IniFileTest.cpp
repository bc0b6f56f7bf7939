// The private-profile reader and writer: lookup rules, in-place edits, line endings, values that
// would break the file, atomic replacement.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "nodes/IniFile.h"
#include "support/Unprivileged.h"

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
    // Writable by anyone, readable by nobody; its folder open to all.
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                          QFileDevice::ExeOther | QFileDevice::WriteOther | QFileDevice::WriteGroup;
    ASSERT_TRUE(QFile::setPermissions(dir_.path(), everyone));
    QFile::setPermissions(
        path(), QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    IniFile ini(path());
    bool written = true;
    {
        test::Unprivileged unprivileged;
        QFile probe(path());
        if (!unprivileged.ok() || probe.open(QIODevice::ReadOnly))
            GTEST_SKIP() << "running with rights to read anything";
        written = ini.writeString("b", "k", "v");
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(ini.errorString().isEmpty());
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readRaw(), "[a]\nk=v\n");
}

// A file written on Windows through the profile functions is in the ANSI code page; anything
// that is valid UTF-8 is UTF-8. Each file is written back in its own encoding while the new text
// fits, else it becomes UTF-8 whole; a new file is UTF-8.
TEST_F(IniFileTest, AnsiAndUtf8FilesAreReadAndWrittenInTheirOwnEncoding) {
    struct Case {
        const char* name;
        QByteArray before;  // the file as found; empty: no file
        QString value;      // written to [n] 2
        QByteArray after;   // the file's bytes afterwards
    };
    const Case cases[] = {
        {"UTF-8 file",
         "[n]\r\n1=Pumpe S\xC3\xBC"
         "d\r\n",
         "Nord \u20AC",
         "[n]\r\n1=Pumpe S\xC3\xBC"
         "d\r\n2=Nord \xE2\x82\xAC\r\n"},
        {"ANSI file, new text fits",
         "[n]\r\n1=Pumpe S\xFC"
         "d\r\n",
         "Nord \u20AC \u00E9",
         "[n]\r\n1=Pumpe S\xFC"
         "d\r\n2=Nord \x80 \xE9\r\n"},
        {"ANSI file, new text does not fit",
         "[n]\r\n1=Pumpe S\xFC"
         "d\r\n",
         "Nord \u5317",
         "[n]\r\n1=Pumpe S\xC3\xBC"
         "d\r\n2=Nord \xE5\x8C\x97\r\n"},
        {"ANSI bytes the code page leaves undefined", "[n]\n1=a\x81\x8D\x8F\x90\x9D\n", "b",
         "[n]\n1=a\x81\x8D\x8F\x90\x9D\n2=b\n"},
        {"plain ASCII counts as UTF-8", "[n]\n1=Pumpe\n", "S\u00FCd",
         "[n]\n1=Pumpe\n2=S\xC3\xBC"
         "d\n"},
        {"new file", "", "S\u00FCd",
         "[n]\n2=S\xC3\xBC"
         "d\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        if (!c.before.isEmpty())
            writeRaw(c.before);
        IniFile ini(path());
        ASSERT_TRUE(ini.writeString("n", "2", c.value));
        EXPECT_EQ(readRaw(), c.after);
        EXPECT_EQ(ini.readString("n", "2"), c.value);
    }

    // What each kind of file reads as.
    const std::pair<QByteArray, QString> reads[] = {
        {"[n]\n1=Pumpe S\xC3\xBC"
         "d\n",
         QStringLiteral("Pumpe S\u00FCd")},
        {"[n]\n1=Pumpe S\xFC"
         "d\n",
         QStringLiteral("Pumpe S\u00FCd")},
        {"[n]\n1=\x80 \x93x\x94 \x9F\n", QStringLiteral("\u20AC \u201Cx\u201D \u0178")},
        {"[n]\n1=Caf\xC3\n", QStringLiteral("Caf\u00C3")},  // cut off in a sequence: not UTF-8
    };
    for (const auto& [bytes, text] : reads) {
        writeRaw(bytes);
        EXPECT_EQ(IniFile(path()).readString("n", "1"), text) << bytes.toHex().toStdString();
    }
}

// A folder where no temporary file can be made, with the file itself writable: the file is
// written in place. Where it cannot be written at all, the write fails with the system's reason
// and the file stays as it was.
TEST_F(IniFileTest, WrittenInPlaceWhereNoTemporaryFileCanBeMadeAndFailuresSayWhy) {
    const QString folder = dir_.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Manager.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[a]\nk=v\n");
    }
    const auto all = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto search = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const auto write = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    ASSERT_TRUE(QFile::setPermissions(dir_.path(), all | search | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(folder, all | search));  // nothing new can be made in it
    ASSERT_TRUE(QFile::setPermissions(file, all | write));

    bool written = false;
    {
        test::Unprivileged unprivileged;
        if (!unprivileged.ok())
            GTEST_SKIP() << "cannot drop the rights to ignore file permissions";
        written = IniFile(file).writeString("a", "k", "w");
    }
    EXPECT_TRUE(written);

    ASSERT_TRUE(QFile::setPermissions(file, all));  // now the file is read-only as well
    IniFile ini(file);
    {
        test::Unprivileged unprivileged;
        written = ini.writeString("a", "k", "x");
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(ini.errorString().isEmpty());
    QFile::setPermissions(folder, all | search | QFileDevice::WriteOwner);
    QFile::setPermissions(file, all | QFileDevice::WriteOwner);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "[a]\nk=w\n");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Manager.ini"});  // no leftovers
}

}  // namespace
}  // namespace pellicor
