// The real serial port (SerialPort on QSerialDevice) over a pseudo-terminal against the simulated
// adapter process.

#include <gtest/gtest.h>

#include <optional>

#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>

#include "link/FrameReceiver.h"
#include "link/JobWaits.h"
#include "link/QSerialDevice.h"
#include "link/ReceiveThreadProc.h"
#include "link/SendFrame.h"
#include "link/SerialPort.h"
#include "protocol/Commands.h"
#include "support/QtTestApp.h"
#include "support/SimProcess.h"

namespace pellicor {
namespace {

using test::SimProcess;
using test::WaitUntil;
using B = std::vector<std::uint8_t>;

class SerialLinkE2E : public ::testing::Test {
  protected:
    SerialLinkE2E() : sim(PELLICOR_SIM_PATH), port(ports) {
        test::QtTestApp();
        port.setStatusHandler([this](const std::string& text) { status.push_back(text); });
    }

    void SetUp() override {
        ASSERT_TRUE(sim.start({"--delay", "2"})) << sim.errorOutput().toStdString();
        path = sim.devicePath().toStdString();
    }

    // Opens at 9600 "8,N,1" and receives event-driven from then on.
    void openAndReceive() {
        ASSERT_TRUE(port.OpenPort(path)) << port.lastOpenError();
        ASSERT_TRUE(port.ConfigurePort(1, 0, false));
        port.setArrivalHandler([this] {
            ReceiveThreadProc(port, receiver, [this](const Frame& f) { frames.push_back(f); });
        });
    }

    SimProcess sim;
    QtPortProvider ports;
    SerialPort port;
    std::string path;
    std::vector<std::string> status;
    FrameReceiver receiver{FrameReceiver::Form::Thread};
    std::vector<Frame> frames;
};

TEST_F(SerialLinkE2E, OpensConfiguresAndReceivesRepliesAndReports) {
    openAndReceive();
    EXPECT_EQ(status, std::vector<std::string>{"The port opening in " + path + " 9600"});

    ASSERT_TRUE(port.write(AddressListRequest()));
    ASSERT_TRUE(WaitUntil([&] { return frames.size() == 1; }));
    EXPECT_EQ(frames[0].bytes, (B{0x10, 0x13, 0x07, 0x03, 0x1a, 0x2b, 0x2b, 0x3c, 0x79, 0x6f}));
    EXPECT_EQ(sim.requests(), QStringList{"0200130013"});

    // Frames the adapter sends on its own, two in one burst.
    sim.command("announce 796f");
    sim.command("adc 796f");
    ASSERT_TRUE(WaitUntil([&] { return frames.size() == 3; }));
    EXPECT_EQ(frames[1].command(), CMD_NODE_ANNOUNCE);
    EXPECT_EQ(frames[2].bytes, (B{0x10, CMD_ADC, 4, 0x79, 0x6f, 0x01, 0xff}));

    // A file after its request reaches the adapter unframed.
    ASSERT_TRUE(port.write(FileSendRequest({0x79, 0x6f})));
    ASSERT_TRUE(port.write(B{'H', 'i', '!'}));
    ASSERT_TRUE(WaitUntil([&] { return !sim.files().isEmpty(); }));
    EXPECT_TRUE(sim.files()[0].startsWith("796f open 1 486921"));
}

TEST_F(SerialLinkE2E, AJobsWaitTakesTheReplyFromTheEventLoop) {
    ASSERT_TRUE(port.OpenPort(path));
    ASSERT_TRUE(port.ConfigurePort(1, 0, false));
    RealClock clock;
    JobStop stop;
    LastFrame last;
    std::optional<std::optional<Frame>> reply;
    auto wait = [&]() -> QCoro::Task<> {
        reply = co_await NextFrame(port, clock, stop, last, 2700);
    };
    ASSERT_TRUE(SendFrame(port, CMD_NODE_TYPE, B{0x79, 0x6f}));
    auto task = wait();
    ASSERT_TRUE(WaitUntil([&] { return reply.has_value(); }, 5000));
    ASSERT_TRUE(*reply);
    EXPECT_EQ((*reply)->bytes, (B{0x10, CMD_NODE_TYPE, 3, 0x79, 0x6f, 2}));
    EXPECT_EQ(last.frame(), **reply);

    // The simulator follows the settings made on the line (a Linux pseudo-terminal keeps no
    // parity).
    ASSERT_TRUE(port.ConfigurePort(3, 3, true));
    EXPECT_EQ(sim.command("line"), QStringList{"line 38400 ? 2 deaf"});
    ASSERT_TRUE(port.ConfigurePort(1, 1, false));
    EXPECT_EQ(sim.command("line"), QStringList{"line 9600 ? 2 deaf"});
    ASSERT_TRUE(port.ConfigurePort(1, 0, false));
    EXPECT_EQ(sim.command("line"), QStringList{"line 9600 ? 1 heard"});
}

TEST_F(SerialLinkE2E, PortIsExclusiveAndMissingPortsFail) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SimProcess linked(PELLICOR_SIM_PATH);
    const QString link = dir.filePath("adapter");
    ASSERT_TRUE(linked.start({"--link", link}));

    ASSERT_TRUE(port.OpenPort(link.toStdString()));
    SerialPort second(ports);
    EXPECT_FALSE(second.OpenPort(link.toStdString()));
    EXPECT_EQ(second.lastOpenError(), EBUSY);
    // The same terminal under its own name is the same port.
    EXPECT_FALSE(second.OpenPort(linked.devicePath().toStdString()));
    EXPECT_EQ(second.lastOpenError(), EBUSY);
    EXPECT_FALSE(second.OpenPort(dir.filePath("nothing-here").toStdString()));
    EXPECT_EQ(second.lastOpenError(), ENOENT);
    EXPECT_FALSE(second.OpenPort(""));  // no port chosen: no such device either
    EXPECT_EQ(second.lastOpenError(), ENOENT);

    // Closed, it opens again; the simulator removes its symlink when it ends.
    port.ClosePort();
    EXPECT_TRUE(second.OpenPort(link.toStdString()));
    second.ClosePort();
    EXPECT_TRUE(linked.terminate());
    EXPECT_FALSE(QFileInfo::exists(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST_F(SerialLinkE2E, SimulatorGoingAwayClosesThePortAndReportsOnce) {
    openAndReceive();
    int lost = 0;
    port.setLostHandler([&] {
        ++lost;
        port.ClosePort();  // what the main window's close path does
    });
    ASSERT_TRUE(port.write(AddressListRequest()));
    ASSERT_TRUE(WaitUntil([&] { return frames.size() == 1; }));

    sim.kill();
    // A blocking read at that moment neither hangs nor reports from inside the read.
    EXPECT_FALSE(port.readByte(2000));
    EXPECT_EQ(lost, 0);
    ASSERT_TRUE(WaitUntil([&] { return lost == 1; }));
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.write(AddressListRequest()));
    EXPECT_EQ(status.back(), "The port " + path + " was closed: the device is gone");
    EXPECT_FALSE(WaitUntil([&] { return lost > 1; }, 300));
}

}  // namespace
}  // namespace pellicor
