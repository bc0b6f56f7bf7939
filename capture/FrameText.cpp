/*
 * Turns a frame record into the words the console shows. RecordSummary() describes records that
 * are not whole frames by itself; for a whole frame it wraps the bytes in a Payload, looks the
 * command up and formats either the request's fields by its layout or the reply by its decoder. It
 * then adds remarks where the payload is short, the length byte disagrees or the check byte was
 * judged wrong. The direction decides which of a command's two layouts applies, here and in
 * RecordNode(). The functions keep no state between calls.
 */
#include "capture/FrameText.h"

#include <QStringList>
#include <array>
#include <variant>

#include "protocol/CommandSet.h"

namespace pellicor {

namespace {

constexpr std::size_t kHeader = 4;  // start, direction, command, length

QString Hex2(std::uint8_t byte) {
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
}

QString Plural(std::size_t n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString DeviceTypeText(std::uint8_t type) {
    switch (type) {
        case kTypeCoordinator:
            return QStringLiteral("coordinator");
        case kTypeRouter:
            return QStringLiteral("router");
        case kTypeEndDevice:
            return QStringLiteral("end device");
        default:
            return QStringLiteral("device type %1").arg(type);
    }
}

// The payload of a frame record as the decoders read it: the frame from its direction byte on,
// without the check byte (bytes beyond the record read as 0).
class Payload {
  public:
    // A whole frame needs two bytes at least, as the copy starts after the start byte;
    // RecordSummary() lets in frames of five or more. With 9 bytes and a length byte of 4, held is
    // 8 and end is min(8, 8), so bytes 1 to 7 are kept and have_ is 4. With 7 bytes and the same
    // length byte, end is 6 and have_ is 2.
    explicit Payload(const FrameRecord& record) {
        const auto& b = record.bytes;
        const std::size_t n = b.size() >= kHeader ? b[3] : 0;
        // A whole frame's payload ends before the check byte, its last byte (also where its
        // length byte says more); a cut-short one where it stops.
        const std::size_t held =
            record.kind == RecordKind::Frame && !b.empty() ? b.size() - 1 : b.size();
        const std::size_t end = std::min(held, kHeader + n);
        frame_.assign(b.begin() + (b.empty() ? 0 : 1),
                      b.begin() + static_cast<std::ptrdiff_t>(end));
        length_ = n;
        have_ = end > kHeader ? end - kHeader : 0;
    }
    PayloadReader reader() const { return PayloadReader(frame_); }
    std::size_t length() const { return length_; }  // as the length byte says
    std::size_t have() const { return have_; }      // as the record holds

  private:
    std::vector<std::uint8_t> frame_;
    std::size_t length_ = 0;
    std::size_t have_ = 0;
};

QString AddressText(const ShortAddress& address) {
    return QString::fromStdString(ShortAddressText(address));
}

QString AddressText(const IeeeAddress& ieee) {
    return QString::fromStdString(IeeeAddressText(ieee));
}

QString Words(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString HexNumber(std::uint64_t value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

// A field of a request as the console shows it: a byte in decimal, anything wider in hex.
QString FieldText(const PayloadField& field, std::uint64_t value) {
    if (field.kind == FieldKind::Byte)
        return QString::number(value);
    // Two hex digits for a byte of the field's size, zeros in front: a two-byte 0x1f is shown as
    // 001f.
    return HexNumber(value, static_cast<int>(2 * FieldSize(field.kind)));
}

const PayloadLayout& LayoutOf(const CommandRow& row, bool request) {
    return request ? row.request : row.reply;
}

// The request's words, then its first field, then the others by name: "set serial 796f: baud
// code 2, flow control 1, data mode 2".
QString RequestSummary(std::uint8_t command, const Payload& p) {
    const CommandRow* row = FindCommand(command);
    // A command whose request is not marked as sent is described like an unknown one, with the
    // payload size its length byte gives.
    if (row == nullptr || !row->request.sent) {
        return QStringLiteral("command %1 request, %2")
            .arg(Hex2(command), Plural(p.length(), "payload byte", "payload bytes"));
    }
    QString text = Words(row->requestText);
    const std::vector<std::uint64_t> values = ReadFields(row->request, p.reader());
    // Runs over the values read, not the layout's fields, so a payload that gives fewer values
    // shortens the text. ReadFields() must not return more values than the layout has fields, or
    // fields[i] runs past the end.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const PayloadField& field = row->request.fields[i];
        if (i == 0)
            text += QLatin1Char(' ');
        else
            text += (i == 1 ? QStringLiteral(": ") : QStringLiteral(", ")) + Words(field.name) +
                    QLatin1Char(' ');
        text += FieldText(field, values[i]);
    }
    return text;
}

QString Summary(const IdentifyReply& identity) {
    return QStringLiteral("identity: IEEE %1, PAN ID %2, channel mask %3, %4")
        .arg(AddressText(identity.ieee), HexNumber(identity.panId, 4),
             HexNumber(identity.channelMask, 8), DeviceTypeText(identity.deviceType));
}

QString Summary(const NodeInfoReply& info) {
    return QStringLiteral("node info %1: IEEE %2, %3")
        .arg(AddressText(info.address), AddressText(info.ieee),
             Plural(info.childCount, "child", "children"));
}

QString Summary(const AddressListReply& list) {
    QString text = QStringLiteral("address list: %1").arg(Plural(list.count, "node", "nodes"));
    for (const ShortAddress& a : list.addresses)
        text += QLatin1Char(' ') + AddressText(a);
    return text;
}

QString Summary(const NodeTypeReply& type) {
    return QStringLiteral("node type %1: %2")
        .arg(AddressText(type.address), DeviceTypeText(type.deviceType));
}

QString Summary(const NodeDataReply& data) {
    QString text = QStringLiteral("node data %1: %2")
                       .arg(AddressText(data.address), Plural(data.count, "byte", "bytes"));
    for (const std::uint8_t byte : data.data)
        text += QLatin1Char(' ') + Hex2(byte);
    return text;
}

QString Summary(const FileDataBlock& block) {
    return QStringLiteral("file block kind %1: %2")
        .arg(block.kind)
        .arg(Plural(block.data.size(), "data byte", "data bytes"));
}

QString Summary(const SetSerialReply& reply) {
    QString text;
    for (const char byte : reply.text) {
        // Goes through an unsigned byte, as char may be signed and 0xe9 would then compare as
        // negative. Printable ASCII stays as it is, and the rest is shown in hex: a carriage
        // return becomes <0d>.
        const auto c = static_cast<std::uint8_t>(byte);
        text += c >= 0x20 && c < 0x7f ? QString(QLatin1Char(static_cast<char>(c)))
                                      : QStringLiteral("<%1>").arg(Hex2(c));
    }
    return QStringLiteral("set serial reply \"%1\"").arg(text);
}

QString Summary(const AdcReply& adc) {
    return QStringLiteral("ADC reply %1 value %2%3")
        .arg(AddressText(adc.address), Hex2(adc.value[0]), Hex2(adc.value[1]));
}

QString Summary(const NodeAnnounce& announce) {
    return QStringLiteral("node announce %1: IEEE %2, %3")
        .arg(AddressText(announce.address), AddressText(announce.ieee),
             DeviceTypeText(announce.deviceType));
}

// The reply as its command's decoder reads it.
QString ReplySummary(std::uint8_t command, const Payload& p) {
    const CommandRow* row = FindCommand(command);
    if (row == nullptr || row->decode == nullptr) {
        return QStringLiteral("command %1, %2")
            .arg(Hex2(command), Plural(p.length(), "payload byte", "payload bytes"));
    }
    // The overload of Summary() follows from the type the decoder returned, so a type added to its
    // variant needs an overload here before this compiles.
    return std::visit([](const auto& reply) { return Summary(reply); }, row->decode(p.reader()));
}

// The payload bytes a command's layout needs (its fixed fields), 0 when it has none.
std::size_t NeededPayload(std::uint8_t command, bool request) {
    const CommandRow* row = FindCommand(command);
    // For an unknown command 0 means that no payload counts as too short.
    return row == nullptr ? 0 : LayoutOf(*row, request).fixedSize();
}

}  // namespace

QString CommandName(std::uint8_t command) {
    const CommandRow* row = FindCommand(command);
    return row == nullptr ? QString() : Words(row->name);
}

QString DirectionText(RecordDirection direction) {
    return direction == RecordDirection::ToAdapter ? QStringLiteral("to the adapter")
                                                   : QStringLiteral("from the adapter");
}

bool HasCommand(const FrameRecord& record) {
    // In raw data and in bytes that made no frame the third byte has no fixed meaning, so those
    // kinds are ruled out whatever their size.
    return (record.kind == RecordKind::Frame || record.kind == RecordKind::CutShort) &&
           record.bytes.size() > 2;
}

std::uint8_t RecordCommand(const FrameRecord& record) {
    return HasCommand(record) ? record.bytes[2] : 0;
}

std::optional<ShortAddress> RecordNode(const FrameRecord& record) {
    // Both size tests are needed. A frame with one payload byte has six bytes too, the last being
    // its check byte, and a cut-short record can promise an address it does not hold.
    if (!HasCommand(record) || record.bytes.size() < kHeader + 2 || record.bytes[3] < 2)
        return std::nullopt;
    const CommandRow* row = FindCommand(record.bytes[2]);
    const bool request = record.direction == RecordDirection::ToAdapter;
    if (row == nullptr || !LayoutOf(*row, request).startsWithShort())
        return std::nullopt;
    return ShortAddress{record.bytes[4], record.bytes[5]};
}

QString RecordSummary(const FrameRecord& record) {
    const std::size_t size = record.bytes.size();
    switch (record.kind) {
        case RecordKind::NotAFrame:
            return QStringLiteral("not a frame: %1").arg(Plural(size, "byte", "bytes"));
        case RecordKind::RawData:
            return QStringLiteral("raw data: %1").arg(Plural(size, "byte", "bytes"));
        case RecordKind::CutShort: {
            QString text = QStringLiteral("cut short: %1").arg(Plural(size, "byte", "bytes"));
            // The whole frame is the length byte plus 4 header bytes and the check byte: a length
            // byte of 4 gives "of 9".
            if (size >= kHeader)
                text += QStringLiteral(" of %1").arg(record.bytes[3] + kHeader + 1);
            if (HasCommand(record)) {
                const QString name = CommandName(record.bytes[2]);
                text += QStringLiteral(", command %1").arg(Hex2(record.bytes[2]));
                if (!name.isEmpty())
                    text += QLatin1Char(' ') + name;
            }
            return text;
        }
        case RecordKind::Frame:
            break;
    }
    // Fewer than five bytes leave no room for header and check byte. Returning here also protects
    // Payload's copy and the unsigned subtraction for held below, which would wrap.
    if (size < kHeader + 1)
        return QStringLiteral("frame of %1").arg(Plural(size, "byte", "bytes"));
    const Payload payload(record);
    const std::uint8_t command = record.bytes[2];
    const bool request = record.direction == RecordDirection::ToAdapter;
    QString text = request ? RequestSummary(command, payload) : ReplySummary(command, payload);
    const std::size_t needed = NeededPayload(command, request);
    if (payload.length() < needed) {
        text += QStringLiteral(" (payload %1 of %2 bytes)").arg(payload.length()).arg(needed);
    }
    // A frame ends in its check byte; a length byte that disagrees makes it wrong too.
    const std::size_t held = size - kHeader - 1;
    // A frame of 9 bytes holds 4 payload bytes, so a length byte of 6 adds "; length byte 6, 4
    // payload bytes".
    if (held != record.bytes[3]) {
        text += QStringLiteral("; length byte %1, %2")
                    .arg(record.bytes[3])
                    .arg(Plural(held, "payload byte", "payload bytes"));
    }
    if (record.badCheck) {
        // The check byte is the XOR of what lies between the start byte and itself: for 02 10 4d
        // 00 that is 10 ^ 4d ^ 00 = 5d.
        std::uint8_t x = 0;
        for (std::size_t i = 1; i + 1 < size; ++i)
            x ^= record.bytes[i];
        // If the last byte does match while the lengths disagree, "should be" would name the value
        // already there, so the remark says just that it was judged wrong.
        if (x == record.bytes.back() && held != record.bytes[3]) {
            text += QStringLiteral("; check byte %1 judged wrong").arg(Hex2(x));
        } else {
            text += QStringLiteral("; bad check byte %1, should be %2")
                        .arg(Hex2(record.bytes.back()), Hex2(x));
        }
    }
    return text;
}

QString HexText(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QString text;
    // Two digits and a space for a byte, one space more than is used: 9 bytes reserve 27
    // characters and fill 26.
    text.reserve(static_cast<qsizetype>(bytes.size() * 3));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QLatin1Char(kDigits[bytes[i] >> 4]);
        text += QLatin1Char(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

}  // namespace pellicor
