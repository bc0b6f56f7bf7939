#pragma once
// The command set as data: a row per command code with its name, the layout of the request's
// payload (what Pellicor sends), the layout of the reply's (what the adapter sends) and the
// reply's decoder. The request builders of Commands.h write by these layouts, the frame console
// names, reads and summarises frames by them, and the dissector's command list
// (packaging/pellicor.lua) is checked against them. Plain C++.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/Commands.h"

namespace pellicor {

// What a field of a payload holds, and so its size and byte order.
enum class FieldKind : std::uint8_t {
    Short,   // a short address: 2 bytes, byte 0 first as received
    Ieee,    // an IEEE address: 8 bytes, least significant first
    Byte,    // 1 byte
    Word,    // 2 bytes, most significant first
    WordLe,  // 2 bytes, least significant first
    Mask,    // 4 bytes, most significant first
    Chars,   // 2 characters
};

inline constexpr std::size_t FieldSize(FieldKind kind) {
    switch (kind) {
        case FieldKind::Byte:
            return 1;
        case FieldKind::Ieee:
            return 8;
        case FieldKind::Mask:
            return 4;
        case FieldKind::Short:
        case FieldKind::Word:
        case FieldKind::WordLe:
        case FieldKind::Chars:
            return 2;
    }
    return 0;
}

struct PayloadField {
    std::string_view name;  // "short address", "baud code"
    FieldKind kind;
};

// What follows the fixed fields: nothing, as many short addresses or bytes as the last fixed
// field (a count) says, or every payload byte up to the length byte's count.
enum class PayloadTail : std::uint8_t { None, Addresses, Data, Rest };

struct PayloadLayout {
    bool sent = false;  // whether this side sends the command at all
    std::span<const PayloadField> fields{};
    PayloadTail tail = PayloadTail::None;

    // The bytes of the fixed fields: what a frame must carry for its layout.
    constexpr std::size_t fixedSize() const {
        std::size_t n = 0;
        for (const PayloadField& field : fields)
            n += FieldSize(field.kind);
        return n;
    }
    // Whether payload bytes 0 and 1 are the short address of the node the frame concerns.
    constexpr bool startsWithShort() const {
        return sent && !fields.empty() && fields.front().kind == FieldKind::Short;
    }
};

// The identity reply's payload as it stands (protocol/Identity reads the adapter's identity for
// the configuration).
struct IdentifyReply {
    IeeeAddress ieee{};
    std::uint16_t panId = 0;  // payload 8 (low) and 9 (high)
    std::uint32_t channelMask = 0;
    std::uint8_t deviceType = 0;  // as received
};
IdentifyReply DecodeIdentifyReply(const PayloadReader& frame);

// A decoded reply, of the type its command's decoder gives.
using Reply = std::variant<IdentifyReply, AddressListReply, NodeTypeReply, NodeInfoReply,
                           NodeAnnounce, AdcReply, NodeDataReply, SetSerialReply, FileDataBlock>;
using ReplyDecoder = Reply (*)(const PayloadReader& frame);

struct CommandRow {
    std::uint8_t code;
    std::string_view name;         // "CMD_ADC"
    std::string_view requestText;  // the request in words: "ADC request"
    PayloadLayout request;
    PayloadLayout reply;
    ReplyDecoder decode;  // null when the adapter never sends the command
};

// Every command, by code.
std::span<const CommandRow> CommandRows();
// The row of a code, or null for a code the command set does not have.
const CommandRow* FindCommand(std::uint8_t code);

// The fixed fields of a payload as numbers, in layout order (bytes beyond the frame read as 0):
// a short address as byte 0 × 256 + byte 1, an IEEE address least significant byte first, the
// characters first × 256 + second.
std::vector<std::uint64_t> ReadFields(const PayloadLayout& layout, const PayloadReader& frame);
// The payload of the fixed fields from their numbers, the inverse of ReadFields; a missing value
// counts as 0.
Bytes WriteFields(const PayloadLayout& layout, std::span<const std::uint64_t> values);
// The whole request of a row from the numbers of its request's fields.
Bytes RequestFrame(const CommandRow& row, std::span<const std::uint64_t> values);

}  // namespace pellicor
