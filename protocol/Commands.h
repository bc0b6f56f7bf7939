#pragma once
// The command set of the serial protocol: codes, request builders, reply decoders, the text
// forms of addresses, the hex-pair rule and the line-setting and channel tables. Plain C++.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pellicor {

// Command codes. Replies carry the code of the request they answer.
inline constexpr std::uint8_t CMD_IDENTIFY = 0x01;
inline constexpr std::uint8_t CMD_NODE_INFO = 0x11;
inline constexpr std::uint8_t CMD_ADDRESS_LIST = 0x13;
inline constexpr std::uint8_t CMD_NODE_TYPE = 0x15;
inline constexpr std::uint8_t CMD_NODE_DATA = 0x43;
inline constexpr std::uint8_t CMD_FILE_DATA = 0x46;
inline constexpr std::uint8_t CMD_SET_SERIAL = 0x4A;
inline constexpr std::uint8_t CMD_ADC = 0x4D;
inline constexpr std::uint8_t CMD_FILE_SEND = 0x56;
inline constexpr std::uint8_t CMD_ADD_SHORT_ADDRESS = 0x5E;
inline constexpr std::uint8_t CMD_DIGITAL = 0x9C;
inline constexpr std::uint8_t CMD_SET_PAN_ID = 0xF2;
inline constexpr std::uint8_t CMD_SET_CHANNEL_MASK = 0xF3;
inline constexpr std::uint8_t CMD_NODE_ANNOUNCE = 0xF9;

// Device type byte.
inline constexpr std::uint8_t kTypeCoordinator = 0;
inline constexpr std::uint8_t kTypeRouter = 1;
inline constexpr std::uint8_t kTypeEndDevice = 2;
inline constexpr std::uint8_t kTypeCleared = 3;  // a table entry cleared before discovery

using Bytes = std::vector<std::uint8_t>;
using ShortAddress = std::array<std::uint8_t, 2>;  // byte 0, byte 1 as received
using IeeeAddress = std::array<std::uint8_t, 8>;   // least significant byte first, as received

// ---- Frames -------------------------------------------------------------------------------

// The most payload bytes a frame's length byte can count.
inline constexpr std::size_t kMaxPayload = 255;

// XOR of direction, command, length and payload.
std::uint8_t CheckByte(std::uint8_t direction, std::uint8_t command,
                       std::span<const std::uint8_t> payload);
// 02 direction command N payload check. The payload holds at most 255 bytes.
Bytes BuildFrame(std::uint8_t direction, std::uint8_t command,
                 std::span<const std::uint8_t> payload);
// A request (direction 0x00).
Bytes BuildRequest(std::uint8_t command, std::span<const std::uint8_t> payload = {});

// ---- Text rules ---------------------------------------------------------------------------

// '0'..'9' 0..9, 'A'..'F' and 'a'..'f' 10..15, anything else (the zero byte too) 255.
std::uint8_t HexDigitValue(char c);
// (first × 16 + second) mod 256: "1A" 0x1A, "z1" 0xF1.
std::uint8_t HexPairToByte(char first, char second);
// Characters 2k and 2k+1 of text, a missing character counting as the zero byte.
std::uint8_t HexPairAt(std::string_view text, std::size_t pair);
// Characters 0-1 and 2-3 of a "Short address" text.
ShortAddress ShortAddressFromText(std::string_view text);
// "%02x%02x" of byte 0 and byte 1.
std::string ShortAddressText(const ShortAddress& address);
// 16 lowercase hex digits, most significant byte first.
std::string IeeeAddressText(const IeeeAddress& address);

// ---- Requests -----------------------------------------------------------------------------
// Each written by its command's request layout (protocol/CommandSet).

Bytes IdentifyRequest();                             // 02 00 01 00 01
Bytes AddressListRequest();                          // 02 00 13 00 13
Bytes NodeTypeRequest(const ShortAddress& address);  // 0x15
Bytes NodeInfoRequest(const ShortAddress& address);  // 0x11
Bytes AdcRequest(const ShortAddress& address);       // 0x4D
Bytes DigitalRequest(const ShortAddress& address);   // 0x9C
Bytes FileSendRequest(const ShortAddress& address);  // 0x56
Bytes AddShortAddressRequest(std::uint8_t state);    // 0x5E, 0 or 1
// 0x4A: the data-mode byte is the index (device editor) or index + 1 (adapter configuration).
Bytes SetSerialRequest(const ShortAddress& address, std::uint8_t baudCode, std::uint8_t flowControl,
                       std::uint8_t dataModeByte);
// 0xF2 from the PAN ID as typed: characters 1-2 and 3-4 by the hex-pair rule (missing
// characters count as the zero byte, so "12" gives 12 EF).
Bytes SetPanIdRequest(std::string_view panIdText);
// 0xF3, the mask most significant byte first.
Bytes SetChannelMaskRequest(std::uint32_t mask);

// ---- Replies ------------------------------------------------------------------------------
// Decoders take a frame from its direction byte on (0x10, command, N, payload). Bytes that the
// frame does not carry read as 0, as in the dispatcher's zero-padded working copy.

class PayloadReader {
  public:
    explicit PayloadReader(std::span<const std::uint8_t> frameBytes) : bytes_(frameBytes) {}
    std::uint8_t command() const { return at(1); }
    std::uint8_t length() const { return at(2); }
    // Payload byte k, 0 beyond the frame.
    std::uint8_t payload(std::size_t k) const { return at(3 + k); }

  private:
    std::uint8_t at(std::size_t i) const { return i < bytes_.size() ? bytes_[i] : 0; }
    std::span<const std::uint8_t> bytes_;
};

struct AddressListReply {
    std::uint8_t count = 0;               // as received, up to 255
    std::vector<ShortAddress> addresses;  // count entries
};
struct NodeTypeReply {
    ShortAddress address{};
    std::uint8_t deviceType = 0;
};
struct NodeInfoReply {
    ShortAddress address{};
    IeeeAddress ieee{};
    std::uint8_t childCount = 0;         // as received
    std::vector<ShortAddress> children;  // childCount entries
};
struct NodeAnnounce {
    ShortAddress address{};
    IeeeAddress ieee{};
    std::uint8_t deviceType = 0;
};
struct AdcReply {
    ShortAddress address{};
    std::array<std::uint8_t, 2> value{};
};
struct NodeDataReply {
    ShortAddress address{};
    std::uint8_t count = 0;
    std::vector<std::uint8_t> data;  // count bytes, 0 where the frame ends early
};
struct SetSerialReply {
    std::array<char, 2> text{};
};
struct FileDataBlock {
    std::uint8_t kind = 0;           // 1, 5 new file; 2, 4 append; others nothing
    std::vector<std::uint8_t> data;  // payload bytes 3 .. N-1 (none when N < 4)
};

AddressListReply DecodeAddressList(const PayloadReader& frame);
NodeTypeReply DecodeNodeType(const PayloadReader& frame);
NodeInfoReply DecodeNodeInfo(const PayloadReader& frame);
NodeAnnounce DecodeNodeAnnounce(const PayloadReader& frame);
AdcReply DecodeAdc(const PayloadReader& frame);
NodeDataReply DecodeNodeData(const PayloadReader& frame);
SetSerialReply DecodeSetSerial(const PayloadReader& frame);
FileDataBlock DecodeFileData(const PayloadReader& frame);

}  // namespace pellicor
