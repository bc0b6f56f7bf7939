// The frame console and the shipped dissector (packaging/pellicor.lua) name every command code
// as the command set's rows do, and no other code, and both hold a frame against its row's
// layout.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

#include "capture/FrameText.h"
#include "capture/Pcapng.h"
#include "link/FrameRecorder.h"
#include "protocol/CommandSet.h"
#include "support/CoreTestApp.h"
#include "support/Tshark.h"

namespace pellicor {
namespace {

using Names = std::map<int, QString>;

Names RowNames() {
    Names names;
    for (const CommandRow& row : CommandRows())
        names[row.code] = QString::fromLatin1(row.name.data(), qsizetype(row.name.size()));
    return names;
}

TEST(CommandNames, TheConsoleNamesEachCodeAsItsRow) {
    const Names rows = RowNames();
    for (int code = 0; code < 256; ++code) {
        const auto row = rows.find(code);
        EXPECT_EQ(CommandName(static_cast<std::uint8_t>(code)).toStdString(),
                  row == rows.end() ? std::string() : row->second.toStdString())
            << code;
    }
}

// The dissector's command table as the file writes it: the entries of `local commands = { ... }`.
TEST(CommandNames, TheDissectorsTableHoldsEachRow) {
    QFile file(PELLICOR_SOURCE_DIR "/packaging/pellicor.lua");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString lua = QString::fromUtf8(file.readAll());
    const QRegularExpression table(QStringLiteral(R"(\nlocal commands = \{\n(.*?)\n\})"),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch block = table.match(lua);
    ASSERT_TRUE(block.hasMatch()) << "no `local commands = {` table in pellicor.lua";
    const QRegularExpression entry(
        QStringLiteral(R"re(^\s*\[0x([0-9A-Fa-f]{2})\] = "([^"]*)",\s*$)re"));
    Names names;
    for (const QString& line : block.captured(1).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = entry.match(line);
        ASSERT_TRUE(m.hasMatch()) << "not an entry: " << line.toStdString();
        EXPECT_TRUE(names.emplace(m.captured(1).toInt(nullptr, 16), m.captured(2)).second)
            << line.toStdString();
    }
    EXPECT_EQ(names, RowNames());
}

// The same table as Wireshark reads it: the value names of the field pellicor.command.
TEST(CommandNames, TsharkNamesEachCodeAsItsRow) {
    const QString tshark = test::TsharkPath();
    if (tshark.isEmpty())
        GTEST_SKIP() << "tshark is not installed (scripts/setup installs it)";
    test::CoreTestApp();
    QProcess process;
    process.start(tshark, {"-G", "values", "-X",
                           "lua_script:" PELLICOR_SOURCE_DIR "/packaging/pellicor.lua"});
    ASSERT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    Names names;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() == 4 && f[0] == QLatin1String("V") &&
            f[1] == QLatin1String("pellicor.command")) {
            EXPECT_TRUE(names.emplace(f[2].toInt(nullptr, 16), f[3]).second) << line.toStdString();
        }
    }
    EXPECT_EQ(names, RowNames());
}

// A frame with no payload, each way, for every code: the console and the dissector both say
// that it is shorter than its row's layout, by the layout's size, and nothing where the row has
// no fields that way (or there is no row).
TEST(CommandNames, TheConsoleAndTheDissectorHoldFramesToTheRowsLayouts) {
    const QString tshark = test::TsharkPath();
    if (tshark.isEmpty())
        GTEST_SKIP() << "tshark is not installed (scripts/setup installs it)";
    test::CoreTestApp();
    QByteArray file = CaptureHeader();
    QStringList expected;
    for (int code = 0; code < 256; ++code) {
        for (const bool request : {true, false}) {
            const CommandRow* row = FindCommand(static_cast<std::uint8_t>(code));
            const std::size_t size =
                row == nullptr ? 0 : (request ? row->request : row->reply).fixedSize();
            FrameRecord record;
            record.timeMs = 1'700'000'000'000;
            record.direction = request ? RecordDirection::ToAdapter : RecordDirection::FromAdapter;
            record.kind = RecordKind::Frame;
            const auto direction = static_cast<std::uint8_t>(request ? 0x00 : 0x10);
            record.bytes = {0x02, direction, static_cast<std::uint8_t>(code), 0x00,
                            static_cast<std::uint8_t>(direction ^ code)};
            AppendPacket(file, record);
            const QString summary = RecordSummary(record);
            const QString note = QStringLiteral(" (payload 0 of %1 bytes)").arg(size);
            EXPECT_EQ(summary.endsWith(note), size > 0) << summary.toStdString();
            expected << (size > 0
                             ? QStringLiteral("Payload of 0 bytes, the layout has %1").arg(size)
                             : QString());
        }
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("layouts.pcapng");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(file), file.size());
    out.close();
    QString error;
    const std::optional<QStringList> lines =
        test::TsharkFields(tshark, path, {"frame.number", "_ws.expert.message"}, &error);
    ASSERT_TRUE(lines.has_value()) << error.toStdString();
    ASSERT_EQ(lines->size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines->at(i).section(QLatin1Char('|'), 1).toStdString(),
                  expected[i].toStdString())
            << "code " << std::hex << i / 2 << (i % 2 == 0 ? " request" : " reply");
    }
}

}  // namespace
}  // namespace pellicor
