// Decoding the adapter's identity reply from the raw bytes the configuration dialog reads.

#include <gtest/gtest.h>

#include <vector>

#include "protocol/Identity.h"

namespace pellicor {
namespace {

// A 20-byte identity reply: header, IEEE 01..08, PAN ID 34 12, the given mask, the device type.
std::vector<std::uint8_t> Reply(std::uint8_t length, std::array<std::uint8_t, 4> mask,
                                std::uint8_t type) {
    // The length byte is passed in rather than computed, so a case can make it disagree with the
    // 15 payload bytes (8 + 2 + 4 + 1). The last byte stays 0x5A while mask and type vary, so the
    // cases expect decoding without a matching check byte.
    return {0x02, 0x10, 0x01, length, 0x01,    0x02,    0x03,    0x04,    0x05, 0x06,
            0x07, 0x08, 0x34, 0x12,   mask[0], mask[1], mask[2], mask[3], type, 0x5A};
}

TEST(Identity, Decoding) {
    // The mask's bytes come highest first, and a channel's number is its bit: 00 00 08 00 is
    // 0x800, bit 11, and 04 00 00 00 is bit 26.
    constexpr std::array<std::uint8_t, 4> ch11{0x00, 0x00, 0x08, 0x00};
    constexpr std::array<std::uint8_t, 4> ch26{0x04, 0x00, 0x00, 0x00};
    constexpr std::array<std::uint8_t, 4> ch11and12{0x00, 0x00, 0x18, 0x00};
    constexpr std::array<std::uint8_t, 4> none{0x00, 0x00, 0x00, 0x00};

    using Type = IdentityInfo::Type;
    // The members after device have defaults, so a case that expects no device can stop there. The
    // channel index counts from channel 11: 11 has index 0 and 26 has index 15.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> reply;
        bool device;
        Type type = Type::Coordinator;
        const char* typeText = "";
        const char* typeName = "";
        std::uint32_t mask = 0;
        const char* maskText = "";
        std::optional<int> channelIndex = std::nullopt;
        std::optional<int> channel = std::nullopt;
    } const cases[] = {
        {"coordinator on channel 11", Reply(15, ch11, 0), true, Type::Coordinator,
         "Type: Coordinator", "coordinator", 0x800, "00000800", 0, 11},
        {"router on channel 26", Reply(15, ch26, 1), true, Type::Router, "Type: Router", "router",
         0x04000000, "04000000", 15, 26},
        {"end device", Reply(15, ch11, 2), true, Type::EndDevice, "Type: End device", "end device",
         0x800, "00000800", 0, 11},
        {"any other type", Reply(15, ch11, 7), true, Type::EndDevice, "Type: End device",
         "end device", 0x800, "00000800", 0, 11},
        {"two channel bits", Reply(15, ch11and12, 0), true, Type::Coordinator, "Type: Coordinator",
         "coordinator", 0x1800, "00001800", std::nullopt, std::nullopt},
        {"no channel bit", Reply(15, none, 0), true, Type::Coordinator, "Type: Coordinator",
         "coordinator", 0, "00000000", std::nullopt, std::nullopt},
        {"any non-zero length", Reply(1, ch11, 0), true, Type::Coordinator, "Type: Coordinator",
         "coordinator", 0x800, "00000800", 0, 11},
        {"length byte 0", Reply(0, ch11, 0), false},
        {"length byte 0, nothing else", std::vector<std::uint8_t>(125, 0), false},
        {"nothing received", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto info = DecodeIdentity(c.reply);
        // Both outcomes are checked here. Without a decoded identity there is nothing further to
        // compare, so the loop goes on to the next case.
        ASSERT_EQ(info.has_value(), c.device);
        if (!info)
            continue;
        // The address keeps the order of the wire, while its text starts from the last byte.
        EXPECT_EQ(info->ieee, (IeeeAddress{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}));
        EXPECT_EQ(info->ieeeText(), "0807060504030201");
        // The PAN ID comes low byte first: 34 12 is 0x1234.
        EXPECT_EQ(info->panId, 0x1234);
        EXPECT_EQ(info->panIdText(), "1234");
        EXPECT_EQ(info->type, c.type);
        EXPECT_EQ(info->typeText(), c.typeText);
        EXPECT_EQ(info->typeName(), c.typeName);
        EXPECT_EQ(info->channelMask, c.mask);
        EXPECT_EQ(info->maskText(), c.maskText);
        // An index or a channel exists only when exactly one channel bit is set; 0x1800 has two
        // and 0 has none, and both give nullopt.
        EXPECT_EQ(info->channelIndex(), c.channelIndex);
        EXPECT_EQ(info->channel(), c.channel);
    }
}

// The length byte 0x0F promises 15 payload bytes, but it only has to be non-zero for the reply to
// count as a device.
TEST(Identity, ShortReplyReadsZeros) {
    // Only the header and two IEEE bytes came: the rest counts as 0.
    const std::vector<std::uint8_t> reply = {0x02, 0x10, 0x01, 0x0F, 0xAB, 0xCD};
    const auto info = DecodeIdentity(reply);
    ASSERT_TRUE(info);
    // AB is the lowest byte and CD the next, with six zero bytes above them.
    EXPECT_EQ(info->ieeeText(), "000000000000cdab");
    EXPECT_EQ(info->panIdText(), "0000");
    // A missing type byte reads as 0, which is the coordinator's value, and a missing mask has no
    // channel bit.
    EXPECT_EQ(info->typeText(), "Type: Coordinator");
    EXPECT_EQ(info->channelIndex(), std::nullopt);
}

}  // namespace
}  // namespace pellicor
