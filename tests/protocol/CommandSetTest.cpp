// The command set's rows: each code once, each request builder writing its row's layout, and
// each reply decoder reading back what its row's layout puts in a frame.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "protocol/CommandSet.h"

namespace pellicor {
namespace {

// The insert() of a set returns false in .second for a value it already holds, which is how a
// repeated code or name shows. Each row is then held to its own flags: it travels in at least one
// direction, has a decoder exactly when it has a reply, and a request text exactly when it has a
// request.
TEST(CommandSet, EachCodeOnceAndFoundByItsCode) {
    std::set<int> codes;
    std::set<std::string_view> names;
    for (const CommandRow& row : CommandRows()) {
        EXPECT_TRUE(codes.insert(row.code).second) << "code " << int(row.code) << " twice";
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
        EXPECT_TRUE(row.request.sent || row.reply.sent) << row.name << " goes nowhere";
        EXPECT_EQ(row.decode != nullptr, row.reply.sent) << row.name;
        EXPECT_EQ(row.requestText.empty(), !row.request.sent) << row.name;
    }
    // The full list is pinned here, so adding or removing a row has to be matched by a change to
    // this set.
    EXPECT_EQ(codes, (std::set<int>{0x01, 0x11, 0x13, 0x15, 0x43, 0x46, 0x4A, 0x4D, 0x56, 0x5E,
                                    0x9C, 0xF2, 0xF3, 0xF9}));
    // An int counter is needed: a std::uint8_t would wrap from 255 to 0 and the loop would never
    // end. Codes without a row must give nullptr.
    for (int code = 0; code < 256; ++code) {
        const CommandRow* row = FindCommand(static_cast<std::uint8_t>(code));
        EXPECT_EQ(row != nullptr, codes.count(code) == 1) << code;
        if (row != nullptr) {
            EXPECT_EQ(row->code, code);
        }
    }
}

// One call of a builder, with the values its frame must carry, listed in the order of the row's
// fields.
struct BuilderCase {
    std::uint8_t code;
    Bytes built;                        // by the builder of Commands.h
    std::vector<std::uint64_t> fields;  // what the row's layout reads back from it
};

// Every request Pellicor sends, by its builder: the frame is the row's layout filled with the
// builder's arguments, and reading the layout gives them back.
TEST(CommandSet, EachBuilderWritesItsRowsLayout) {
    // The arguments are chosen so that swapped bytes or fields show: 0x12 and 0x34 differ, and the
    // serial request has 5, 1 and 3 in its one-byte fields. The PAN ID is given as hexadecimal
    // text in mixed case, "12aB", and must come out as the number 0x12AB.
    const BuilderCase cases[] = {
        {0x01, IdentifyRequest(), {}},
        {0x13, AddressListRequest(), {}},
        {0x11, NodeInfoRequest({0x12, 0x34}), {0x1234}},
        {0x15, NodeTypeRequest({0x79, 0x6F}), {0x796F}},
        {0x4D, AdcRequest({0x79, 0x6F}), {0x796F}},
        {0x56, FileSendRequest({0xAB, 0x01}), {0xAB01}},
        {0x9C, DigitalRequest({0x00, 0xFF}), {0x00FF}},
        {0x5E, AddShortAddressRequest(1), {1}},
        {0x4A, SetSerialRequest({0x79, 0x6F}, 5, 1, 3), {0x796F, 5, 1, 3}},
        {0xF2, SetPanIdRequest("12aB"), {0x12AB}},
        {0xF3, SetChannelMaskRequest(0x00000800), {0x00000800}},
        {0xF3, SetChannelMaskRequest(0x04000000), {0x04000000}},
    };
    // Collects the codes tried, so that the loop at the end can find a request row that no case
    // covers.
    std::set<int> covered;
    for (const BuilderCase& c : cases) {
        const CommandRow* row = FindCommand(c.code);
        ASSERT_NE(row, nullptr) << int(c.code);
        ASSERT_TRUE(row->request.sent) << row->name;
        covered.insert(c.code);
        EXPECT_EQ(c.built, RequestFrame(*row, c.fields)) << row->name;
        // The smallest frame has five bytes: 0x02, 0x00, the code, the payload length and the
        // closing check byte. This has to hold before the bytes are indexed below.
        ASSERT_GE(c.built.size(), 5u);
        EXPECT_EQ(c.built[0], 0x02);
        EXPECT_EQ(c.built[1], 0x00);
        EXPECT_EQ(c.built[2], c.code);
        EXPECT_EQ(c.built[3], row->request.fixedSize()) << row->name;
        // Five bytes surround the payload. For 0x4A the payload is a two-byte address and three
        // single bytes, 5 in all, so the frame has 10.
        EXPECT_EQ(c.built.size(), row->request.fixedSize() + 5) << row->name;
        // PayloadReader expects the frame without its leading 0x02, hence subspan(1).
        EXPECT_EQ(ReadFields(row->request, PayloadReader(std::span(c.built).subspan(1))), c.fields)
            << row->name;
    }
    for (const CommandRow& row : CommandRows()) {
        if (row.request.sent) {
            EXPECT_EQ(covered.count(row.code), 1u) << row.name << " has no builder case";
        }
    }
}

// What a decoded reply holds, field by field in its layout's order (nothing for a field the
// decoder does not keep), and the entries after the fixed fields as bytes.
struct Readback {
    // The position matters: entry i is compared with field i of the row's layout, so each Read()
    // below must list its values in that order.
    std::vector<std::optional<std::uint64_t>> fields;
    Bytes tail;
};

// High byte first: {0x12, 0x34} gives 0x1234.
std::uint64_t Value(const ShortAddress& a) {
    return std::uint64_t{a[0]} << 8 | a[1];
}
// Low byte first, the opposite of a short address: byte 0 ends up in the lowest eight bits. Each
// byte is widened to 64 bits before the shift, which goes up to 56.
std::uint64_t Value(const IeeeAddress& ieee) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < ieee.size(); ++i)
        value |= std::uint64_t{ieee[i]} << (8 * i);
    return value;
}
Bytes Flat(const std::vector<ShortAddress>& addresses) {
    Bytes bytes;
    for (const ShortAddress& a : addresses)
        bytes.insert(bytes.end(), a.begin(), a.end());
    return bytes;
}

