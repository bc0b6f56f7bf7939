#pragma once
// A real main window, offscreen, on a virtual clock with a silent port and a temporary directory
// as the executable's directory (where Manager.ini is looked up).

#include <gtest/gtest.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeView>
#include <memory>
#include <string>
#include <vector>

#include "app/ListRows.h"
#include "app/MainWindow.h"
#include "link/Clock.h"
#include "link/PortDevice.h"
#include "support/ListText.h"
#include "support/QtTestApp.h"
#include "support/RecordingPrompts.h"

namespace pellicor::testing {

// A port that opens and never says anything.
class SilentDevice final : public PortDevice {
  public:
    bool open(const std::string&) override { return open_ = true; }
    int lastError() const override { return 0; }
    void configure(const LineSettings&) override {}
    void close() override { open_ = false; }
    void setArrivalHandler(std::function<void()>) override {}
    void setLostHandler(std::function<void()>) override {}
    bool isOpen() const override { return open_; }
    bool write(std::span<const std::uint8_t>) override { return open_; }
    std::optional<std::uint8_t> readByte(std::uint32_t) override { return std::nullopt; }

  private:
    bool open_ = false;
};

class SilentPorts final : public PortProvider {
  public:
    std::vector<std::string> listPorts() override { return {"COM1"}; }
    std::unique_ptr<PortDevice> createDevice() override { return std::make_unique<SilentDevice>(); }
};

using test::RecordingPrompts;
using test::Rows;

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::QtTestApp();
        ASSERT_TRUE(exeDir.isValid());
        dlg = std::make_unique<MainWindow>(Environment{&ports, &clock, &prompts, exeDir.path()});
    }

    void WriteManagerIni(const QByteArray& text) {
        QFile file(exeDir.path() + QStringLiteral("/Manager.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Hands the window an incoming frame 10 command N payload.
    void Receive(std::uint8_t command, const std::vector<std::uint8_t>& payload) {
        Frame frame;
        frame.bytes = {kDirectionFromAdapter, command, static_cast<std::uint8_t>(payload.size())};
        frame.bytes.insert(frame.bytes.end(), payload.begin(), payload.end());
        dlg->session().dispatchFrame(frame);
    }

    // An announcement 0xF9: short address, IEEE address least significant byte first, type.
    void Announce(ShortAddress shortAddress, IeeeAddress ieee, std::uint8_t type) {
        std::vector<std::uint8_t> payload{shortAddress[0], shortAddress[1]};
        payload.insert(payload.end(), ieee.begin(), ieee.end());
        payload.push_back(type);
        Receive(CMD_NODE_ANNOUNCE, payload);
    }

    QString LogText() const { return dlg->item<QPlainTextEdit>(idc::kLog)->toPlainText(); }

    // Plays the event loop on the virtual clock, timer by timer, until the running job (the
    // discovery of Open Port) has ended; on this silent port every wait runs to its time-out.
    void RunJob() {
        while (dlg->jobRunning()) {
            const auto next = clock.nextTimerMs();
            ASSERT_TRUE(next.has_value()) << "a job that waits for nothing";
            clock.advance(*next - clock.nowMs());
        }
    }

    QTemporaryDir exeDir;
    VirtualClock clock;
    SilentPorts ports;
    RecordingPrompts prompts;
    std::unique_ptr<MainWindow> dlg;
};

}  // namespace pellicor::testing
