#include "capture/FrameText.h"

#include <QStringList>
#include <array>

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
    std::uint8_t at(std::size_t k) const { return reader().payload(k); }
    std::size_t length() const { return length_; }  // as the length byte says
    std::size_t have() const { return have_; }      // as the record holds
    QString address(std::size_t k = 0) const {
        return QString::fromStdString(ShortAddressText({at(k), at(k + 1)}));
    }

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

QString IeeeText(const Payload& p, std::size_t at) {
    IeeeAddress ieee{};
    for (std::size_t i = 0; i < ieee.size(); ++i)
        ieee[i] = p.at(at + i);
    return AddressText(ieee);
}

QString RequestSummary(std::uint8_t command, const Payload& p) {
    switch (command) {
        case CMD_IDENTIFY:
            return QStringLiteral("identify request");
        case CMD_NODE_INFO:
            return QStringLiteral("node info request %1").arg(p.address());
        case CMD_ADDRESS_LIST:
            return QStringLiteral("address list request");
        case CMD_NODE_TYPE:
            return QStringLiteral("node type request %1").arg(p.address());
        case CMD_SET_SERIAL:
            return QStringLiteral("set serial %1: baud code %2, flow control %3, data mode %4")
                .arg(p.address())
                .arg(p.at(2))
                .arg(p.at(3))
                .arg(p.at(4));
        case CMD_ADC:
            return QStringLiteral("ADC request %1").arg(p.address());
        case CMD_FILE_SEND:
            return QStringLiteral("file send to %1").arg(p.address());
        case CMD_ADD_SHORT_ADDRESS:
            return QStringLiteral("add short address %1").arg(p.at(0));
        case CMD_DIGITAL:
            return QStringLiteral("digital request %1").arg(p.address());
        case CMD_SET_PAN_ID:
            return QStringLiteral("set PAN ID %1%2").arg(Hex2(p.at(0)), Hex2(p.at(1)));
        case CMD_SET_CHANNEL_MASK:
            return QStringLiteral("set channel mask %1%2%3%4")
                .arg(Hex2(p.at(0)), Hex2(p.at(1)), Hex2(p.at(2)), Hex2(p.at(3)));
        default:
            return QStringLiteral("command %1 request, %2")
                .arg(Hex2(command), Plural(p.length(), "payload byte", "payload bytes"));
    }
}

QString ReplySummary(std::uint8_t command, const Payload& p) {
    const PayloadReader reader = p.reader();
    switch (command) {
        case CMD_IDENTIFY:
            return QStringLiteral("identity: IEEE %1, PAN ID %2%3, channel mask %4%5%6%7, %8")
                .arg(IeeeText(p, 0), Hex2(p.at(9)), Hex2(p.at(8)), Hex2(p.at(10)), Hex2(p.at(11)),
                     Hex2(p.at(12)), Hex2(p.at(13)), DeviceTypeText(p.at(14)));
        case CMD_NODE_INFO: {
            const NodeInfoReply info = DecodeNodeInfo(reader);
            return QStringLiteral("node info %1: IEEE %2, %3")
                .arg(AddressText(info.address), AddressText(info.ieee),
                     Plural(info.childCount, "child", "children"));
        }
        case CMD_ADDRESS_LIST: {
            const AddressListReply list = DecodeAddressList(reader);
            QStringList addresses;
            for (const ShortAddress& a : list.addresses)
                addresses << QString::fromStdString(ShortAddressText(a));
            QString text =
                QStringLiteral("address list: %1").arg(Plural(list.count, "node", "nodes"));
            if (!addresses.isEmpty())
                text += QLatin1Char(' ') + addresses.join(QLatin1Char(' '));
            return text;
        }
        case CMD_NODE_TYPE: {
            const NodeTypeReply type = DecodeNodeType(reader);
            return QStringLiteral("node type %1: %2")
                .arg(AddressText(type.address), DeviceTypeText(type.deviceType));
        }
        case CMD_NODE_DATA: {
            const NodeDataReply data = DecodeNodeData(reader);
            QString text = QStringLiteral("node data %1: %2")
                               .arg(p.address(), Plural(data.count, "byte", "bytes"));
            for (const std::uint8_t byte : data.data)
                text += QLatin1Char(' ') + Hex2(byte);
            return text;
        }
        case CMD_FILE_DATA: {
            const FileDataBlock block = DecodeFileData(reader);
            return QStringLiteral("file block kind %1: %2")
                .arg(block.kind)
                .arg(Plural(block.data.size(), "data byte", "data bytes"));
        }
        case CMD_SET_SERIAL: {
            QString text;
            for (const char byte : DecodeSetSerial(reader).text) {
                const auto c = static_cast<std::uint8_t>(byte);
                text += c >= 0x20 && c < 0x7f ? QString(QLatin1Char(static_cast<char>(c)))
                                              : QStringLiteral("<%1>").arg(Hex2(c));
            }
            return QStringLiteral("set serial reply \"%1\"").arg(text);
        }
        case CMD_ADC: {
            const AdcReply adc = DecodeAdc(reader);
            return QStringLiteral("ADC reply %1 value %2%3")
                .arg(AddressText(adc.address), Hex2(adc.value[0]), Hex2(adc.value[1]));
        }
        case CMD_NODE_ANNOUNCE: {
            const NodeAnnounce announce = DecodeNodeAnnounce(reader);
            return QStringLiteral("node announce %1: IEEE %2, %3")
                .arg(AddressText(announce.address), AddressText(announce.ieee),
                     DeviceTypeText(announce.deviceType));
        }
        default:
            return QStringLiteral("command %1, %2")
                .arg(Hex2(command), Plural(p.length(), "payload byte", "payload bytes"));
    }
}

