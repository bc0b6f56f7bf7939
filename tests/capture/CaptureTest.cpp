// What the frame console shows of a record, typed frames, the console's table (filters, search,
// pause, the most recent 100,000 records), the capture's pcapng layout and its spool (cap,
// dropped records, a temporary folder that cannot be used).

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <string>
#include <vector>

#include "capture/CaptureSpool.h"
#include "capture/FrameConsoleModel.h"
#include "capture/FrameText.h"
#include "capture/Pcapng.h"
#include "capture/TypedFrame.h"
#include "link/Clock.h"
#include "link/FrameReceiver.h"
#include "link/FrameRecorder.h"
#include "support/CoreTestApp.h"

namespace pellicor {
namespace {

using B = std::vector<std::uint8_t>;
constexpr auto kTo = RecordDirection::ToAdapter;
constexpr auto kFrom = RecordDirection::FromAdapter;

// The kind decides whether the check byte is judged at all: a record that is not a Frame keeps
// badCheck false, whatever its bytes. A test that needs a real time passes ms or sets timeMs
// afterwards; otherwise it stays 0.
FrameRecord Rec(RecordDirection dir, B bytes, RecordKind kind = RecordKind::Frame,
                std::int64_t ms = 0) {
    // The initializers follow the member order of FrameRecord: time, direction, kind, badCheck,
    // bytes. The parameter has been moved from after this, so the check below has to read r.bytes.
    FrameRecord r{ms, dir, kind, false, std::move(bytes)};
    r.badCheck = kind == RecordKind::Frame && !CheckByteRight(r.bytes);
    return r;
}

// One record and the three texts expected for it. An empty command or node means the record shows
// none, which also compares equal to the null QString the test makes for that case.
struct TextCase {
    FrameRecord record;
    QString command;
    QString node;
    QString summary;
};

// The check byte is the XOR of what follows the leading 02: 10 ^ 4D ^ 04 ^ 79 ^ 6F ^ 01 ^ FF = B1
// in the first case. The length byte counts the payload alone. A short address is shown in line
// order (79 6F is 796f), an IEEE address reversed (04 03 02 01 00 4B 12 00 is 00124b0001020304).
TEST(FrameText, CommandNodeAndSummaryOfRecords) {
    const std::vector<TextCase> cases = {
        {Rec(kFrom, {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF, 0xB1}), "CMD_ADC", "796f",
         "ADC reply 796f value 01ff"},
        {Rec(kFrom, {0x02, 0x10, 0x11, 0x0F, 0x12, 0x34, 0x04, 0x03, 0x02, 0x01,
                     0x00, 0x4B, 0x12, 0x00, 0x02, 0x3C, 0x4D, 0x5E, 0x6F, 0x37}),
         "CMD_NODE_INFO", "1234", "node info 1234: IEEE 00124b0001020304, 2 children"},
        {Rec(kTo, {0x02, 0x00, 0x4D, 0x02, 0x79, 0x6F, 0x59}), "CMD_ADC", "796f",
         "ADC request 796f"},
        {Rec(kTo, {0x02, 0x00, 0x13, 0x00, 0x13}), "CMD_ADDRESS_LIST", "", "address list request"},
        {Rec(kFrom, {0x02, 0x10, 0x13, 0x05, 0x02, 0x1A, 0x2B, 0x79, 0x6F, 0x23}),
         "CMD_ADDRESS_LIST", "", "address list: 2 nodes 1a2b 796f"},
        {Rec(kFrom, {0x02, 0x10, 0x15, 0x03, 0x12, 0x34, 0x01, 0x21}), "CMD_NODE_TYPE", "1234",
         "node type 1234: router"},
        {Rec(kTo, {0x02, 0x00, 0x4A, 0x05, 0x00, 0x00, 0x01, 0x00, 0x01, 0x4F}), "CMD_SET_SERIAL",
         "0000", "set serial 0000: baud code 1, flow control 0, data mode 1"},
        {Rec(kFrom, {0x02, 0x10, 0x4A, 0x02, 0x4F, 0x4B, 0x5C}), "CMD_SET_SERIAL", "",
         "set serial reply \"OK\""},
        {Rec(kFrom, {0x02, 0x10, 0xF9, 0x0B, 0x79, 0x6F, 0x04, 0x03, 0x02, 0x01, 0x00, 0x4B, 0x12,
                     0x00, 0x02, 0xAB}),
         "CMD_NODE_ANNOUNCE", "796f", "node announce 796f: IEEE 00124b0001020304, end device"},
        {Rec(kFrom, {0x02, 0x10, 0x43, 0x06, 0x79, 0x6F, 0x03, 0x0A, 0x0B, 0x0C, 0x4D}),
         "CMD_NODE_DATA", "796f", "node data 796f: 3 bytes 0a 0b 0c"},
        // A short reply says so; a wrong check byte says what it should be.
        {Rec(kFrom, {0x02, 0x10, 0x4D, 0x02, 0x79, 0x6F, 0x00}), "CMD_ADC", "796f",
         "ADC reply 796f value 0000 (payload 2 of 4 bytes); bad check byte 00, should be 49"},
        {Rec(kFrom, {0x02, 0x10, 0x99, 0x00, 0x89}), "", "", "command 99, 0 payload bytes"},
        // A length byte that disagrees with the frame's size: its last byte is still the check
        // byte, judged wrong even where it is the XOR.
        {Rec(kFrom, {0x02, 0x10, 0x4D, 0x02, 0x79, 0x6F, 0x01, 0xFF, 0xB7}), "CMD_ADC", "796f",
         "ADC reply 796f value 0000 (payload 2 of 4 bytes); length byte 2, 4 payload bytes; check "
         "byte b7 judged wrong"},
        {Rec(kFrom, {0x02, 0x10, 0x4D, 0x02, 0x79, 0x6F, 0x01, 0xFF, 0x00}), "CMD_ADC", "796f",
         "ADC reply 796f value 0000 (payload 2 of 4 bytes); length byte 2, 4 payload bytes; bad "
         "check byte 00, should be b7"},
        {Rec(kFrom, {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x4F}), "CMD_ADC", "796f",
         "ADC reply 796f value 0000; length byte 4, 2 payload bytes; check byte 4f judged wrong"},
        {Rec(kFrom, {0xAA, 0x02, 0x05}, RecordKind::NotAFrame), "", "", "not a frame: 3 bytes"},
        {Rec(kTo, {0x48, 0x69}, RecordKind::RawData), "", "", "raw data: 2 bytes"},
        {Rec(kTo, {0x02, 0x00, 0x4D}, RecordKind::CutShort), "CMD_ADC", "",
         "cut short: 3 bytes, command 4d CMD_ADC"},
    };
    for (const TextCase& c : cases) {
        // The trace prints the record's bytes with a failure; without it the message would not
        // tell which case of the table failed.
        SCOPED_TRACE(HexText(c.record.bytes).toStdString());
        // RecordCommand is asked only where HasCommand says there is one. A command without a
        // known name, such as 99, also gives an empty text here, so the summary is what tells the
        // two apart.
        EXPECT_EQ(HasCommand(c.record) ? CommandName(RecordCommand(c.record)) : QString(),
                  c.command);
        // The node is optional: a list of addresses names no single node, and the serial reply's
        // payload 4F 4B is the text OK, not an address.
        const auto node = RecordNode(c.record);
        EXPECT_EQ(node ? QString::fromStdString(ShortAddressText(*node)) : QString(), c.node);
        EXPECT_EQ(RecordSummary(c.record), c.summary);
    }
    EXPECT_EQ(HexText(B{0x02, 0x00, 0x13, 0x00, 0x13}), "02 00 13 00 13");
}

// The typed text holds only the command and its payload; the parser adds 02 00, the length and the
// check byte. For 4D 79 6F the length is 2 and the check byte 00 ^ 4D ^ 02 ^ 79 ^ 6F = 59. Spaces
// around and between bytes and the case of the digits make no difference.
TEST(TypedFrame, MakesTheWholeRequestOrSaysWhyNot) {
    const B adc = {0x02, 0x00, 0x4D, 0x02, 0x79, 0x6F, 0x59};
    EXPECT_EQ(ParseTypedFrame(u"4D 79 6F").frame, adc);
    EXPECT_EQ(ParseTypedFrame(u"  4d796f\t").frame, adc);
    EXPECT_EQ(ParseTypedFrame(u"13").frame, (B{0x02, 0x00, 0x13, 0x00, 0x13}));

    // Each pair is a typed text and the exact message for it. The message quotes the group that is
    // wrong, not the whole text, and the last pair has one payload byte more than a one-byte
    // length can state.
    const std::vector<std::pair<QString, QString>> refused = {
        {"", "Type a command code and its payload in hex, for example 4D 79 6F."},
        {"4D 7G 6F",
         "Refused: \"7G\" is not hex. Type a command code and its payload as hex bytes, for "
         "example 4D 79 6F."},
        {"0x4D",
         "Refused: \"0x4D\" is not hex. Type a command code and its payload as hex bytes, "
         "for example 4D 79 6F."},
        {"4D 796", "Refused: \"796\" is not whole bytes: each byte takes two hex digits."},
        {"46" + QString(" 00").repeated(256),
         "Refused: 256 payload bytes; a frame holds at most 255."},
    };
    for (const auto& [text, error] : refused) {
        const TypedFrame typed = ParseTypedFrame(text);
        // A refused text must leave the frame empty, so that no half-made request can be sent by a
        // caller that looks at the frame alone.
        EXPECT_TRUE(typed.frame.empty()) << text.toStdString();
        EXPECT_EQ(typed.error, error);
    }
    // The largest payload that fits: 02, 00, command and length are 4 bytes, then 255 payload
    // bytes and the check byte, 260 in all.
    EXPECT_EQ(ParseTypedFrame(QString("46") + QString(" 00").repeated(255)).frame.size(), 260u);
}

// ---- The console's table -------------------------------------------------------------------

struct ModelFixture : testing::Test {
    void SetUp() override { test::CoreTestApp(); }
    // The clock stands before the model because members are built in this order and the model's
    // initializer takes the clock; it is also destroyed after the model.
    VirtualClock clock;
    FrameConsoleModel model{clock};

