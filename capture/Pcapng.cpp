/*
 * Writes frame records as a pcapng capture and reads them back. CaptureHeader() gives the section
 * header and one interface description, which must come before the packets of AppendPacket(), as
 * these name interface 0. A packet carries a small pseudo header (version, kind, flags) in front
 * of the record's bytes, which is how kind and bad check survive a save. Writing is little-endian;
 * ReadCapture() takes either order, walks the file block by block with the byte order and
 * interfaces of the current section, hands records to the sink as it goes and counts packets that
 * are not in this form as skipped.
 */
#include "capture/Pcapng.h"

#include <QIODevice>
#include <QtEndian>
#include <vector>

namespace pellicor {

namespace {

// Reads the same in either byte order, so a section header is recognised before the section's
// order is known.
constexpr std::uint32_t kSectionHeaderBlock = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceBlock = 0x00000001;
constexpr std::uint32_t kEnhancedPacketBlock = 0x00000006;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;

// Option codes are counted separately for each type of block, which is why 2 appears twice here.
constexpr std::uint16_t kOptEnd = 0;
constexpr std::uint16_t kOptComment = 1;
constexpr std::uint16_t kShbUserAppl = 4;
constexpr std::uint16_t kIfName = 2;
constexpr std::uint16_t kIfDescription = 3;
constexpr std::uint16_t kIfTsresol = 9;
constexpr std::uint16_t kEpbFlags = 2;

constexpr std::uint32_t kFlagInbound = 1;
constexpr std::uint32_t kFlagOutbound = 2;

constexpr std::uint8_t kPseudoFromAdapter = 0x01;
constexpr std::uint8_t kPseudoBadCheck = 0x02;

// A block larger than this is not one of a capture of this program (a frame is 260 bytes, the
// longest record 64 KiB).
constexpr std::uint32_t kMaxBlockBytes = 16 * 1024 * 1024;
// Keeps the announced snap length large enough for the longest record, so AppendPacket() can give
// captured and original length as the same number.
static_assert(kSnapLength == kPseudoHeaderBytes + FrameRecorder::kMaxRecordBytes);

void Put16(QByteArray& out, std::uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void Put32(QByteArray& out, std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Pads by the size of the whole buffer, so what is built in it must start on a multiple of 4, as
// the option and block bodies here do.
void Pad4(QByteArray& out) {
    while (out.size() % 4 != 0)
        out.append('\0');
}

void PutOption(QByteArray& out, std::uint16_t code, const QByteArray& value) {
    Put16(out, code);
    // The length is stored without the padding and has 16 bits, so a value may have 65,535 bytes
    // at most. A value of 1 byte makes an option of 8: code, length, the byte and 3 zeros.
    Put16(out, static_cast<std::uint16_t>(value.size()));
    out.append(value);
    Pad4(out);
}

// A block around its body: type, total length, body, total length. The body is padded to 4.
QByteArray Block(std::uint32_t type, QByteArray body) {
    Pad4(body);
    QByteArray out;
    // The 12 bytes are the type and the two lengths: a body of 10 is padded to 12 and gives a
    // total of 24.
    const auto total = static_cast<std::uint32_t>(body.size() + 12);
    out.reserve(static_cast<qsizetype>(total));
    Put32(out, type);
    Put32(out, total);
    out.append(body);
    Put32(out, total);
    return out;
}

// Reading: numbers in the section's byte order.
struct Order {
    bool big = false;
    std::uint16_t u16(const char* p) const {
        return big ? qFromBigEndian<std::uint16_t>(p) : qFromLittleEndian<std::uint16_t>(p);
    }
    std::uint32_t u32(const char* p) const {
        return big ? qFromBigEndian<std::uint32_t>(p) : qFromLittleEndian<std::uint32_t>(p);
    }
};

struct Interface {
    std::uint16_t linkType = 0;
    // Time stamp units per second.
    std::uint64_t unitsPerSecond = 1'000'000;
};

// Walks the options from p to end; fn(code, value, length) for each until opt_endofopt.
template <class Fn>
void ForEachOption(const Order& order, const char* p, const char* end, Fn fn) {
    // Ends quietly at an option longer than what is left. If the last option lacks its padding, p
    // passes end, the difference turns negative and the loop stops.
    while (end - p >= 4) {
        const std::uint16_t code = order.u16(p);
        const std::uint16_t length = order.u16(p + 2);
        p += 4;
        if (code == kOptEnd || end - p < length)
            return;
        fn(code, p, length);
        p += (length + 3) & ~3;
    }
}

std::uint64_t UnitsPerSecond(std::uint8_t tsresol) {
    std::uint64_t units = 1;
    // The top bit picks the base and the other seven the exponent: 0x06 gives 10^6, 0x8A gives
    // 2^10. A result of 0 marks a resolution out of range, and ReadCapture() skips packets of such
    // an interface.
    const unsigned exponent = tsresol & 0x7F;
    if (exponent > 30)
        return 0;
    const std::uint64_t base = (tsresol & 0x80) != 0 ? 2 : 10;
    for (unsigned i = 0; i < exponent; ++i) {
        if (base == 10 && units > UINT64_MAX / 10)
            return 0;
        units *= base;
    }
    return units;
}

// Milliseconds since 1970 of a time stamp in units per second.
std::int64_t StampToMs(std::uint64_t stamp, std::uint64_t unitsPerSecond) {
    // Seconds are split off first because stamp * 1000 could overflow. At 1,000,000 units a stamp
    // of 1,234,567 gives whole 1 and rest 234,567, so 1234 ms. unitsPerSecond must not be 0.
    const std::uint64_t whole = stamp / unitsPerSecond;
    const std::uint64_t rest = stamp % unitsPerSecond;
    const std::uint64_t ms =
        unitsPerSecond >= 1000 ? rest / (unitsPerSecond / 1000) : rest * 1000 / unitsPerSecond;
    return static_cast<std::int64_t>(whole * 1000 + ms);
}

}  // namespace

QByteArray CaptureHeader(const QString& comment) {
    QByteArray shb;
    Put32(shb, kByteOrderMagic);
    Put16(shb, 1);           // major
    Put16(shb, 0);           // minor
    Put32(shb, 0xFFFFFFFF);  // section length: not given
    Put32(shb, 0xFFFFFFFF);
    if (!comment.isEmpty())
        PutOption(shb, kOptComment, comment.toUtf8());
    PutOption(shb, kShbUserAppl, QByteArrayLiteral("Pellicor"));
    PutOption(shb, kOptEnd, {});

    QByteArray idb;
    Put16(idb, kLinkTypeUser0);
    Put16(idb, 0);
    Put32(idb, kSnapLength);
    PutOption(idb, kIfName, QByteArrayLiteral("pellicor"));
    PutOption(idb, kIfDescription, QByteArrayLiteral("serial line to the host adapter"));
    // Has to match the factor in AppendPacket(), which turns milliseconds into these units.
    PutOption(idb, kIfTsresol, QByteArray(1, '\x06'));  // microseconds
    PutOption(idb, kOptEnd, {});

    return Block(kSectionHeaderBlock, shb) + Block(kInterfaceBlock, idb);
}

void AppendPacket(QByteArray& out, const FrameRecord& record) {
    const bool fromAdapter = record.direction == RecordDirection::FromAdapter;
    const auto dataBytes = static_cast<std::uint32_t>(kPseudoHeaderBytes + record.bytes.size());
    // A record of 9 bytes has 13 data bytes with the pseudo header, padded to 16, and a total of
    // 28 + 16 + 12 + 4 = 60. SplitPackets() in the spool finds the packets by this total.
    const std::uint32_t padded = (dataBytes + 3) & ~3u;
    // Header 28, data, the flags option (8) and the end of options (4), the closing length.
    const std::uint32_t total = 28 + padded + 12 + 4;
    const auto micros = static_cast<std::uint64_t>(record.timeMs) * 1000;

    Put32(out, kEnhancedPacketBlock);
    Put32(out, total);
    Put32(out, 0);  // interface 0
    Put32(out, static_cast<std::uint32_t>(micros >> 32));
    Put32(out, static_cast<std::uint32_t>(micros));
    Put32(out, dataBytes);
    Put32(out, dataBytes);
    // The four bytes appended here are the pseudo header and must add up to kPseudoHeaderBytes,
    // from which the lengths above were counted.
    out.append(static_cast<char>(kPseudoHeaderVersion));
    out.append(static_cast<char>(record.kind));
    out.append(static_cast<char>((fromAdapter ? kPseudoFromAdapter : 0) |
                                 (record.badCheck ? kPseudoBadCheck : 0)));
    out.append('\0');
    out.append(reinterpret_cast<const char*>(record.bytes.data()),
               static_cast<qsizetype>(record.bytes.size()));
    for (std::uint32_t i = dataBytes; i < padded; ++i)
        out.append('\0');
    // Gives the direction to other pcapng readers; ReadCapture() takes it from the pseudo header
    // instead.
    Put16(out, kEpbFlags);
    Put16(out, 4);
    Put32(out, fromAdapter ? kFlagInbound : kFlagOutbound);
    Put32(out, 0);  // opt_endofopt
    Put32(out, total);
}

QString ReadCapture(QIODevice& in, const std::function<void(FrameRecord&&)>& sink,
                    CaptureInfo* info) {
    CaptureInfo local;
    // Counts and comments add to what info already holds. When an error is returned, the records
    // before it have been delivered and counted.
    CaptureInfo& found = info != nullptr ? *info : local;
    Order order;
    std::vector<Interface> interfaces;
    bool inSection = false;
    QByteArray block;

    while (true) {
        char head[8];
        const qint64 got = in.read(head, 8);
        if (got == 0)
            break;
        if (got < 8)
            return inSection ? QStringLiteral("the file ends inside a block")
                             : QStringLiteral("the file is not a pcapng capture");
        std::uint32_t type = order.u32(head);
        if (!inSection && qFromLittleEndian<std::uint32_t>(head) != kSectionHeaderBlock)
            return QStringLiteral("the file is not a pcapng capture");
        if (qFromLittleEndian<std::uint32_t>(head) == kSectionHeaderBlock) {
            // The byte-order magic follows the length; it decides how the rest is read.
            char magic[4];
            // Peeked, not read, so the magic stays in the stream as the first four bytes of the
            // body.
            if (in.peek(magic, 4) != 4)
                return QStringLiteral("the file ends inside a block");
            if (qFromLittleEndian<std::uint32_t>(magic) == kByteOrderMagic)
                order.big = false;
            else if (qFromBigEndian<std::uint32_t>(magic) == kByteOrderMagic)
                order.big = true;
            else
                return QStringLiteral("the file is not a pcapng capture");
            type = kSectionHeaderBlock;
            inSection = true;
            interfaces.clear();
        }
        const std::uint32_t total = order.u32(head + 4);
        // At least 12, so that the 4 bytes of the closing length are there to take off the end
        // below.
        if (total < 12 || total % 4 != 0 || total > kMaxBlockBytes)
            return QStringLiteral("a block has a length of %1 bytes").arg(total);
        // A length beyond the end of a file is refused before anything is allocated for it.
        if (!in.isSequential() && in.bytesAvailable() < static_cast<qint64>(total) - 8)
            return QStringLiteral("the file ends inside a block");
        block.resize(total - 8);
        if (in.read(block.data(), block.size()) != block.size())
            return QStringLiteral("the file ends inside a block");
        const char* body = block.constData();
        const char* end = body + block.size() - 4;  // the closing length

        if (type == kSectionHeaderBlock) {
            if (end - body < 16)
                return QStringLiteral("a section header is too short");
            ForEachOption(order, body + 16, end, [&](std::uint16_t code, const char* v, int n) {
                if (code == kOptComment)
                    found.comments << QString::fromUtf8(v, n);
            });
        } else if (type == kInterfaceBlock) {
            if (end - body < 8)
                return QStringLiteral("an interface description is too short");
            Interface itf;
            itf.linkType = order.u16(body);
            ForEachOption(order, body + 8, end, [&](std::uint16_t code, const char* v, int n) {
                if (code == kIfTsresol && n >= 1)
                    itf.unitsPerSecond = UnitsPerSecond(static_cast<std::uint8_t>(v[0]));
            });
            // Kept even when its link type is foreign, because a packet names an interface by its
            // position in this list.
            interfaces.push_back(itf);
        } else if (type == kEnhancedPacketBlock) {
            if (end - body < 20)
                return QStringLiteral("a packet block is too short");
            const std::uint32_t id = order.u32(body);
            const std::uint64_t stamp =
                (static_cast<std::uint64_t>(order.u32(body + 4)) << 32) | order.u32(body + 8);
            const std::uint32_t captured = order.u32(body + 12);
            const char* data = body + 20;
            if (captured > static_cast<std::uint64_t>(end - data))
                return QStringLiteral("a packet is longer than its block");
            if (id >= interfaces.size())
                return QStringLiteral("a packet names an interface that is not described");
            const Interface& itf = interfaces[id];
            // Packets in another form are counted, not refused. The size test has to stay before
            // the reads of data[0] and data[1].
            if (itf.linkType != kLinkTypeUser0 || itf.unitsPerSecond == 0 ||
                captured < kPseudoHeaderBytes ||
                static_cast<std::uint8_t>(data[0]) != kPseudoHeaderVersion ||
                static_cast<std::uint8_t>(data[1]) >
                    static_cast<std::uint8_t>(RecordKind::CutShort)) {
                ++found.skipped;
                continue;
            }
            FrameRecord record;
            record.timeMs = StampToMs(stamp, itf.unitsPerSecond);
            record.kind = static_cast<RecordKind>(data[1]);
            const auto flags = static_cast<std::uint8_t>(data[2]);
            record.direction = (flags & kPseudoFromAdapter) != 0 ? RecordDirection::FromAdapter
                                                                 : RecordDirection::ToAdapter;
            record.badCheck = (flags & kPseudoBadCheck) != 0;
            // captured leaves out the padding: 13 gives the record its 9 bytes back.
            record.bytes.assign(reinterpret_cast<const std::uint8_t*>(data) + kPseudoHeaderBytes,
                                reinterpret_cast<const std::uint8_t*>(data) + captured);
            ++found.records;
            sink(std::move(record));
        }
        // Other blocks (statistics, name resolution, custom) say nothing about records.
    }
    // Reached without a section just when the first read found nothing.
    if (!inSection)
        return QStringLiteral("the file is empty");
    return {};
}

}  // namespace pellicor
