#pragma once
// The configuration dialog over fake ports and a virtual clock: the lists filled, prompts
// recorded, and a simulated adapter ready to be put behind a port.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "app/ConfigDialog.h"
#include "app/Environment.h"
#include "link/Clock.h"
#include "session/AdapterSession.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/QtTestApp.h"
#include "support/RecordingPrompts.h"
#include "support/ScanAdapters.h"

namespace pellicor::test {

class ConfigDialogTest : public ::testing::Test {
  protected:
    ConfigDialogTest() { QtTestApp(); }

    // Makes the dialog over the ports added so far and lets it fill its lists.
    ConfigDialog& Open() {
        dialog = std::make_unique<ConfigDialog>(Environment{&ports, &clock, &prompts, {}}, session);
        QCoreApplication::sendPostedEvents(dialog.get(), QEvent::MetaCall);
        return *dialog;
    }

    // Testing Port, then the rest of the reader's second played as the event loop would.
    void TestPort() {
        dialog->OnTestingPort();
        ports.advance(1000);
    }

    // Scan, played as the event loop would until it has ended.
    void Scan() {
        dialog->OnScan();
        ASSERT_TRUE(ports.advanceUntil([this] { return !dialog->scanRunning(); }, 3600000));
    }

    QComboBox* combo(int id) const { return dialog->item<QComboBox>(id); }
    QLineEdit* edit(int id) const { return dialog->item<QLineEdit>(id); }
    QString text(int id) const {
        if (auto* label = dialog->item<QLabel>(id))
            return label->text();
        return edit(id)->text();
    }
    bool enabled(int id) const { return dialog->itemWidget(id)->isEnabled(); }

    VirtualClock clock{1000};
    FakePortProvider ports{clock};
    RecordingPrompts prompts;
    QTemporaryDir sessionDir;
    // The session whose adapter configuration the dialog uses.
    AdapterSession session{ports, clock, FileLocations(sessionDir.path())};
    std::unique_ptr<ConfigDialog> dialog;
};

}  // namespace pellicor::test