// The Read() overloads are picked by std::visit from the type a row's decoder returned. A new
// reply type needs an overload here, with its fields in layout order.
Readback Read(const IdentifyReply& r) {
    return {{Value(r.ieee), r.panId, r.channelMask, r.deviceType}, {}};
}
Readback Read(const AddressListReply& r) {
    return {{r.count}, Flat(r.addresses)};
}
Readback Read(const NodeTypeReply& r) {
    return {{Value(r.address), r.deviceType}, {}};
}
Readback Read(const NodeInfoReply& r) {
    return {{Value(r.address), Value(r.ieee), r.childCount}, Flat(r.children)};
}
Readback Read(const NodeAnnounce& r) {
    return {{Value(r.address), Value(r.ieee), r.deviceType}, {}};
}
Readback Read(const AdcReply& r) {
    return {{Value(r.address), std::uint64_t{r.value[0]} << 8 | r.value[1]}, {}};
}
Readback Read(const NodeDataReply& r) {
    return {{Value(r.address), r.count}, r.data};
}
Readback Read(const SetSerialReply& r) {
    // The characters go through std::uint8_t first: where char is signed, one above 0x7F would
    // otherwise be sign-extended and fill the upper bits of the value.
    return {{std::uint64_t{static_cast<std::uint8_t>(r.text[0])} << 8 |
             static_cast<std::uint8_t>(r.text[1])},
            {}};
}
Readback Read(const FileDataBlock& r) {
    // The decoded block does not keep the first field, so it is given as nullopt and the
    // comparison skips it. It still takes its place, to keep the kind at index 1.
    return {{std::nullopt, r.kind}, r.data};
}

