/*
 * Checks how a text description of a simulated network becomes a SimNetwork, and the built-in
 * sample network. Good input is compared field by field. Bad input must give no network and an
 * exact message that starts with the file name, followed by the line number when a line is at
 * fault.
 */
#include "sim/NetworkFile.h"

#include <gtest/gtest.h>

namespace pellicor {
namespace {

TEST(NetworkFile, SampleNetwork) {
    const SimNetwork net = SampleNetwork();
    EXPECT_EQ(net.identity.panId, 0x1234);
    // Bit 11 alone is set, which stands for channel 11.
    EXPECT_EQ(net.identity.channelMask, 0x00000800u);
    EXPECT_EQ(net.identity.ieee, (IeeeAddress{0x00, 0x00, 0x00, 0x01, 0x00, 0x4b, 0x12, 0x00}));
    // The pair holds indexes, not values: baud index 1 is 9600 and data mode index 0 is 8,N,1.
    EXPECT_EQ(net.serial, (AdapterSerial{1, 0}));
    EXPECT_EQ(net.topLevel, (std::vector<ShortAddress>{{0x1a, 0x2b}, {0x2b, 0x3c}, {0x79, 0x6f}}));
    ASSERT_EQ(net.nodes.size(), 5u);
    const SimNode& first = net.nodes[0];
    EXPECT_EQ(first.deviceType, kTypeRouter);
    EXPECT_EQ(first.children, (std::vector<ShortAddress>{{0x3c, 0x4d}, {0x5e, 0x6f}}));
    const SimNode& last = net.nodes[4];
    EXPECT_EQ(IeeeAddressText(last.ieee), "00124b0001020304");
    EXPECT_EQ(last.adc, (std::array<std::uint8_t, 2>{0x01, 0xff}));
    EXPECT_EQ(last.deviceType, kTypeEndDevice);
}

// The text mixes both line endings, blank lines, comments and upper and lower case hex, none of
// which may change the result.
TEST(NetworkFile, FieldsFlagsAndTheDefaultList) {
    std::string error;
    const auto net = ParseNetwork(
        "  # a comment line\r\n"
        "adapter baud=38400 mode=8,E,1 mask=00001800 type=1 delay=40 count=12\r\n"
        "\r\n"
        "node short=ABCD type=1 children=0001,0002,0003,0004,0005,abcd   # loops back\n"
        "node short=0001 silent delay=3000\n"
        "node short=0002 no-info\n",
        "t.net", &error);
    ASSERT_TRUE(net) << error;
    // Counting from 0 in the accepted lists, 38400 is baud 3 and 8,E,1 is mode 2.
    EXPECT_EQ(net->serial, (AdapterSerial{3, 2}));
    EXPECT_EQ(net->identity.channelMask, 0x00001800u);
    EXPECT_EQ(net->replyDelayMs, 40u);
    // The count is kept as written, although the text describes three nodes.
    EXPECT_EQ(net->addressListCount, 12);
    // Children 0003, 0004 and 0005 have no node line of their own, and that is accepted.
    EXPECT_EQ(net->nodes[0].children.size(), 6u);
    EXPECT_FALSE(net->nodes[1].answers);
    EXPECT_EQ(net->nodes[1].replyDelayMs, 3000u);
    // A node marked no-info still answers other requests, while silent turns its answers off.
    EXPECT_TRUE(net->nodes[2].answers);
    EXPECT_FALSE(net->nodes[2].answersNodeInfo);
    // abcd is its own child, so no node is left over for the top level.
    EXPECT_TRUE(net->topLevel.empty());
}

TEST(NetworkFile, Waves) {
    std::string error;
    const auto net = ParseNetwork(
        "node short=0001 adc=0123 wave=sine,0100,0300,60\n"
        "node short=0002 wave=triangle,0000,ffff,2.5\n"
        "node short=0003 wave=sawtooth,0010,0020,0.25 silent\n"
        "node short=0004 wave=square,0001,0002,1\n"
        "node short=0005 wave=steps,0001,00FF,0002\n"
        "node short=0006 adc=0042\n",
        "w.net", &error);
    ASSERT_TRUE(net) << error;
    using Shape = SimWave::Shape;
    const auto& n = net->nodes;
    ASSERT_TRUE(n[0].wave);
    EXPECT_EQ(n[0].wave->shape, Shape::Sine);
    EXPECT_EQ(n[0].wave->low, 0x0100);
    EXPECT_EQ(n[0].wave->high, 0x0300);
    // The file gives the period in seconds and the wave stores milliseconds, so 60 becomes 60000
    // and 0.25 becomes 250.
    EXPECT_EQ(n[0].wave->periodMs, 60000u);
    // A wave does not displace the fixed ADC value given beside it.
    EXPECT_EQ(n[0].adc, (std::array<std::uint8_t, 2>{0x01, 0x23}));
    EXPECT_EQ(n[1].wave->shape, Shape::Triangle);
    EXPECT_EQ(n[1].wave->high, 0xffff);
    EXPECT_EQ(n[1].wave->periodMs, 2500u);
    EXPECT_EQ(n[2].wave->shape, Shape::Sawtooth);
    EXPECT_EQ(n[2].wave->periodMs, 250u);
    EXPECT_FALSE(n[2].answers);
    EXPECT_EQ(n[3].wave->shape, Shape::Square);
    EXPECT_EQ(n[4].wave->shape, Shape::Steps);
    // Steps take a list of values and no period.
    EXPECT_EQ(n[4].wave->steps, (std::vector<std::uint16_t>{0x0001, 0x00ff, 0x0002}));
    EXPECT_FALSE(n[5].wave);

    const char* expected =
        "(sine|triangle|sawtooth|square,LOW,HIGH,SECONDS or steps,VALUE,VALUE...)";
    // The rejected forms include a missing or zero period, four decimals, a period of 90000
    // seconds, a value without exactly four hex digits, an unknown shape and a bare decimal point.
    for (const char* bad :
         {"wave=sine,0100,0300", "wave=sine,100,0300,60", "wave=sine,0100,0300,0",
          "wave=sine,0100,0300,1.2345", "wave=sine,0100,0300,90000", "wave=noise,0100,0300,60",
          "wave=steps", "wave=steps,12345", "wave=", "wave=square,0001,0002,1."}) {
        EXPECT_FALSE(ParseNetwork(std::string("node short=0001 ") + bad + "\n", "w.net", &error))
            << bad;
        // Adding 5 skips "wave=", so "wave=steps" is reported as 'steps'.
        EXPECT_EQ(error, std::string("w.net:1: bad wave '") + (bad + 5) + "' " + expected);
    }
}

TEST(NetworkFile, BadLinesNameFileAndLine) {
    // Each case pairs a faulty line with the whole message it must produce.
    const std::pair<const char*, const char*> cases[] = {
        {"router short=1234", "t.net:2: unknown item 'router' (expected adapter, node or list)"},
        {"node short=12345", "t.net:2: bad short '12345' (4 hex digits)"},
        {"node short=12g4", "t.net:2: bad short '12g4' (4 hex digits)"},
        {"node type=1", "t.net:2: node without short="},
        {"node short=0001 children=0002,zz", "t.net:2: bad child 'zz' (4 hex digits)"},
        {"node short=0001 colour=red", "t.net:2: unknown node field 'colour=red'"},
        {"node short=0009", "t.net:2: node 0009 appears twice"},
        {"adapter baud=9601",
         "t.net:2: bad baud '9601' (4800, 9600, 19200, 38400, 57600 or "
         "115200)"},
        {"adapter channel=27", "t.net:2: bad channel '27' (11 to 26)"},
        {"adapter ieee=0012", "t.net:2: bad ieee '0012' (16 hex digits)"},
        {"adapter mode=7,N,1",
         "t.net:2: bad mode '7,N,1' (8,N,1 8,N,2 8,E,1 8,E,2 8,O,1 or "
         "8,O,2)"},
        {"list 0001 nope", "t.net:2: bad address 'nope' (4 hex digits)"},
    };
    for (const auto& [line, message] : cases) {
        std::string error;
        const std::string text = std::string("node short=0009\n") + line + "\n";
        EXPECT_FALSE(ParseNetwork(text, "t.net", &error)) << line;
        EXPECT_EQ(error, message);
    }
    std::string error;
    EXPECT_FALSE(ParseNetwork("adapter\nadapter\n", "t.net", &error));
    EXPECT_EQ(error, "t.net:2: a second adapter line");
    // A file that cannot be read has no line to blame, so the message names just the path.
    EXPECT_FALSE(LoadNetworkFile("/nonexistent/x.net", &error));
    EXPECT_EQ(error, "/nonexistent/x.net: cannot be read");
}

}  // namespace
}  // namespace pellicor
