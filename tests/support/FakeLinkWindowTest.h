#pragma once
// A real main window, offscreen, whose ports are FakeLinks onto a simulated adapter on a virtual
// clock, with recorded prompts and a temporary directory as the executable's directory (where
// Manager.ini and the received file live).

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <memory>

#include "app/Environment.h"
#include "app/MainWindow.h"
#include "link/Clock.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/QtTestApp.h"
#include "support/RecordingPrompts.h"

namespace pellicor::test {

class FakeLinkWindowTest : public ::testing::Test {
  protected:
    explicit FakeLinkWindowTest(std::uint32_t startMs = 0) : clock(startMs) {}

    void SetUp() override {
        QtTestApp();
        ASSERT_TRUE(exeDir.isValid());
    }

    // Makes the window on the ports added so far.
    MainWindow& MakeWindow() {
        dlg = std::make_unique<MainWindow>(Environment{&ports, &clock, &prompts, exeDir.path()});
        return *dlg;
    }

    QTemporaryDir exeDir;
    VirtualClock clock;
    AdapterModel model;
    FakePortProvider ports{clock};
    RecordingPrompts prompts;
    std::unique_ptr<MainWindow> dlg;
};

}  // namespace pellicor::test
