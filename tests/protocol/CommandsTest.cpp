// Request frames byte for byte, the hex-pair rule, address texts and the reply decoders.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/SendFrame.h"
#include "protocol/Commands.h"
#include "protocol/Tables.h"

namespace pellicor {
namespace {

// Checks the byte layer between the manager and the adapter in both directions, without a port.
// Requests are compared with frames written out by hand: 0x02, a zero byte, the command, the
// payload length, the payload and a check byte. Replies take the opposite path: a literal frame
// without start or check byte goes through PayloadReader into a decoder, and the decoded fields
// are compared. The hex-pair and address-text tests cover the conversions both directions lean on,
// since row texts become payload bytes and reply bytes become texts. The tests share no state and
// can run in any order.
struct RequestCase {
    const char* what;
    // Filled while the table is being initialised, so every builder has run before the first
    // comparison.
    Bytes built;
    Bytes expected;
};

// The frames that go on the line for every kind of request, as the adapter must receive them.
TEST(Requests, FramesOnTheLine) {
    // The check byte is the XOR of everything after the start byte. For Digital to 796f that is
    // 0x9C ^ 0x02 ^ 0x79 ^ 0x6F = 0x88. SetSerialRequest puts its last argument into the frame
    // unchanged: 8,N,1 goes out as 1 from the configuration and as 0 from the editor, so the added
    // one belongs to the caller. Channel masks travel high byte first with the bit of the channel
    // number set: index 4 is channel 15, 1 << 15, hence 00 00 80 00. Index -1 gives the same mask
    // as index 0.
    const RequestCase cases[] = {
        {"address list", AddressListRequest(), {0x02, 0x00, 0x13, 0x00, 0x13}},
        {"identify", IdentifyRequest(), {0x02, 0x00, 0x01, 0x00, 0x01}},
        {"node type 1234",
         NodeTypeRequest({0x12, 0x34}),
         {0x02, 0x00, 0x15, 0x02, 0x12, 0x34, 0x31}},
        {"node info 1234",
         NodeInfoRequest({0x12, 0x34}),
         {0x02, 0x00, 0x11, 0x02, 0x12, 0x34, 0x35}},
        {"digital to row 796f",
         DigitalRequest(ShortAddressFromText("796f")),
         {0x02, 0x00, 0x9C, 0x02, 0x79, 0x6F, 0x88}},
        {"adc to row 796f",
         AdcRequest(ShortAddressFromText("796f")),
         {0x02, 0x00, 0x4D, 0x02, 0x79, 0x6F, 0x59}},
        {"file send to 796f",
         FileSendRequest({0x79, 0x6F}),
         {0x02, 0x00, 0x56, 0x02, 0x79, 0x6F, 0x54 ^ 0x79 ^ 0x6F}},
        {"add short address checked",
         AddShortAddressRequest(1),
         {0x02, 0x00, 0x5E, 0x01, 0x01, 0x5E}},
        {"add short address unchecked",
         AddShortAddressRequest(0),
         {0x02, 0x00, 0x5E, 0x01, 0x00, 0x5F}},
        {"adapter 9600 no flow 8,N,1 from configuration",
         SetSerialRequest({0, 0}, 1, 0, 0 + 1),
         {0x02, 0x00, 0x4A, 0x05, 0x00, 0x00, 0x01, 0x00, 0x01, 0x4F}},
        {"adapter 9600 no flow 8,N,1 from the editor",
         SetSerialRequest({0, 0}, 1, 0, 0),
         {0x02, 0x00, 0x4A, 0x05, 0x00, 0x00, 0x01, 0x00, 0x00, 0x4E}},
        {"editor: 796f 19200 flow 8,E,1",
         SetSerialRequest({0x79, 0x6F}, 2, 1, 2),
         {0x02, 0x00, 0x4A, 0x05, 0x79, 0x6F, 0x02, 0x01, 0x02, 0x58}},
        {"configuration: 115200 flow 8,E,1",
         SetSerialRequest({0, 0}, 5, 1, 2 + 1),
         {0x02, 0x00, 0x4A, 0x05, 0x00, 0x00, 0x05, 0x01, 0x03, 0x48}},
        {"PAN ID 1234", SetPanIdRequest("1234"), {0x02, 0x00, 0xF2, 0x02, 0x12, 0x34, 0xD6}},
        {"PAN ID abCD", SetPanIdRequest("abCD"), {0x02, 0x00, 0xF2, 0x02, 0xAB, 0xCD, 0x96}},
        {"PAN ID 12", SetPanIdRequest("12"), {0x02, 0x00, 0xF2, 0x02, 0x12, 0xEF, 0x0D}},
        {"PAN ID empty", SetPanIdRequest(""), {0x02, 0x00, 0xF2, 0x02, 0xEF, 0xEF, 0xF0}},
        {"PAN ID beyond four characters",
         SetPanIdRequest("123456"),
         {0x02, 0x00, 0xF2, 0x02, 0x12, 0x34, 0xD6}},
        {"channel 11",
         SetChannelMaskRequest(ChannelMaskForIndex(0)),
         {0x02, 0x00, 0xF3, 0x04, 0x00, 0x00, 0x08, 0x00, 0xFF}},
        {"no channel selected",
         SetChannelMaskRequest(ChannelMaskForIndex(-1)),
         {0x02, 0x00, 0xF3, 0x04, 0x00, 0x00, 0x08, 0x00, 0xFF}},
        {"channel 15",
         SetChannelMaskRequest(ChannelMaskForIndex(4)),
         {0x02, 0x00, 0xF3, 0x04, 0x00, 0x00, 0x80, 0x00, 0x77}},
        {"channel 26",
         SetChannelMaskRequest(ChannelMaskForIndex(15)),
         {0x02, 0x00, 0xF3, 0x04, 0x04, 0x00, 0x00, 0x00, 0xF3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.built, c.expected) << c.what;
}

// Without a payload a request is five bytes and its check byte equals the command, whatever it is.
TEST(Requests, WithoutPayloadTheCheckIsTheCommand) {
    // The counter is wider than a byte on purpose: a std::uint8_t would wrap from 255 to 0 and the
    // loop would not end.
    for (unsigned command = 0; command < 256; ++command) {
        const auto c = static_cast<std::uint8_t>(command);
        // The length byte is 0 and so adds nothing to the XOR, which leaves the command itself.
        // The parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ(BuildRequest(c), (Bytes{0x02, 0x00, c, 0x00, c}));
    }
}

// The length field is a single byte, so 255 is the largest payload it can announce; with the five
// framing bytes the frame has 260.
TEST(Requests, LongestPayloadIsFramedWhole) {
    Bytes payload(255);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i);
    const Bytes frame = BuildRequest(0x46, payload);
    // An assertion rather than an expectation, because the lines below index into the frame and
    // rely on its size.
    ASSERT_EQ(frame.size(), 260u);
    EXPECT_EQ(frame[3], 255);
    // Recomputed from the frame, leaving out the start byte and the check byte itself. The values
    // 0 to 254 XOR to 0xFF, which cancels the length 0xFF, so the result is 0x46 again.
    std::uint8_t check = 0;
    for (std::size_t i = 1; i + 1 < frame.size(); ++i)
        check ^= frame[i];
    EXPECT_EQ(frame.back(), check);
}

TEST(HexPair, Rule) {
    // Worked for 'z' and '1': 255 * 16 + 1 = 4081 = 0xFF1, and the low byte is 0xF1. A bad second
    // digit also carries into the first: '1' and 'z' give 16 + 255 = 271 = 0x10F, so 0x0F.
    struct Case {
        char first, second;
        std::uint8_t value;
    } const cases[] = {
        {'1', 'A', 0x1A},
        {'a', 'f', 0xAF},
        {'F', 'F', 0xFF},
        {'0', '0', 0x00},
        // Any other character counts 255: (a * 16 + b) mod 256.
        {'z', '1', 0xF1},
        {'1', 'z', 0x0F},
        {'g', 'G', 0xEF},
        {'1', '\0', 0x0F},
        {'\0', '\0', 0xEF},
        {' ', '5', 0xF5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexPairToByte(c.first, c.second), c.value)
            << "'" << c.first << "' '" << c.second << "'";
    }
    // Short texts: the missing characters count as the zero byte.
    EXPECT_EQ(ShortAddressFromText("796f"), (ShortAddress{0x79, 0x6F}));
    // The second pair is two zero bytes: 255 * 16 + 255 = 0x10EF, cut to 0xEF.
    EXPECT_EQ(ShortAddressFromText("79"), (ShortAddress{0x79, 0xEF}));
    EXPECT_EQ(ShortAddressFromText(""), (ShortAddress{0xEF, 0xEF}));
}

TEST(AddressTexts, ShownMostSignificantFirstInLowerCase) {
    // The eight IEEE bytes are held lowest first and must be reversed for the text, while a short
    // address is shown in the order of its bytes.
    EXPECT_EQ(IeeeAddressText({0x04, 0x03, 0x02, 0x01, 0x00, 0x4B, 0x12, 0x00}),
              "00124b0001020304");
    EXPECT_EQ(ShortAddressText({0x79, 0x6F}), "796f");
    // 0x0C must keep its leading zero, or the text could not be cut into pairs again.
    EXPECT_EQ(ShortAddressText({0xAB, 0x0C}), "ab0c");
    // Text and bytes go both ways for a list row.
    EXPECT_EQ(ShortAddressText(ShortAddressFromText("ab0c")), "ab0c");
}

// Decoders read a frame from its direction byte on; bytes it does not carry read as 0.
TEST(Replies, Decoders) {
    // The third byte counts the payload: 2 for the address, 8 for the IEEE address, 1 for the
    // child count and 2 for each of two children make 15, 0x0F.
    const Bytes nodeInfo = {0x10, 0x11, 0x0F, 0x79, 0x6F, 0x04, 0x03, 0x02, 0x01,
                            0x00, 0x4B, 0x12, 0x00, 0x02, 0xAA, 0xBB, 0xCC, 0xDD};
    const NodeInfoReply info = DecodeNodeInfo(PayloadReader(nodeInfo));
    EXPECT_EQ(info.address, (ShortAddress{0x79, 0x6F}));
    EXPECT_EQ(IeeeAddressText(info.ieee), "00124b0001020304");
    EXPECT_EQ(info.childCount, 2);
    EXPECT_EQ(info.children, (std::vector<ShortAddress>{{0xAA, 0xBB}, {0xCC, 0xDD}}));

    const Bytes list = {0x10, 0x13, 0x05, 0x02, 0x12, 0x34, 0x56, 0x78};
    const AddressListReply addresses = DecodeAddressList(PayloadReader(list));
    EXPECT_EQ(addresses.count, 2);
    EXPECT_EQ(addresses.addresses, (std::vector<ShortAddress>{{0x12, 0x34}, {0x56, 0x78}}));

    const Bytes announce = {0x10, 0xF9, 0x0B, 0x01, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 0x02};
    const NodeAnnounce node = DecodeNodeAnnounce(PayloadReader(announce));
    EXPECT_EQ(node.address, (ShortAddress{0x01, 0x02}));
    EXPECT_EQ(IeeeAddressText(node.ieee), "0807060504030201");
    EXPECT_EQ(node.deviceType, kTypeEndDevice);

    const Bytes type = {0x10, 0x15, 0x03, 0x79, 0x6F, 0x01};
    EXPECT_EQ(DecodeNodeType(PayloadReader(type)).deviceType, kTypeRouter);

    const Bytes adc = {0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF};
    const AdcReply value = DecodeAdc(PayloadReader(adc));
    // The reading is two bytes, high byte first, so it can be shown with the same four-digit
    // formatting as an address.
    EXPECT_EQ(ShortAddressText(value.address) + " " + ShortAddressText(value.value), "796f 01ff");

    const Bytes serial = {0x10, 0x4A, 0x02, 'O', 'K'};
    EXPECT_EQ(DecodeSetSerial(PayloadReader(serial)).text, (std::array<char, 2>{'O', 'K'}));

    // The kind is the third payload byte and the data starts at the fourth; the two 0xEE bytes
    // before them do not show up in the data.
    const Bytes file = {0x10, 0x46, 0x06, 0xEE, 0xEE, 0x05, 'a', 'b', 'c'};
    const FileDataBlock block = DecodeFileData(PayloadReader(file));
    EXPECT_EQ(block.kind, 5);
    EXPECT_EQ(block.data, (Bytes{'a', 'b', 'c'}));
}

TEST(Replies, ShortFramesReadAsZero) {
    // Node data claims 4 bytes but the frame ends after 2 of them.
    const Bytes data = {0x10, 0x43, 0x05, 0x79, 0x6F, 0x04, 0x11, 0x22};
    const NodeDataReply reply = DecodeNodeData(PayloadReader(data));
    EXPECT_EQ(reply.count, 4);
    // The count in the reply sets the size of the result, and the two bytes that did not arrive
    // are filled with zeros.
    EXPECT_EQ(reply.data, (Bytes{0x11, 0x22, 0x00, 0x00}));

    // An address list claiming more entries than it carries.
    const Bytes list = {0x10, 0x13, 0x03, 0x02, 0x12, 0x34};
    // The second entry is still present, as address 0000, so the list length matches the count of
    // 2.
    EXPECT_EQ(DecodeAddressList(PayloadReader(list)).addresses,
              (std::vector<ShortAddress>{{0x12, 0x34}, {0x00, 0x00}}));

    // A file block of fewer than four payload bytes carries no data.
    const Bytes file = {0x10, 0x46, 0x03, 0x00, 0x00, 0x02};
    EXPECT_TRUE(DecodeFileData(PayloadReader(file)).data.empty());

    // An empty frame decodes to zeros everywhere.
    const NodeInfoReply empty = DecodeNodeInfo(PayloadReader({}));
    EXPECT_EQ(empty.ieee, IeeeAddress{});
    // The child count itself reads as 0, so no zero-filled children are added.
    EXPECT_TRUE(empty.children.empty());
}

}  // namespace
}  // namespace pellicor