    // Reads the display text of one column over the rows now in the table, top to bottom, so a
    // test sees both which records pass the filter and their order.
    QStringList Column(int column) const {
        QStringList cells;
        for (int r = 0; r < model.rowCount(); ++r)
            cells << model.index(r, column).data().toString();
        return cells;
    }
};

TEST_F(ModelFixture, ShowsRecordsTogetherAfterTwentyFiveMilliseconds) {
    // The first frame has the right check byte and the second a wrong one, so the same two rows
    // serve for the attention mark below.
    model.append(
        Rec(kTo, {0x02, 0x00, 0x4D, 0x02, 0x79, 0x6F, 0x59}, RecordKind::Frame, 61'200'005));
    model.append(Rec(kFrom, {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF, 0x00}));
    // At 24 ms the table must still be empty; the one millisecond after it completes the 25 and
    // brings both records in a single step.
    clock.advance(24);
    EXPECT_EQ(model.rowCount(), 0);
    clock.advance(1);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, FrameConsoleModel::kDirection).data().toString(), "to the adapter");
    EXPECT_EQ(model.index(1, FrameConsoleModel::kDirection).data().toString(), "from the adapter");
    EXPECT_EQ(model.index(0, FrameConsoleModel::kCommand).data().toString(), "0x4D CMD_ADC");
    EXPECT_EQ(model.index(0, FrameConsoleModel::kNode).data().toString(), "796f");
    // The length column counts payload bytes: 2 for this frame of 7 bytes.
    EXPECT_EQ(model.index(0, FrameConsoleModel::kLength).data().toInt(), 2);
    EXPECT_EQ(model.index(0, FrameConsoleModel::kBytes).data().toString(), "02 00 4D 02 79 6F 59");
    EXPECT_FALSE(model.index(0, 0).data(FrameConsoleModel::AttentionRole).toBool());
    EXPECT_TRUE(model.index(1, 0).data(FrameConsoleModel::AttentionRole).toBool());
    EXPECT_TRUE(model.index(1, FrameConsoleModel::kSummary)
                    .data()
                    .toString()
                    .endsWith("bad check byte 00, should be b1"));
}

