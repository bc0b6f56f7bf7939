// The shipped dissector, packaging/pellicor.lua, read by tshark on records that Pellicor's own
// rules judge in a way worth checking: frames whose length byte disagrees with their size (the
// check byte is their last byte, and Pellicor finds it wrong), a set-serial reply with a zero
// byte, record kinds it does not know.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "capture/Pcapng.h"
#include "link/FrameRecorder.h"
#include "support/CoreTestApp.h"
#include "support/Tshark.h"

namespace pellicor {
namespace {

using B = std::vector<std::uint8_t>;

struct DissectorCase {
    const char* name;
    RecordKind kind;
    B bytes;
    // "Info column|check byte status|trailing bytes|expert messages", as tshark shows them.
    QString expected;
};

TEST(Dissector, ShowsRecordsAsPellicorJudgesThem) {
    const QString tshark = test::TsharkPath();
    if (tshark.isEmpty())
        GTEST_SKIP() << "tshark is not installed (scripts/setup installs it)";
    test::CoreTestApp();
    const std::vector<DissectorCase> cases = {
        {"a right frame",
         RecordKind::Frame,
         {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF, 0xB1},
         "from the adapter ADC reply 796f value 01ff|right||"},
        // Length byte 2 and four payload bytes: the last byte is the XOR of all before it, but
        // the length byte disagrees, so the check byte is wrong.
        {"trailing bytes, check byte the XOR",
         RecordKind::Frame,
         {0x02, 0x10, 0x4D, 0x02, 0x79, 0x6F, 0x01, 0xFF, 0xB7},
         "from the adapter ADC reply [length byte 2, 4 payload bytes] [check byte b7 judged "
         "wrong]|wrong|01ff|Length byte 2, the frame holds 4 payload bytes,Payload of 2 bytes, "
         "the layout has 4,Check byte b7 judged wrong: the length byte does not match the frame"},
        {"trailing bytes, check byte wrong",
         RecordKind::Frame,
         {0x02, 0x10, 0x4D, 0x02, 0x79, 0x6F, 0x01, 0xFF, 0x00},
         "from the adapter ADC reply [length byte 2, 4 payload bytes] [bad check byte 00, should "
         "be b7]|wrong|01ff|Length byte 2, the frame holds 4 payload bytes,Payload of 2 bytes, "
         "the layout has 4,Wrong check byte 00, should be b7"},
        // Length byte 4 and two payload bytes before the last byte.
        {"length byte beyond the frame",
         RecordKind::Frame,
         {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x4F},
         "from the adapter ADC reply [length byte 4, 2 payload bytes] [check byte 4f judged "
         "wrong]|wrong||Length byte 4, the frame holds 2 payload bytes,Payload of 2 bytes, the "
         "layout has 4,Check byte 4f judged wrong: the length byte does not match the frame"},
        {"a zero byte in a set-serial reply",
         RecordKind::Frame,
         {0x02, 0x10, 0x4A, 0x02, 0x4F, 0x00, 0x17},
         "from the adapter set serial reply \"O<00>\"|right||"},
        {"a record kind not known",
         static_cast<RecordKind>(4),
         {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF, 0xB1},
         "from the adapter record kind 4 (not known): 9 bytes|||Record kind 4 (not known)"},
        {"a frame cut short",
         RecordKind::CutShort,
         {0x02, 0x00, 0x4D},
         "to the adapter cut short: 3 bytes|||Frame cut short after 3 bytes"},
    };

    QByteArray file = CaptureHeader();
    for (const DissectorCase& c : cases) {
        FrameRecord record;
        record.timeMs = 1'700'000'000'000;
        record.direction =
            c.bytes[1] == 0x10 ? RecordDirection::FromAdapter : RecordDirection::ToAdapter;
        record.kind = c.kind;
        record.badCheck = c.kind == RecordKind::Frame && !CheckByteRight(c.bytes);
        record.bytes = c.bytes;
        AppendPacket(file, record);
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("dissector.pcapng");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(file), file.size());
    out.close();

    QString error;
    const std::optional<QStringList> lines = test::TsharkFields(
        tshark, path,
        {"_ws.col.Info", "pellicor.check.status", "pellicor.trailing", "_ws.expert.message"},
        &error);
    ASSERT_TRUE(lines.has_value()) << error.toStdString();
    ASSERT_EQ(lines->size(), static_cast<qsizetype>(cases.size()))
        << lines->join('\n').toStdString();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(lines->at(static_cast<qsizetype>(i)).toStdString(),
                  cases[i].expected.toStdString())
            << cases[i].name;
        // The dissector's verdict is Pellicor's.
        if (cases[i].kind == RecordKind::Frame) {
            EXPECT_EQ(lines->at(static_cast<qsizetype>(i)).section('|', 1, 1).toStdString(),
                      CheckByteRight(cases[i].bytes) ? "right" : "wrong")
                << cases[i].name;
        }
    }
}

}  // namespace
}  // namespace pellicor