// Every reply the adapter sends: a frame laid out by its row, with a distinct value in every
// field (a count of 2 before a list), is read back by the row's decoder.
TEST(CommandSet, EachDecoderReadsBackItsRowsLayout) {
    for (const CommandRow& row : CommandRows()) {
        if (!row.reply.sent)
            continue;
        const auto& fields = row.reply.fields;
        // With these two tails the last fixed field is the number of entries that follow, so it
        // cannot take an arbitrary value.
        const bool counted =
            row.reply.tail == PayloadTail::Addresses || row.reply.tail == PayloadTail::Data;
        std::vector<std::uint64_t> values;
        // The counter runs on across the fields, so no two bytes are alike: two fields of two
        // bytes get 0xC1C2 and 0xC3C4. All these bytes also have their top bit set, which exposes
        // a sign extension.
        std::uint64_t next = 0xC1;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::size_t size = FieldSize(fields[i].kind);
            std::uint64_t value = 0;
            for (std::size_t b = 0; b < size; ++b)
                value = value << 8 | next++;
            // The count of 2 fits both kinds of tail built below: two addresses of two bytes each,
            // or two data bytes.
            values.push_back(counted && i + 1 == fields.size() ? 2 : value);
        }
        Bytes tail;
        if (row.reply.tail == PayloadTail::Addresses)
            tail = {0x11, 0x22, 0x33, 0x44};
        else if (row.reply.tail != PayloadTail::None)
            tail = {0x55, 0x66};
        // WriteFields lays out only the fixed fields. The tail is appended by hand after the size
        // check.
        Bytes payload = WriteFields(row.reply, values);
        ASSERT_EQ(payload.size(), row.reply.fixedSize()) << row.name;
        payload.insert(payload.end(), tail.begin(), tail.end());
        const Bytes frame = BuildFrame(0x10, row.code, payload);
        const PayloadReader reader{std::span(frame).subspan(1)};

        // The generic reader is checked before the row's own decoder, so a failure tells whether
        // the layout or the decoder is at odds with the frame.
        EXPECT_EQ(ReadFields(row.reply, reader), values) << row.name;
        const Readback back =
            std::visit([](const auto& reply) { return Read(reply); }, row.decode(reader));
        ASSERT_EQ(back.fields.size(), fields.size()) << row.name;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (back.fields[i].has_value()) {
                EXPECT_EQ(*back.fields[i], values[i]) << row.name << ": " << fields[i].name;
            }
        }
        // For a row without a tail both sides must be empty.
        EXPECT_EQ(back.tail, tail) << row.name;
    }
}

// The layouts' byte orders, pinned by literal bytes.
TEST(CommandSet, FieldsByteOrder) {
    constexpr PayloadField kAll[] = {{"a", FieldKind::Short},  {"b", FieldKind::Ieee},
                                     {"c", FieldKind::Byte},   {"d", FieldKind::Word},
                                     {"e", FieldKind::WordLe}, {"f", FieldKind::Mask},
                                     {"g", FieldKind::Chars}};
    const PayloadLayout layout{true, kAll};
    // One value for each kind of field. Word and WordLe get the same 0x1234, so only their byte
    // order tells them apart: 12 34 against 34 12. The IEEE address goes out from its lowest byte,
    // the mask from its highest.
    const std::vector<std::uint64_t> values = {0x796F, 0x00124B0001020304, 7,     0x1234,
                                               0x1234, 0x00000800,         0x4F4B};
    const Bytes expected = {0x79, 0x6F, 0x04, 0x03, 0x02, 0x01, 0x00, 0x4B, 0x12, 0x00, 0x07,
                            0x12, 0x34, 0x34, 0x12, 0x00, 0x00, 0x08, 0x00, 0x4F, 0x4B};
    // 2 + 8 + 1 + 2 + 2 + 4 + 2 bytes.
    EXPECT_EQ(layout.fixedSize(), 21u);
    EXPECT_EQ(WriteFields(layout, values), expected);
    // What PayloadReader takes: the frame from its second byte on, so the payload starts after
    // three bytes. The third is the payload's length.
    Bytes frame = {0x10, 0x00, 21};
    frame.insert(frame.end(), expected.begin(), expected.end());
    EXPECT_EQ(ReadFields(layout, PayloadReader(frame)), values);
    // Bytes the frame does not carry read as 0.
    const Bytes cut = {0x10, 0x00, 21, 0x79};
    // The length byte still says 21, but only 0x79 is there. It stays the high byte of its field,
    // giving 0x7900.
    EXPECT_EQ(ReadFields(layout, PayloadReader(cut)),
              (std::vector<std::uint64_t>{0x7900, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace pellicor