TEST_F(ModelFixture, FiltersSearchAndCopy) {
    model.append(Rec(kTo, {0x02, 0x00, 0x4D, 0x02, 0x79, 0x6F, 0x59}));
    model.append(Rec(kFrom, {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF, 0xB1}));
    model.append(Rec(kFrom, {0xAA, 0xBB}, RecordKind::NotAFrame));
    model.append(Rec(kFrom, {0x02, 0x10, 0x15, 0x03, 0x12, 0x34, 0x01, 0x21}));
    // commit() puts waiting records into the table at once, so this test need not move the clock.
    model.commit();
    ASSERT_EQ(model.rowCount(), 4);

    // Fields left out of the filter do not restrict it. Each setFilter replaces the one before:
    // the command filter that follows shows the request to the adapter again, which this one
    // hides.
    model.setFilter({.direction = kFrom});
    EXPECT_EQ(model.rowCount(), 3);
    model.setFilter({.command = CMD_ADC});
    EXPECT_EQ(Column(FrameConsoleModel::kSummary),
              (QStringList{"ADC request 796f", "ADC reply 796f value 01ff"}));
    // With two fields set a record has to match both. This filter stays in force for the records
    // appended next.
    model.setFilter({.direction = kFrom, .node = ShortAddress{0x12, 0x34}});
    EXPECT_EQ(Column(FrameConsoleModel::kSummary), QStringList{"node type 1234: router"});
    // A record that comes later joins the rows only if it passes the filter.
    model.append(Rec(kTo, {0x02, 0x00, 0x15, 0x02, 0x12, 0x34, 0x31}));
    // Of the two late records the request fails on its direction and this reply passes, so the
    // filtered table grows from one row to two.
    model.append(Rec(kFrom, {0x02, 0x10, 0x15, 0x03, 0x12, 0x34, 0x02, 0x22}));
    model.commit();
    EXPECT_EQ(model.rowCount(), 2);
    model.setFilter({});
    // Without a filter the hidden request is there too, in its place by arrival: 4 + 2 rows. The
    // row numbers below count in this table, where 3 is the router's reply and 4 the request that
    // was filtered out.
    ASSERT_EQ(model.rowCount(), 6);

    // The search begins at the row next to the one given, so -1 starts it at row 0. Case is
    // ignored, and hex matches with or without spaces.
    EXPECT_EQ(model.find("01 ff", -1), 1);         // hex bytes
    EXPECT_EQ(model.find("01FF", 1), 1);           // around the end back to it
    EXPECT_EQ(model.find("not a FRAME", 0), 2);    // text of the summary
    EXPECT_EQ(model.find("router", 5, false), 3);  // backwards
    EXPECT_EQ(model.find("CMD_NODE_TYPE", 3), 4);  // the command's name
    EXPECT_EQ(model.find("zz top", 0), -1);
    // The rows are passed as 2, 0 but come out in table order, one line each, with no line break
    // after the last.
    EXPECT_EQ(model.hexOfRows({2, 0}), "02 00 4D 02 79 6F 59\nAA BB");
}

