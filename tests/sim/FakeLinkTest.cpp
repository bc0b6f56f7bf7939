/*
 * Drives the simulated serial link and its port provider on a virtual clock, so waits and reply
 * times are exact and no real time passes. A write goes to an adapter model, which queues its
 * reply for a later moment. The test then fetches the reply with a timed read, or lets pump or
 * advance call the arrival handler. The link must be open before it carries anything, and faults
 * or a dropped line are set up ahead of the calls they hit.
 */
#include "sim/FakeLink.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "link/FrameReceiver.h"
#include "link/ReceiveThreadProc.h"
#include "link/SendFrame.h"
#include "protocol/Commands.h"
#include "protocol/Tables.h"

namespace pellicor {
namespace {

using B = std::vector<std::uint8_t>;

constexpr ShortAddress kEnd{0x79, 0x6f};

// One end device, both the sole top-level address and the sole node. The 20 ms delay fixes the
// times the tests expect: a request written at 1000 is answered at 1020.
SimNetwork OneNode() {
    SimNetwork net;
    net.topLevel = {kEnd};
    SimNode end{kEnd, {}, kTypeEndDevice};
    end.adc = {0x01, 0xff};
    net.nodes = {end};
    net.replyDelayMs = 20;
    return net;
}

TEST(FakeLink, ReadWaitsInVirtualTimeForTheNextByte) {
    VirtualClock clock(1000);
    AdapterModel model(OneNode());
    FakeLink link(clock, &model);
    ASSERT_TRUE(link.open("COM1"));
    ASSERT_TRUE(link.write(AddressListRequest()));

    // A wait of 0 polls, so the clock must not move.
    EXPECT_FALSE(link.readByte(0));
    EXPECT_EQ(clock.nowMs(), 1000u);
    EXPECT_FALSE(link.readByte(19));  // the reply is due at 1020
    EXPECT_EQ(clock.nowMs(), 1019u);
    // Just 1 ms of the 500 allowed is spent, because the read returns as soon as the byte is due.
    EXPECT_EQ(link.readByte(500), 0x02);
    EXPECT_EQ(clock.nowMs(), 1020u);
    B rest;
    // The whole reply falls due at one moment, so polling drains it without moving the clock.
    while (auto byte = link.readByte(0)) {
        rest.push_back(*byte);
    }
    // The payload is a count of 1 and the address. The comparison starts at the second byte
    // because 0x02 was already read.
    const B reply = BuildFrame(0x10, CMD_ADDRESS_LIST, B{0x01, 0x79, 0x6f});
    EXPECT_EQ(rest, B(reply.begin() + 1, reply.end()));
    EXPECT_EQ(clock.nowMs(), 1020u);
}

TEST(FakeLink, PortThatNeverAnswersAndClosedPort) {
    VirtualClock clock;
    FakeLink link(clock, nullptr);
    EXPECT_FALSE(link.write(B{1}));  // closed
    EXPECT_FALSE(link.readByte(100));
    EXPECT_EQ(clock.nowMs(), 0u);  // a closed port does not wait
    ASSERT_TRUE(link.open("COM1"));
    EXPECT_TRUE(link.write(AddressListRequest()));
    EXPECT_TRUE(link.write({}));  // a write of no bytes succeeds
    EXPECT_FALSE(link.readByte(2700));
    EXPECT_EQ(clock.nowMs(), 2700u);
    link.close();
    link.close();
    EXPECT_FALSE(link.isOpen());
    // All three calls are recorded, including the one refused while closed and the empty one.
    EXPECT_EQ(link.writes().size(), 3u);
}

TEST(FakeLink, ConfigureKeepsWhatIsNotAskedAndTellsTheModel) {
    VirtualClock clock;
    AdapterModel model(OneNode());
    FakeLink link(clock, &model);
    ASSERT_TRUE(link.open("COM1"));
    // Baud index 3 is 38400 and data mode index 3 is even parity with two stop bits.
    link.configure(LineSettingsFor(3, 3, false));
    EXPECT_EQ(model.line(), (LineState{38400, Parity::Even, StopBits::Two}));
    EXPECT_FALSE(link.rtsOn());
    // A data mode of -1 keeps the current one, so just the baud rate changes.
    link.configure(LineSettingsFor(1, -1, true));
    EXPECT_EQ(model.line(), (LineState{9600, Parity::Even, StopBits::Two}));
    EXPECT_TRUE(link.rtsOn());
    link.configure(LineSettingsFor(1, 0, false));  // RTS stays as it was
    EXPECT_TRUE(link.rtsOn());
    EXPECT_TRUE(model.hears());
}

TEST(FakeLink, WriteFaults) {
    VirtualClock clock;
    AdapterModel model(OneNode());
    FakeLink link(clock, &model);
    ASSERT_TRUE(link.open("COM1"));
    link.setWriteFaults(WriteFaults::Call(2));
    const B request = AdcRequest(kEnd);
    EXPECT_TRUE(WriteBytewise(link, {request.data(), 1}));
    // Each byte is a write call of its own, so the second byte of the request is call 2, the one
    // set to fail.
    EXPECT_FALSE(WriteBytewise(link, std::span(request).subspan(1)));
    EXPECT_EQ(link.writes().size(), 2u);  // stops at the first failed call
    EXPECT_EQ(link.writtenBytes(), (B{0x02}));

    // From a byte on: the write that would carry byte 7 fails, nothing of it reaches the model.
    ASSERT_TRUE((link.close(), link.open("COM1")));  // counts start again at the opening
    link.setWriteFaults(WriteFaults::FromByte(7));
    // This request uses up the bytes before byte 7. The empty write carries no byte and passes,
    // and the single byte after it is the first to fail.
    EXPECT_TRUE(link.write(request));
    EXPECT_TRUE(link.write({}));
    EXPECT_FALSE(link.write(B{0x02}));
    // Unlike a fault on one call, this one persists.
    EXPECT_FALSE(link.write(request));
    EXPECT_EQ(model.requests().size(), 1u);
}

TEST(FakeLink, PumpRunsTheArrivalHandlerWithTheReceiver) {
    VirtualClock clock;
    AdapterModel model(OneNode());
    FakeLink link(clock, &model);
    FrameReceiver receiver(FrameReceiver::Form::Thread);
    std::vector<Frame> frames;
    int calls = 0;
    link.setArrivalHandler([&] {
        ++calls;
        ReceiveThreadProc(link, receiver, [&](const Frame& f) { frames.push_back(f); });
    });
    ASSERT_TRUE(link.open("COM1"));
    link.write(AdcRequest(kEnd));
    // The announcement is due 5 ms after the reply, so the two frames arrive in separate handler
    // calls.
    model.queueAnnounce(25, kEnd, {}, kTypeEndDevice);

    EXPECT_FALSE(link.pump());  // nothing due yet
    link.advance(100);
    EXPECT_EQ(clock.nowMs(), 100u);
    EXPECT_EQ(calls, 2);  // at 20 and at 25
    ASSERT_EQ(frames.size(), 2u);
    // The frame is kept without its leading 0x02. The length 4 covers two address bytes and two
    // ADC bytes.
    EXPECT_EQ(frames[0].bytes, (B{0x10, CMD_ADC, 4, 0x79, 0x6f, 0x01, 0xff}));
    EXPECT_EQ(frames[1].command(), CMD_NODE_ANNOUNCE);
}

TEST(FakeLink, AdvanceAnswersWritesMadeByTimers) {
    VirtualClock clock;
    AdapterModel model(OneNode());
    FakeLink link(clock, &model);
    ASSERT_TRUE(link.open("COM1"));
    std::uint32_t arrivedAt = 0;
    link.setArrivalHandler([&] {
        arrivedAt = clock.nowMs();
        while (link.readByte(0)) {
        }
    });
    // The write happens at 30, inside the advance, and its reply is due 20 ms later. Advance must
    // therefore notice arrivals that did not exist when it began.
    clock.callAfter(30, [&] { link.write(AdcRequest(kEnd)); });
    link.advance(200);
    EXPECT_EQ(arrivedAt, 50u);
}

TEST(FakeLink, LineGoingAwayClosesAndReportsOnce) {
    VirtualClock clock;
    AdapterModel model(OneNode());
    FakeLink link(clock, &model);
    int lost = 0;
    link.setLostHandler([&] {
        ++lost;
        EXPECT_FALSE(link.isOpen());
    });
    ASSERT_TRUE(link.open("COM1"));
    // The time is absolute on the virtual clock, not a delay.
    model.dropLine(500);

    // A blocking read notices it, returns at the moment it happens, and the handler runs from
    // the next pump, not from inside the read.
    EXPECT_FALSE(link.readByte(2700));
    EXPECT_EQ(clock.nowMs(), 500u);
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(lost, 0);
    // The link already refuses writes although the handler has not run yet.
    EXPECT_FALSE(link.write(AddressListRequest()));
    link.advance(1000);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(link.open("COM1"));
    EXPECT_EQ(link.lastError(), ENOENT);

    // Noticed by the event loop alone.
    model.restoreLine();
    ASSERT_TRUE(link.open("COM1"));
    model.dropLine(clock.nowMs() + 10);
    // The clock stands at 1500 here, so the drop at 1510 falls inside this advance without a read.
    link.advance(100);
    EXPECT_EQ(lost, 2);
}

TEST(FakePortProvider, PortsModelsAndExclusiveOpening) {
    VirtualClock clock;
    AdapterModel model(OneNode());
    FakePortProvider ports(clock);
    ports.addPort("COM3", &model);
    ports.addUnopenablePort("COM7", EACCES);
    ports.addPort("COM1", nullptr);
    EXPECT_EQ(ports.listPorts(), (std::vector<std::string>{"COM3", "COM7", "COM1"}));

    auto a = ports.createDevice();
    auto b = ports.createDevice();
    EXPECT_EQ(ports.devices().size(), 2u);
    // Three failures keep their own error codes: an unknown port, a port set up to refuse, and
    // below a port another device holds.
    EXPECT_FALSE(a->open("COM9"));
    EXPECT_EQ(a->lastError(), ENOENT);
    EXPECT_FALSE(a->open("COM7"));
    EXPECT_EQ(a->lastError(), EACCES);
    ASSERT_TRUE(a->open("COM3"));
    EXPECT_FALSE(b->open("COM3"));
    EXPECT_EQ(b->lastError(), EBUSY);
    ASSERT_TRUE(b->open("COM1"));
    EXPECT_EQ(ports.openDevice("COM3"), a.get());

    // The provider plays the event loop for every device.
    int arrivals = 0;
    a->setArrivalHandler([&] {
        ++arrivals;
        while (a->readByte(0)) {
        }
    });
    a->write(AddressListRequest());
    ports.advance(50);
    EXPECT_EQ(arrivals, 1);
    // Destroying a device removes it from the provider's list.
    b.reset();
    EXPECT_EQ(ports.devices().size(), 1u);
}

TEST(FakePortProvider, WriteFaultsPerPortApplyFromTheOpening) {
    VirtualClock clock;
    AdapterModel model(OneNode());
    FakePortProvider ports(clock);
    ports.addPort("COM3", &model);
    // Faults are set on the port before a device exists. Call 1 alone fails, so the model sees one
    // request out of two.
    ports.setWriteFaults("COM3", WriteFaults::Call(1));
    auto device = ports.createDevice();
    ASSERT_TRUE(device->open("COM3"));
    EXPECT_FALSE(device->write(AddressListRequest()));
    EXPECT_TRUE(device->write(AddressListRequest()));
    EXPECT_EQ(model.requests().size(), 1u);
}

}  // namespace
}  // namespace pellicor
