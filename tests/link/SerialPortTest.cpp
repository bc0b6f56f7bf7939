/*
 * Runs SerialPort on a fake port provider and a simulated adapter, so that opening, configuring,
 * byte traffic and the loss of the device are checked on a virtual clock without hardware. The
 * fixture chains clock, provider and port and gathers status texts in a list. A port is opened
 * first and configured second; the tests compare what each step leaves in the port, in the fake
 * device and in that list.
 */
#include "link/SerialPort.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "protocol/Commands.h"
#include "sim/FakeLink.h"

namespace pellicor {
namespace {

class SerialPortTest : public ::testing::Test {
  protected:
    // Members are initialised in declaration order, so clock must stay above ports and ports above
    // port. COM3 leads to the model; COM1 is listed but fails to open with EBUSY.
    SerialPortTest() : ports(clock), port(ports) {
        model.network().topLevel = {{0x79, 0x6f}};
        ports.addPort("COM3", &model);
        ports.addUnopenablePort("COM1", EBUSY);
        port.setStatusHandler([this](const std::string& text) { status.push_back(text); });
    }
    FakeLink& device() { return *ports.lastDevice(); }

    VirtualClock clock;
    AdapterModel model;
    FakePortProvider ports;
    SerialPort port;
    std::vector<std::string> status;
};

TEST_F(SerialPortTest, ListsPortsInTheSystemsOrder) {
    EXPECT_EQ(port.ListComPorts(), (std::vector<std::string>{"COM3", "COM1"}));
    VirtualClock c;
    FakePortProvider none(c);
    SerialPort empty(none);
    EXPECT_TRUE(empty.ListComPorts().empty());
    EXPECT_FALSE(empty.OpenPort(""));
    EXPECT_FALSE(empty.isOpen());
}

TEST_F(SerialPortTest, OpenFailureLeavesThePortClosedWithTheSystemsCode) {
    EXPECT_FALSE(port.OpenPort("COM1"));
    EXPECT_EQ(port.lastOpenError(), EBUSY);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.write(AddressListRequest()));
    EXPECT_FALSE(port.readByte(100));
    EXPECT_TRUE(status.empty());  // the caller reports a failed open
}

TEST_F(SerialPortTest, ConfigureSetsRateModeAndStatusText) {
    struct Case {
        int baud;
        int mode;
        LineState line;
        const char* text;
    };
    // Baud and mode are codes, not values: baud 1 gives 9600, and 7 gives 38400 although 5 gives
    // 115200. Mode -1 is accepted and sets the same line as mode 3, while baud -1 is refused.
    const Case cases[] = {
        {1, 0, {9600, Parity::None, StopBits::One}, "The port opening in COM3 9600"},
        {0, 5, {4800, Parity::Odd, StopBits::Two}, "The port opening in COM3 4800"},
        {5, 2, {115200, Parity::Even, StopBits::One}, "The port opening in COM3 115200"},
        {7, 3, {38400, Parity::Even, StopBits::Two}, "The port opening in COM3 38400"},
        {2, -1, {19200, Parity::Even, StopBits::Two}, "The port opening in COM3 19200"},
    };
    ASSERT_TRUE(port.OpenPort("COM3"));
    for (const auto& c : cases) {
        status.clear();
        EXPECT_TRUE(port.ConfigurePort(c.baud, c.mode, false));
        EXPECT_EQ(device().line(), c.line) << c.text;
        EXPECT_EQ(port.currentBaudRate(), c.line.baudRate);
        EXPECT_EQ(status, std::vector<std::string>{c.text});
    }
    EXPECT_FALSE(device().rtsOn());
    port.ConfigurePort(1, 0, true);
    EXPECT_TRUE(device().rtsOn());
}

TEST_F(SerialPortTest, NoBaudRateClosesAndFails) {
    ASSERT_TRUE(port.OpenPort("COM3"));
    EXPECT_FALSE(port.ConfigurePort(-1, 0, false));
    EXPECT_EQ(status, std::vector<std::string>{"Please select Baud rate!!"});
    EXPECT_FALSE(port.isOpen());
    // 9600 is reported although this port was never given a rate.
    EXPECT_EQ(port.currentBaudRate(), 9600);
}

TEST_F(SerialPortTest, ForwardsBytesAndReopens) {
    ASSERT_TRUE(port.OpenPort("COM3"));
    ASSERT_TRUE(port.ConfigurePort(1, 0, false));
    ASSERT_TRUE(port.write(AddressListRequest()));
    EXPECT_EQ(port.readByte(100), 0x02);
    int arrivals = 0;
    port.setArrivalHandler([&] {
        ++arrivals;
        while (port.readByte(0)) {
        }
    });
    ports.pump();
    EXPECT_EQ(arrivals, 1);

    port.ClosePort();
    port.ClosePort();
    EXPECT_FALSE(port.isOpen());
    ASSERT_TRUE(port.OpenPort("COM3"));
    // Reopening reuses the one fake device, so its open count rises to 2.
    EXPECT_EQ(ports.devices().size(), 1u);
    EXPECT_EQ(device().openCount(), 2);
}

TEST_F(SerialPortTest, DeviceGoneClosesReportsThenCallsTheOwnerOnce) {
    // Status texts and the lost call share one list, which shows their order: the closing text
    // first, then the handler, which already finds the port closed.
    std::vector<std::string> events;
    port.setStatusHandler([&](const std::string& text) { events.push_back(text); });
    port.setLostHandler([&] {
        events.push_back(port.isOpen() ? "lost while open" : "lost");
        port.ClosePort();  // the owner's close path runs inside the handler
    });
    ASSERT_TRUE(port.OpenPort("COM3"));
    ASSERT_TRUE(port.ConfigurePort(1, 0, false));
    model.dropLine(clock.nowMs() + 10);
    EXPECT_FALSE(port.readByte(1000));
    EXPECT_FALSE(port.isOpen());
    // Two more rounds show that neither the loss nor the handler's own ClosePort brings a second
    // report.
    ports.advance(100);
    ports.advance(100);
    EXPECT_EQ(events,
              (std::vector<std::string>{"The port opening in COM3 9600",
                                        "The port COM3 was closed: the device is gone", "lost"}));
}

}  // namespace
}  // namespace pellicor