TEST_F(ModelFixture, PauseKeepsTheTableAndShowsWhatCameMeanwhileAfter) {
    model.append(Rec(kTo, {0x02, 0x00, 0x13, 0x00, 0x13}));
    model.commit();
    model.setPaused(true);
    model.append(Rec(kFrom, {0x02, 0x10, 0x13, 0x00, 0x03}));
    // Neither the passing of the 25 ms nor an explicit commit() may add a row during a pause; the
    // record is only counted as waiting.
    clock.advance(100);
    model.commit();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.waiting(), 1u);
    // Ending the pause shows the waiting record by itself, with no further commit or clock step.
    model.setPaused(false);
    EXPECT_EQ(model.rowCount(), 2);
}

TEST_F(ModelFixture, HoldsTheMostRecentHundredThousandRecords) {
    // Five records more than the limit, so n = 0 to 4 must go. The payload carries the low 16 bits
    // of n, which is how the rows at both ends are recognised.
    for (int n = 0; n < 100'005; ++n) {
        model.append(
            Rec(kFrom, {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, static_cast<std::uint8_t>(n >> 8),
                        static_cast<std::uint8_t>(n), 0x00}));
        // The commit puts 50,001 records into the table and leaves 50,004 to come in one later
        // batch, so the limit has to remove rows already shown.
        if (n == 50'000)
            model.commit();
    }
    model.commit();
    ASSERT_EQ(model.rowCount(), 100'000);
    EXPECT_EQ(model.kept(), 100'000u);
    // Row 0 is n = 5. The last row is n = 100,004, whose low 16 bits are 100,004 - 65,536 = 34,468
    // = 0x86A4.
    EXPECT_EQ(model.index(0, FrameConsoleModel::kBytes).data().toString(),
              "02 10 4D 04 79 6F 00 05 00");
    EXPECT_EQ(model.index(99'999, FrameConsoleModel::kBytes).data().toString(),
              "02 10 4D 04 79 6F 86 A4 00");
    // A filter over what is kept.
    model.setFilter({.node = ShortAddress{0x79, 0x6F}});
    EXPECT_EQ(model.rowCount(), 100'000);
}

// ---- pcapng and the spool ------------------------------------------------------------------

std::vector<FrameRecord> ReadAll(const QByteArray& bytes, CaptureInfo* info = nullptr,
                                 QString* error = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    std::vector<FrameRecord> records;
    // Records handed over before an error are still returned, and the error text is lost unless
    // the caller passes a place for it. An empty text means the whole input was read.
    const QString e = ReadCapture(
        buffer, [&](FrameRecord&& r) { records.push_back(r); }, info);
    if (error != nullptr)
        *error = e;
    return records;
}

TEST(Pcapng, APacketIsTheRecordBehindOurPseudoHeader) {
    // The right check byte would be 10 ^ 13 ^ 00 = 03, so Rec marks this frame bad and the
    // pseudo-header has to carry that.
    FrameRecord bad = Rec(kFrom, {0x02, 0x10, 0x13, 0x00, 0x00});
    bad.timeMs = 1'700'000'000'123;
    QByteArray packet;
    AppendPacket(packet, bad);
    // The 56 bytes are 28 of fixed fields, 12 of data (4 + 5 and 3 of padding), 12 of options and
    // 4 for the length repeated at the end. The captured length stays 9, because padding is not
    // counted in it.
    const QByteArray expected = QByteArray::fromHex(
        "06000000"  // Enhanced Packet Block
        "38000000"  // 56 bytes
        "00000000"  // interface 0
        "240a0600"
        "78202018"  // 1,700,000,000,123,000 microseconds: high, low
        "09000000"
        "09000000"  // captured and original length: 4 + 5
        "01000300"  // pseudo-header: version 1, frame, from the adapter + bad check
        "0210130000"
        "000000"  // the record, padded to 4
        "02000400"
        "01000000"  // epb_flags: inbound
        "00000000"  // end of options
        "38000000");
    EXPECT_EQ(packet.toHex(), expected.toHex());

    const FrameRecord request = Rec(kTo, {0x02, 0x00, 0x13, 0x00, 0x13}, RecordKind::Frame, 7);
    // The header is followed by two packets of opposite direction. AppendPacket adds to an array
    // it is given, hence the lambda that makes the second packet as a value.
    const QByteArray file = CaptureHeader(QStringLiteral("a comment")) + packet + [&] {
        QByteArray p;
        AppendPacket(p, request);
        return p;
    }();
    // The section header's block type reads the same in either byte order.
    EXPECT_EQ(file.left(4).toHex(), "0a0d0d0a");
    // The interface description follows the section header: link type 147, DLT_USER0.
    const auto idb = qFromLittleEndian<std::uint32_t>(file.constData() + 4);
    // The length field at offset 4 of the section header gives the start of the next block. That
    // block's type must be 1, and its link type sits behind its own type and length, at offset 8.
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(file.constData() + idb), 1u);
    EXPECT_EQ(qFromLittleEndian<std::uint16_t>(file.constData() + idb + 8), 147);
    CaptureInfo info;
    const auto records = ReadAll(file, &info);
    EXPECT_EQ(records, (std::vector<FrameRecord>{bad, request}));
    EXPECT_EQ(info.comments, QStringList{"a comment"});

    QString error;
    ReadAll(QByteArray("not a capture at all"), nullptr, &error);
    EXPECT_EQ(error, "the file is not a pcapng capture");
    // Three bytes less cuts into the last block's closing length, so a capture broken off at its
    // very end is reported too.
    ReadAll(file.left(file.size() - 3), nullptr, &error);
    EXPECT_EQ(error, "the file ends inside a block");
}

// Points TMPDIR at a folder of the test's own, where it can see what the spool leaves behind.
struct SpoolFixture : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
    }
    // The variable belongs to the whole process, so it is put back before the folder it names is
    // deleted with tmp.
    void TearDown() override { qputenv("TMPDIR", savedTmp); }

    // The time is n as well, because the payload repeats after 65,536 numbers. The fixed check
    // byte 00 is right only where the two number bytes XOR to 4F, as for n = 79, so comparing
    // records also compares the badCheck flag.
    static FrameRecord Numbered(int n) {
        return Rec(kFrom,
                   {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, static_cast<std::uint8_t>(n >> 8),
                    static_cast<std::uint8_t>(n), 0x00},
                   RecordKind::Frame, n);
    }
    // Takes the full way through a file on disk. EXPECT is used because gtest's ASSERT macros
    // cannot leave a function that returns a value.
    std::vector<FrameRecord> Saved(CaptureSpool& spool, CaptureInfo* info) {
        const QString path = tmp.filePath("saved.pcapng");
        EXPECT_EQ(spool.saveTo(path, spool.snapshot()), QString());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return ReadAll(file.readAll(), info);
    }

    QTemporaryDir tmp;
    QByteArray savedTmp;
};

TEST_F(SpoolFixture, KeepsEveryRecordInFilesWithoutNames) {
    CaptureSpool spool;
    for (int n = 0; n < 3000; ++n)
        spool.append(Numbered(n));
    EXPECT_TRUE(spool.error().isEmpty());
    // This has to come before Saved(), which writes its own file into the same folder.
    EXPECT_TRUE(QDir(tmp.path()).isEmpty());  // nothing is left in the folder
    CaptureInfo info;
    const auto records = Saved(spool, &info);
    ASSERT_EQ(records.size(), 3000u);
    EXPECT_EQ(records.front(), Numbered(0));
    EXPECT_EQ(records.back(), Numbered(2999));
    EXPECT_TRUE(info.comments.isEmpty());
}

// Past the cap (two segments) the capture holds the most recent records and says how many were
// dropped.
TEST_F(SpoolFixture, PastTheCapTheMostRecentRecordsAndACommentOfTheDropped) {
    CaptureSpool spool;
    // A packet here is 28 bytes of fixed fields, 16 of data (4 + 9 and 3 of padding), 12 of
    // options and 4 of closing length: 60. The size is set before the first append so that each
    // segment is cut at it.
    spool.setSegmentBytes(1000 * 60);  // 1,000 of these packets of 60 bytes a segment
    for (int n = 0; n < 3500; ++n)
        spool.append(Numbered(n));
    // The third segment dropped the first, the fourth the second.
    EXPECT_EQ(spool.dropped(), 2000);
    CaptureInfo info;
    const auto records = Saved(spool, &info);
    // What is left is one full segment, records 2000 to 2999, and the 500 records of the one begun
    // last. The comment's 120000 bytes are the two segments of 60,000.
    ASSERT_EQ(records.size(), 1500u);
    EXPECT_EQ(records.front(), Numbered(2000));
    EXPECT_EQ(records.back(), Numbered(3499));
    EXPECT_EQ(info.comments,
              QStringList{"2,000 earlier records were dropped: the capture keeps the most recent "
                          "120000 bytes."});
}

TEST_F(SpoolFixture, WithoutATemporaryFolderTheMostRecentRecordsAreKeptInMemory) {
    // The variable now names a folder that does not exist, while tmp itself does, so the save
    // further down still has somewhere to write.
    qputenv("TMPDIR", tmp.filePath("gone").toLocal8Bit());
    CaptureSpool spool;
    for (int n = 0; n < 100'010; ++n)
        spool.append(Numbered(n));
    EXPECT_EQ(spool.error(),
              QString("the temporary folder \"%1\" does not exist").arg(tmp.filePath("gone")));
    CaptureInfo info;
    const auto records = Saved(spool, &info);
    // Of 100,010 records the first 10 are gone, so the oldest one kept is number 10.
    ASSERT_EQ(records.size(), 100'000u);
    EXPECT_EQ(records.front(), Numbered(10));
    EXPECT_EQ(info.comments,
              QStringList{QString("10 records were dropped: the spool could not be written (the "
                                  "temporary folder \"%1\" does not exist), so only the most "
                                  "recent 100,000 records were kept.")
                              .arg(tmp.filePath("gone"))});

    // The folder is back: a new capture uses it.
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("gone")));
    // clear() ends the state of failure: the next append finds the folder, the error text is empty
    // again, and the old records are not in the second save.
    spool.clear();
    spool.append(Numbered(1));
    EXPECT_TRUE(spool.error().isEmpty());
    EXPECT_EQ(Saved(spool, &info), std::vector<FrameRecord>{Numbered(1)});
}

// A device that streams 17 MB on the port without a 20 ms pause (a line held in break): the run
// is saved as records of at most 64 KiB, and Open Capture's reader gives them all back (a single
// 17 MB packet it refused, as larger than a capture of this program holds).
TEST_F(SpoolFixture, ASeventeenMegabyteRunIsSavedAsRecordsThatReadBack) {
    VirtualClock clock;
    clock.setWallMs(1'700'000'000'000);
    FrameRecorder recorder(clock);
    CaptureSpool spool;
    recorder.setSink([&](const FrameRecord& r) { spool.append(r); });
    constexpr std::size_t kRun = 17'000'000;
    // The bytes run through the alphabet, so the right letter at any offset can be worked out
    // again after reading back. Skipped marks each as taken into no frame.
    for (std::size_t i = 0; i < kRun; ++i) {
        recorder.received(static_cast<std::uint8_t>('a' + i % 26), FrameReceiver::Took::Skipped);
        if (i % 1000 == 999)
            clock.advance(1);  // 1,000 bytes a millisecond
    }
    // The last 26,176 bytes neither fill a record nor are followed by a pause, so the restart is
    // what closes the run and hands them to the sink before the save.
    recorder.receiverRestarted();
    EXPECT_TRUE(spool.error().isEmpty());

    CaptureInfo info;
    const auto records = Saved(spool, &info);
    ASSERT_EQ(records.size(), 260u);  // 259 x 65,536 bytes and 26,176
    std::size_t at = 0;
    for (const FrameRecord& r : records) {
        EXPECT_EQ(r.kind, RecordKind::NotAFrame);
        EXPECT_EQ(r.direction, kFrom);
        // The last record is told by its address, which works because r is a reference into
        // records.
        EXPECT_EQ(r.bytes.size(), &r == &records.back() ? 26'176u : 65'536u);
        // Each record's time is its first byte's.
        EXPECT_EQ(r.timeMs, 1'700'000'000'000 + static_cast<std::int64_t>(at / 1000));
        // Samples every 4,099th byte, as 17 million comparisons would be slow. Letters are worked
        // out from the offset in the whole run: the second record begins with 65,536 % 26 = 16, a
        // q. ASSERT stops at the first mismatch.
        for (std::size_t k = 0; k < r.bytes.size(); k += 4099)
            ASSERT_EQ(r.bytes[k], 'a' + (at + k) % 26);
        at += r.bytes.size();
    }
    // The sizes must add up to the whole run, so no byte is lost or doubled where one record ends
    // and the next begins.
    EXPECT_EQ(at, kRun);
}

// A save writes what was there when its snapshot was taken.
TEST_F(SpoolFixture, ASnapshotFixesWhatTheSaveWrites) {
    CaptureSpool spool;
    spool.append(Numbered(1));
    // Taken between the two appends: record 2 is in the spool by the time of the save but must not
    // be in the file.
    const CaptureSpool::Snapshot snapshot = spool.snapshot();
    spool.append(Numbered(2));
    const QString path = tmp.filePath("early.pcapng");
    ASSERT_EQ(spool.saveTo(path, snapshot), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadAll(file.readAll()), std::vector<FrameRecord>{Numbered(1)});
    // saveTo returns its error as text, empty on success. A target in a folder that does not exist
    // has to give one.
    EXPECT_FALSE(spool.saveTo(tmp.filePath("no/such/folder/x.pcapng"), snapshot).isEmpty());
}

}  // namespace
}  // namespace pellicor
