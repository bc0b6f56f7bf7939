// The private-profile reader and writer: lookup rules, in-place edits, line endings, the encodings
// that files from Windows come in, names and values that would break the file, atomic replacement.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string_view>
#include <vector>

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

// A profile value is one line, stored raw: a line break cannot be stored in it.
TEST_F(IniFileTest, NamesAndValuesThatWouldBreakTheFileAreRefused) {
    writeRaw("[a]\nk=v\n");
    IniFile ini(path());
    for (const QString& section : {QString("x]y"), QString("x\ny"), QString(" ")}) {
        EXPECT_FALSE(ini.writeString(section, "k", "v")) << section.toStdString();
    }
    for (const QString& key : {QString("a=b"), QString("a\rb"), QString("[k"), QString(";k")}) {
        EXPECT_FALSE(ini.writeString("a", key, "v")) << key.toStdString();
    }
    for (const QString& value :
         {QString("Pump\n[evil]\n2=9600"), QString("a\rb"), QString("\r\n")}) {
        EXPECT_FALSE(ini.writeString("a", "k", value)) << value.toStdString();
        EXPECT_FALSE(ini.writeStrings("a", {{"j", "ok"}, {"k", value}})) << value.toStdString();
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

// UTF-16 text as the bytes of a file: each character as two bytes, low byte first (le) or
// high byte first.
QByteArray Utf16(std::u16string_view text, bool le = true) {
    QByteArray bytes;
    for (const char16_t c : text) {
        const auto low = static_cast<char>(c & 0xFF);
        const auto high = static_cast<char>(c >> 8);
        bytes += le ? low : high;
        bytes += le ? high : low;
    }
    return bytes;
}

// Files as programs on Windows leave them: in the ANSI code page, in UTF-8 (from this program or
// an editor, sometimes with a byte-order mark), both mixed, or in UTF-16. Each is read, a name is
// written, and then the whole file is compared byte by byte: a line that is valid UTF-8 reads as
// UTF-8, any other as Windows-1252; a line written is Windows-1252 when its text fits and reads
// back so, else UTF-8; a UTF-16 file stays UTF-16 behind its byte-order mark; every other line
// keeps its bytes.
TEST_F(IniFileTest, EncodingsAreDecidedLineByLineAndEveryOtherLineKeepsItsBytes) {
    struct Read {
        const char* section;
        const char* key;
        QString text;
    };
    struct Case {
        const char* name;
        QByteArray before;  // the file as found; empty: no file
        std::vector<Read> reads;
        Read write;        // the key written, with its text
        QByteArray after;  // the whole file afterwards
    };
    const QString north = QStringLiteral("Nord \u5317");  // no byte in Windows-1252
    const Case cases[] = {
        {"byte-order mark, UTF-8",
         "\xEF\xBB\xBF[a]\r\n1=Caf\xC3\xA9\r\n",
         {{"a", "1", QStringLiteral("Caf\u00E9")}},
         {"a", "2", north},
         "\xEF\xBB\xBF[a]\r\n1=Caf\xC3\xA9\r\n2=Nord \xE5\x8C\x97\r\n"},
        {"byte-order mark, Windows-1252 lines below",
         "\xEF\xBB\xBF[a]\n1=Pump\n\n[b]\n1=M\xFCller\n",
         {{"a", "1", "Pump"}, {"b", "1", QStringLiteral("M\u00FCller")}},
         {"a", "2", north},
         "\xEF\xBB\xBF[a]\n1=Pump\n2=Nord \xE5\x8C\x97\n\n[b]\n1=M\xFCller\n"},
        {"byte-order mark only",
         "\xEF\xBB\xBF",
         {},
         {"a", "1", "Pump"},
         "\xEF\xBB\xBF[a]\n1=Pump\n"},
        {"UTF-8 and Windows-1252 sections in one file",
         "[a]\n1=Caf\xC3\xA9\n[b]\n1=M\xFCller\n",
         {{"a", "1", QStringLiteral("Caf\u00E9")}, {"b", "1", QStringLiteral("M\u00FCller")}},
         {"b", "2", north},
         "[a]\n1=Caf\xC3\xA9\n[b]\n1=M\xFCller\n2=Nord \xE5\x8C\x97\n"},
        {"a name that fits goes in Windows-1252, also beside UTF-8",
         "[n]\r\n1=Caf\xC3\xA9\r\n",
         {{"n", "1", QStringLiteral("Caf\u00E9")}},
         {"n", "2", QStringLiteral("Nord \u20AC S\u00FCd")},
         "[n]\r\n1=Caf\xC3\xA9\r\n2=Nord \x80 S\xFC"
         "d\r\n"},
        {"a name that does not fit: only its line is UTF-8",
         "[n]\r\n1=Pumpe S\xFC"
         "d\r\n",
         {{"n", "1", QStringLiteral("Pumpe S\u00FCd")}},
         {"n", "2", north},
         "[n]\r\n1=Pumpe S\xFC"
         "d\r\n2=Nord \xE5\x8C\x97\r\n"},
        {"Windows-1252 bytes that would read as UTF-8 go in UTF-8",
         "[n]\n1=x\n",
         {},
         {"n", "1", QStringLiteral("\u00C3\u00A9")},
         "[n]\n1=\xC3\x83\xC2\xA9\n"},
        {"a replaced value takes its key along into UTF-8",
         "[n]\n1=M\xFCller\nGr\xF6\xDF"
         "e=1\n",
         {{"n", "1", QStringLiteral("M\u00FCller")}, {"n", "Gr\u00F6\u00DFe", "1"}},
         {"n", "GR\u00D6\u00DFE", QStringLiteral("\u5317")},
         "[n]\n1=M\xFCller\nGr\xC3\xB6\xC3\x9F"
         "e=\xE5\x8C\x97\n"},
        {"new section and key names follow the same rule",
         "[a]\n1=x\n",
         {},
         {"K\u00FCche", "\u00D6l", north},
         "[a]\n1=x\n\n[K\xFC"
         "che]\n\xC3\x96l=Nord \xE5\x8C\x97\n"},
        {"bytes Windows-1252 leaves undefined",
         "[n]\n1=a\x81\x8D\x8F\x90\x9D\n",
         {{"n", "1", QStringLiteral("a\u0081\u008D\u008F\u0090\u009D")}},
         {"n", "2", "b"},
         "[n]\n1=a\x81\x8D\x8F\x90\x9D\n2=b\n"},
        {"cut off in a UTF-8 sequence: Windows-1252",
         "[n]\n1=Caf\xC3\n",
         {{"n", "1", QStringLiteral("Caf\u00C3")}},
         {"n", "2", "b"},
         "[n]\n1=Caf\xC3\n2=b\n"},
        {"backslashes are raw",
         "[n]\n1=Hall\\north\n",
         {{"n", "1", "Hall\\north"}},
         {"n", "2", "C:\\new"},
         "[n]\n1=Hall\\north\n2=C:\\new\n"},
        // U+0A41 next to U+4E00 holds the bytes of a line feed across two characters.
        {"UTF-16, low byte first",
         "\xFF\xFE" + Utf16(u"[n]\r\n1=S\u00FCd \u0A41\u4E00\r\n"),
         {{"n", "1", QStringLiteral("S\u00FCd \u0A41\u4E00")}},
         {"n", "2", north},
         "\xFF\xFE" + Utf16(u"[n]\r\n1=S\u00FCd \u0A41\u4E00\r\n2=Nord \u5317\r\n")},
        {"UTF-16, high byte first, unterminated",
         "\xFE\xFF" + Utf16(u"[a]\n1=\u20AC\u4E00\u0A41", false),
         {{"a", "1", QStringLiteral("\u20AC\u4E00\u0A41")}},
         {"b", "1", QStringLiteral("S\u00FCd")},
         "\xFE\xFF" + Utf16(u"[a]\n1=\u20AC\u4E00\u0A41\n\n[b]\n1=S\u00FCd\n", false)},
        {"new file: no byte-order mark",
         "",
         {},
         {"n", "2", QStringLiteral("S\u00FCd")},
         "[n]\n2=S\xFC"
         "d\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        if (!c.before.isEmpty())
            writeRaw(c.before);
        IniFile ini(path());
        for (const Read& r : c.reads)
            EXPECT_EQ(ini.readString(r.section, r.key), r.text) << r.section << " " << r.key;
        ASSERT_TRUE(ini.writeString(c.write.section, c.write.key, c.write.text));
        EXPECT_EQ(readRaw(), c.after) << readRaw().toHex(' ').toStdString();
        EXPECT_EQ(ini.readString(c.write.section, c.write.key), c.write.text);
        for (const Read& r : c.reads) {
            if (QString(r.key).compare(c.write.key, Qt::CaseInsensitive) != 0) {
                EXPECT_EQ(ini.readString(r.section, r.key), r.text) << r.section << " " << r.key;
            }
        }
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
