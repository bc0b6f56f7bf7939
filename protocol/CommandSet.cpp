#include "protocol/CommandSet.h"

#include <algorithm>

namespace pellicor {

namespace {

using K = FieldKind;

constexpr PayloadField kNode[] = {{"short address", K::Short}};
constexpr PayloadField kSetSerial[] = {{"short address", K::Short},
                                       {"baud code", K::Byte},
                                       {"flow control", K::Byte},
                                       {"data mode", K::Byte}};
constexpr PayloadField kAddShortAddress[] = {{"state", K::Byte}};
constexpr PayloadField kPanId[] = {{"PAN ID", K::Word}};
constexpr PayloadField kChannelMask[] = {{"channel mask", K::Mask}};

constexpr PayloadField kIdentity[] = {{"IEEE address", K::Ieee},
                                      {"PAN ID", K::WordLe},
                                      {"channel mask", K::Mask},
                                      {"device type", K::Byte}};
constexpr PayloadField kNodeInfo[] = {
    {"short address", K::Short}, {"IEEE address", K::Ieee}, {"children", K::Byte}};
constexpr PayloadField kAddressList[] = {{"count", K::Byte}};
constexpr PayloadField kNodeType[] = {{"short address", K::Short}, {"device type", K::Byte}};
constexpr PayloadField kNodeData[] = {{"short address", K::Short}, {"count", K::Byte}};
constexpr PayloadField kFileData[] = {{"not read", K::Word}, {"block kind", K::Byte}};
constexpr PayloadField kSerialReply[] = {{"characters", K::Chars}};
constexpr PayloadField kAdc[] = {{"short address", K::Short}, {"ADC value", K::Word}};
constexpr PayloadField kAnnounce[] = {
    {"short address", K::Short}, {"IEEE address", K::Ieee}, {"device type", K::Byte}};

constexpr PayloadLayout kNone{};
constexpr PayloadLayout kEmpty{true};

template <auto Decode>
Reply As(const PayloadReader& frame) {
    return Decode(frame);
}

// By code: code, name, the request's words, the request's layout, the reply's, its decoder.
// clang-format off
constexpr CommandRow kRows[] = {
    {CMD_IDENTIFY, "CMD_IDENTIFY", "identify request", kEmpty,
     {true, kIdentity}, As<DecodeIdentifyReply>},
    {CMD_NODE_INFO, "CMD_NODE_INFO", "node info request", {true, kNode},
     {true, kNodeInfo, PayloadTail::Addresses}, As<DecodeNodeInfo>},
    {CMD_ADDRESS_LIST, "CMD_ADDRESS_LIST", "address list request", kEmpty,
     {true, kAddressList, PayloadTail::Addresses}, As<DecodeAddressList>},
    {CMD_NODE_TYPE, "CMD_NODE_TYPE", "node type request", {true, kNode},
     {true, kNodeType}, As<DecodeNodeType>},
    {CMD_NODE_DATA, "CMD_NODE_DATA", {}, kNone,
     {true, kNodeData, PayloadTail::Data}, As<DecodeNodeData>},
    {CMD_FILE_DATA, "CMD_FILE_DATA", {}, kNone,
     {true, kFileData, PayloadTail::Rest}, As<DecodeFileData>},
    {CMD_SET_SERIAL, "CMD_SET_SERIAL", "set serial", {true, kSetSerial},
     {true, kSerialReply}, As<DecodeSetSerial>},
    {CMD_ADC, "CMD_ADC", "ADC request", {true, kNode},
     {true, kAdc}, As<DecodeAdc>},
    {CMD_FILE_SEND, "CMD_FILE_SEND", "file send to", {true, kNode},
     kNone, nullptr},
    {CMD_ADD_SHORT_ADDRESS, "CMD_ADD_SHORT_ADDRESS", "add short address", {true, kAddShortAddress},
     kNone, nullptr},
    {CMD_DIGITAL, "CMD_DIGITAL", "digital request", {true, kNode},
     kNone, nullptr},
    {CMD_SET_PAN_ID, "CMD_SET_PAN_ID", "set PAN ID", {true, kPanId},
     kNone, nullptr},
    {CMD_SET_CHANNEL_MASK, "CMD_SET_CHANNEL_MASK", "set channel mask", {true, kChannelMask},
     kNone, nullptr},
    {CMD_NODE_ANNOUNCE, "CMD_NODE_ANNOUNCE", {}, kNone,
     {true, kAnnounce}, As<DecodeNodeAnnounce>},
};
// clang-format on

// A code's row at once, for every byte a frame may carry.
constexpr std::array<std::int8_t, 256> kRowOfCode = [] {
    std::array<std::int8_t, 256> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        index[kRows[i].code] = static_cast<std::int8_t>(i);
    return index;
}();

}  // namespace

IdentifyReply DecodeIdentifyReply(const PayloadReader& frame) {
    IdentifyReply reply;
    for (std::size_t i = 0; i < reply.ieee.size(); ++i)
        reply.ieee[i] = frame.payload(i);
    reply.panId = static_cast<std::uint16_t>(frame.payload(8) | frame.payload(9) << 8);
    reply.channelMask = static_cast<std::uint32_t>(frame.payload(10)) << 24 |
                        static_cast<std::uint32_t>(frame.payload(11)) << 16 |
                        static_cast<std::uint32_t>(frame.payload(12)) << 8 | frame.payload(13);
    reply.deviceType = frame.payload(14);
    return reply;
}

std::span<const CommandRow> CommandRows() {
    return kRows;
}

const CommandRow* FindCommand(std::uint8_t code) {
    const int row = kRowOfCode[code];
    return row < 0 ? nullptr : &kRows[row];
}

std::vector<std::uint64_t> ReadFields(const PayloadLayout& layout, const PayloadReader& frame) {
    std::vector<std::uint64_t> values;
    values.reserve(layout.fields.size());
    std::size_t at = 0;
    for (const PayloadField& field : layout.fields) {
        const std::size_t size = FieldSize(field.kind);
        const bool leastFirst = field.kind == K::Ieee || field.kind == K::WordLe;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint64_t byte = frame.payload(at + i);
            value = leastFirst ? value | byte << (8 * i) : value << 8 | byte;
        }
        values.push_back(value);
        at += size;
    }
    return values;
}

Bytes WriteFields(const PayloadLayout& layout, std::span<const std::uint64_t> values) {
    Bytes payload;
    payload.reserve(layout.fixedSize());
    for (std::size_t f = 0; f < layout.fields.size(); ++f) {
        const std::uint64_t value = f < values.size() ? values[f] : 0;
        const FieldKind kind = layout.fields[f].kind;
        const std::size_t size = FieldSize(kind);
        const bool leastFirst = kind == K::Ieee || kind == K::WordLe;
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t shift = 8 * (leastFirst ? i : size - 1 - i);
            payload.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    return payload;
}

Bytes RequestFrame(const CommandRow& row, std::span<const std::uint64_t> values) {
    return BuildRequest(row.code, WriteFields(row.request, values));
}

}  // namespace pellicor