// The payload bytes a command's layout needs (the fixed part), 0 when it has none.
std::size_t NeededPayload(std::uint8_t command, bool request) {
    if (request) {
        switch (command) {
            case CMD_NODE_INFO:
            case CMD_NODE_TYPE:
            case CMD_ADC:
            case CMD_FILE_SEND:
            case CMD_DIGITAL:
            case CMD_SET_PAN_ID:
                return 2;
            case CMD_SET_SERIAL:
                return 5;
            case CMD_ADD_SHORT_ADDRESS:
                return 1;
            case CMD_SET_CHANNEL_MASK:
                return 4;
            default:
                return 0;
        }
    }
    switch (command) {
        case CMD_IDENTIFY:
            return 15;
        case CMD_NODE_INFO:
            return 11;
        case CMD_ADDRESS_LIST:
            return 1;
        case CMD_NODE_TYPE:
        case CMD_NODE_DATA:
        case CMD_FILE_DATA:
            return 3;
        case CMD_SET_SERIAL:
            return 2;
        case CMD_ADC:
            return 4;
        case CMD_NODE_ANNOUNCE:
            return 11;
        default:
            return 0;
    }
}

}  // namespace

QString CommandName(std::uint8_t command) {
    switch (command) {
        case CMD_IDENTIFY:
            return QStringLiteral("CMD_IDENTIFY");
        case CMD_NODE_INFO:
            return QStringLiteral("CMD_NODE_INFO");
        case CMD_ADDRESS_LIST:
            return QStringLiteral("CMD_ADDRESS_LIST");
        case CMD_NODE_TYPE:
            return QStringLiteral("CMD_NODE_TYPE");
        case CMD_NODE_DATA:
            return QStringLiteral("CMD_NODE_DATA");
        case CMD_FILE_DATA:
            return QStringLiteral("CMD_FILE_DATA");
        case CMD_SET_SERIAL:
            return QStringLiteral("CMD_SET_SERIAL");
        case CMD_ADC:
            return QStringLiteral("CMD_ADC");
        case CMD_FILE_SEND:
            return QStringLiteral("CMD_FILE_SEND");
        case CMD_ADD_SHORT_ADDRESS:
            return QStringLiteral("CMD_ADD_SHORT_ADDRESS");
        case CMD_DIGITAL:
            return QStringLiteral("CMD_DIGITAL");
        case CMD_SET_PAN_ID:
            return QStringLiteral("CMD_SET_PAN_ID");
        case CMD_SET_CHANNEL_MASK:
            return QStringLiteral("CMD_SET_CHANNEL_MASK");
        case CMD_NODE_ANNOUNCE:
            return QStringLiteral("CMD_NODE_ANNOUNCE");
        default:
            return {};
    }
}

QString DirectionText(RecordDirection direction) {
    return direction == RecordDirection::ToAdapter ? QStringLiteral("to the adapter")
                                                   : QStringLiteral("from the adapter");
}

bool HasCommand(const FrameRecord& record) {
    return (record.kind == RecordKind::Frame || record.kind == RecordKind::CutShort) &&
           record.bytes.size() > 2;
}

std::uint8_t RecordCommand(const FrameRecord& record) {
    return HasCommand(record) ? record.bytes[2] : 0;
}

std::optional<ShortAddress> RecordNode(const FrameRecord& record) {
    if (!HasCommand(record) || record.bytes.size() < kHeader + 2 || record.bytes[3] < 2)
        return std::nullopt;
    const bool request = record.direction == RecordDirection::ToAdapter;
    switch (record.bytes[2]) {
        case CMD_NODE_INFO:
        case CMD_NODE_TYPE:
        case CMD_ADC:
            break;
        case CMD_SET_SERIAL:
        case CMD_FILE_SEND:
        case CMD_DIGITAL:
            if (!request)
                return std::nullopt;
            break;
        case CMD_NODE_DATA:
        case CMD_NODE_ANNOUNCE:
            if (request)
                return std::nullopt;
            break;
        default:
            return std::nullopt;
    }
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
    if (held != record.bytes[3]) {
        text += QStringLiteral("; length byte %1, %2")
                    .arg(record.bytes[3])
                    .arg(Plural(held, "payload byte", "payload bytes"));
    }
    if (record.badCheck) {
        std::uint8_t x = 0;
        for (std::size_t i = 1; i + 1 < size; ++i)
            x ^= record.bytes[i];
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
