#include "protocol/Commands.h"

#include <algorithm>
#include <initializer_list>

#include "protocol/CommandSet.h"

namespace pellicor {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHex(std::string& text, std::uint8_t byte) {
    text.push_back(kHexDigits[byte >> 4]);
    text.push_back(kHexDigits[byte & 0x0F]);
}

// Keeps the two bytes in received order, so an address taken from a reply can go back into a
// request unchanged.
ShortAddress ReadAddress(const PayloadReader& frame, std::size_t at) {
    return {frame.payload(at), frame.payload(at + 1)};
}

IeeeAddress ReadIeee(const PayloadReader& frame, std::size_t at) {
    IeeeAddress ieee{};
    for (std::size_t i = 0; i < ieee.size(); ++i)
        ieee[i] = frame.payload(at + i);
    return ieee;
}

// A request by its command's layout, from the values of its fields.
Bytes Request(std::uint8_t command, std::initializer_list<std::uint64_t> values) {
    return RequestFrame(*FindCommand(command), std::span(values.begin(), values.size()));
}

std::uint64_t ShortValue(const ShortAddress& address) {
    return std::uint64_t{address[0]} << 8 | address[1];
}

Bytes AddressRequest(std::uint8_t command, const ShortAddress& address) {
    return Request(command, {ShortValue(address)});
}

}  // namespace

// ---- Frames -------------------------------------------------------------------------------

std::uint8_t CheckByte(std::uint8_t direction, std::uint8_t command,
                       std::span<const std::uint8_t> payload) {
    const std::size_t n = std::min(payload.size(), kMaxPayload);
    // The start byte 02 is not part of the check. For the PAN ID text "12" the payload is 12 EF,
    // and 00 ^ F2 ^ 02 ^ 12 ^ EF gives 0D.
    auto check = static_cast<std::uint8_t>(direction ^ command ^ static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        check = static_cast<std::uint8_t>(check ^ payload[i]);
    return check;
}

Bytes BuildFrame(std::uint8_t direction, std::uint8_t command,
                 std::span<const std::uint8_t> payload) {
    // The length byte cannot count more than 255 payload bytes; callers never pass more, and
    // SendFrame refuses such a payload rather than writing a frame that lies about its length.
    const std::size_t n = std::min(payload.size(), kMaxPayload);
    Bytes frame;
    // The five extra bytes are start, direction, command, length and check.
    frame.reserve(n + 5);
    frame.push_back(0x02);
    frame.push_back(direction);
    frame.push_back(command);
    frame.push_back(static_cast<std::uint8_t>(n));
    frame.insert(frame.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(n));
    frame.push_back(CheckByte(direction, command, payload.first(n)));
    return frame;
}

Bytes BuildRequest(std::uint8_t command, std::span<const std::uint8_t> payload) {
    return BuildFrame(0x00, command, payload);
}

// ---- Text rules ---------------------------------------------------------------------------

std::uint8_t HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + 10);
    // 255 is no error signal to HexPairToByte, which calculates with it like any other digit
    // value.
    return 255;
}

std::uint8_t HexPairToByte(char first, char second) {
    // The sum is formed in unsigned and only then cut to a byte, so a wrong character still gives
    // a defined result: "z1" is 255 * 16 + 1 = 0xFF1, hence F1, and "1z" is 16 + 255 = 0x10F,
    // hence 0F.
    const unsigned value = HexDigitValue(first) * 16u + HexDigitValue(second);
    return static_cast<std::uint8_t>(value & 0xFFu);
}

std::uint8_t HexPairAt(std::string_view text, std::size_t pair) {
    // The index counts pairs, not characters: pair 1 is characters 2 and 3. Each character is
    // tested separately because a text of odd length ends in the middle of a pair.
    const std::size_t i = pair * 2;
    const char first = i < text.size() ? text[i] : '\0';
    const char second = i + 1 < text.size() ? text[i + 1] : '\0';
    return HexPairToByte(first, second);
}

ShortAddress ShortAddressFromText(std::string_view text) {
    return {HexPairAt(text, 0), HexPairAt(text, 1)};
}

std::string ShortAddressText(const ShortAddress& address) {
    std::string text;
    text.reserve(4);
    AppendHex(text, address[0]);
    AppendHex(text, address[1]);
    return text;
}

std::string IeeeAddressText(const IeeeAddress& address) {
    std::string text;
    text.reserve(16);
    // The address is stored least significant byte first, so it is walked backwards: bytes 01 02
    // 03 04 05 06 07 08 become "0807060504030201".
    for (auto it = address.rbegin(); it != address.rend(); ++it)
        AppendHex(text, *it);
    return text;
}

// ---- Requests -----------------------------------------------------------------------------

