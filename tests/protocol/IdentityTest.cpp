// Decoding the adapter's identity reply from the raw bytes the configuration dialog reads.

#include <gtest/gtest.h>

#include <vector>

#include "protocol/Identity.h"

namespace pellicor {
namespace {

// A 20-byte identity reply: header, IEEE 01..08, PAN ID 34 12, the given mask, the device type.
std::vector<std::uint8_t> Reply(std::uint8_t length, std::array<std::uint8_t, 4> mask,
                                std::uint8_t type) {
    // The vector has 20 bytes whatever length says: the argument only sets the byte at index 3, so
    // a case with length 1 or 0 still carries all the other fields. The closing 0x5A is the same
    // in every reply too.
    return {0x02, 0x10, 0x01, length, 0x01,    0x02,    0x03,    0x04,    0x05, 0x06,
            0x07, 0x08, 0x34, 0x12,   mask[0], mask[1], mask[2], mask[3], type, 0x5A};
}

TEST(Identity, Decoding) {
    // The mask is sent highest byte first, unlike the IEEE address and the PAN ID: 00 00 08 00 is
    // 0x00000800, which is bit 11 and so channel 11.
    constexpr std::array<std::uint8_t, 4> ch11{0x00, 0x00, 0x08, 0x00};
    constexpr std::array<std::uint8_t, 4> ch26{0x04, 0x00, 0x00, 0x00};
    constexpr std::array<std::uint8_t, 4> ch11and12{0x00, 0x00, 0x18, 0x00};
    constexpr std::array<std::uint8_t, 4> none{0x00, 0x00, 0x00, 0x00};

    struct Case {
        const char* what;
        std::vector<std::uint8_t> reply;
        bool device;
        const char* type;
        // This is an index counted from channel 11, so channel 26 gives 26 - 11 = 15. It is empty
        // when the mask has no channel bit or two of them.
        std::optional<int> channel;
    } const cases[] = {
        {"coordinator on channel 11", Reply(15, ch11, 0), true, "Type: Coordinator", 0},
        {"router on channel 26", Reply(15, ch26, 1), true, "Type: Router", 15},
        {"end device", Reply(15, ch11, 2), true, "Type: End device", 0},
        {"any other type", Reply(15, ch11, 7), true, "Type: End device", 0},
        {"two channel bits", Reply(15, ch11and12, 0), true, "Type: Coordinator", std::nullopt},
        {"no channel bit", Reply(15, none, 0), true, "Type: Coordinator", std::nullopt},
        {"any non-zero length", Reply(1, ch11, 0), true, "Type: Coordinator", 0},
        {"length byte 0", Reply(0, ch11, 0), false, "", std::nullopt},
        {"length byte 0, nothing else", std::vector<std::uint8_t>(125, 0), false, "", std::nullopt},
        {"nothing received", {}, false, "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto info = DecodeIdentity(c.reply);
        // The two must agree before the loop goes on, since the checks below dereference info.
        ASSERT_EQ(info.has_value(), c.device) << c.what;
        if (!info)
            continue;
        // Address bytes come lowest first and the text shows them highest first: 01..08 reads
        // 0807060504030201, and the PAN ID bytes 34 12 read 1234.
        EXPECT_EQ(info->ieeeText, "0807060504030201") << c.what;
        EXPECT_EQ(info->panIdText, "1234") << c.what;
        EXPECT_EQ(info->typeText, c.type) << c.what;
        EXPECT_EQ(info->channelIndex, c.channel) << c.what;
    }
}

TEST(Identity, ShortReplyReadsZeros) {
    // Only the header and two IEEE bytes came: the rest counts as 0.
    const std::vector<std::uint8_t> reply = {0x02, 0x10, 0x01, 0x0F, 0xAB, 0xCD};
    const auto info = DecodeIdentity(reply);
    ASSERT_TRUE(info);
    // AB and CD are the two lowest bytes of the address, so they end the text as cdab, behind
    // twelve zeros for the six bytes that did not come.
    EXPECT_EQ(info->ieeeText, "000000000000cdab");
    EXPECT_EQ(info->panIdText, "0000");
    // A missing type byte counts as 0, which is the coordinator, while a missing mask has no bit
    // set and so gives no channel.
    EXPECT_EQ(info->typeText, "Type: Coordinator");
    EXPECT_EQ(info->channelIndex, std::nullopt);
}

}  // namespace
}  // namespace pellicor