Bytes IdentifyRequest() {
    return Request(CMD_IDENTIFY, {});
}
Bytes AddressListRequest() {
    return Request(CMD_ADDRESS_LIST, {});
}
Bytes NodeTypeRequest(const ShortAddress& address) {
    return AddressRequest(CMD_NODE_TYPE, address);
}
Bytes NodeInfoRequest(const ShortAddress& address) {
    return AddressRequest(CMD_NODE_INFO, address);
}
Bytes AdcRequest(const ShortAddress& address) {
    return AddressRequest(CMD_ADC, address);
}
Bytes DigitalRequest(const ShortAddress& address) {
    return AddressRequest(CMD_DIGITAL, address);
}
Bytes FileSendRequest(const ShortAddress& address) {
    return AddressRequest(CMD_FILE_SEND, address);
}

Bytes AddShortAddressRequest(std::uint8_t state) {
    return Request(CMD_ADD_SHORT_ADDRESS, {state});
}

Bytes SetSerialRequest(const ShortAddress& address, std::uint8_t baudCode, std::uint8_t flowControl,
                       std::uint8_t dataModeByte) {
    return Request(CMD_SET_SERIAL, {ShortValue(address), baudCode, flowControl, dataModeByte});
}

Bytes SetPanIdRequest(std::string_view panIdText) {
    // Only the four characters the PAN ID field holds count.
    const std::string_view typed = panIdText.substr(0, std::min<std::size_t>(panIdText.size(), 4));
    return Request(CMD_SET_PAN_ID, {std::uint64_t{HexPairAt(typed, 0)} << 8 | HexPairAt(typed, 1)});
}

Bytes SetChannelMaskRequest(std::uint32_t mask) {
    return Request(CMD_SET_CHANNEL_MASK, {mask});
}

// ---- Replies ------------------------------------------------------------------------------

AddressListReply DecodeAddressList(const PayloadReader& frame) {
    AddressListReply reply;
    reply.count = frame.payload(0);
    reply.addresses.reserve(reply.count);
    // Address i starts at payload byte 1 + 2 * i, so the third one is bytes 5 and 6. Entries past
    // the end of a short frame become 00 00, which keeps the list as long as count says.
    for (std::size_t i = 0; i < reply.count; ++i)
        reply.addresses.push_back(ReadAddress(frame, 1 + 2 * i));
    return reply;
}

NodeTypeReply DecodeNodeType(const PayloadReader& frame) {
    return {ReadAddress(frame, 0), frame.payload(2)};
}

NodeInfoReply DecodeNodeInfo(const PayloadReader& frame) {
    NodeInfoReply reply;
    reply.address = ReadAddress(frame, 0);
    // The IEEE address fills payload bytes 2 to 9, which puts the child count at 10 and the first
    // child at 11 and 12.
    reply.ieee = ReadIeee(frame, 2);
    reply.childCount = frame.payload(10);
    reply.children.reserve(reply.childCount);
    for (std::size_t i = 0; i < reply.childCount; ++i)
        reply.children.push_back(ReadAddress(frame, 11 + 2 * i));
    return reply;
}

NodeAnnounce DecodeNodeAnnounce(const PayloadReader& frame) {
    // Laid out like a node-info reply up to byte 9, but byte 10 is the device type here, not a
    // child count.
    return {ReadAddress(frame, 0), ReadIeee(frame, 2), frame.payload(10)};
}

AdcReply DecodeAdc(const PayloadReader& frame) {
    return {ReadAddress(frame, 0), {frame.payload(2), frame.payload(3)}};
}

NodeDataReply DecodeNodeData(const PayloadReader& frame) {
    NodeDataReply reply;
    reply.address = ReadAddress(frame, 0);
    // The number of data bytes comes from this inner count, not from the frame's length byte; when
    // it promises more than arrived, the rest is filled with zeros.
    reply.count = frame.payload(2);
    reply.data.reserve(reply.count);
    for (std::size_t i = 0; i < reply.count; ++i)
        reply.data.push_back(frame.payload(3 + i));
    return reply;
}

SetSerialReply DecodeSetSerial(const PayloadReader& frame) {
    // This reply carries no address: its text starts at payload byte 0.
    return {{static_cast<char>(frame.payload(0)), static_cast<char>(frame.payload(1))}};
}

FileDataBlock DecodeFileData(const PayloadReader& frame) {
    FileDataBlock block;
    block.kind = frame.payload(2);
    // File blocks have no inner count, so the frame's length byte sets the size: a length of 10
    // gives 7 data bytes, payload 3 to 9. The test for more than 3 also keeps the unsigned n - 3
    // from wrapping around on a short frame.
    const std::size_t n = frame.length();
    if (n > 3) {
        block.data.reserve(n - 3);
        for (std::size_t i = 3; i < n; ++i)
            block.data.push_back(frame.payload(i));
    }
    return block;
}

}  // namespace pellicor
