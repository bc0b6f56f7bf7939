// "Testing Port": the identity request at the chosen port and settings, the one-second reading
// that collects the reply (the session's identifyAdapter), and the display of what the adapter
// reported.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <optional>

#include "app/ConfigDialog.h"
#include "link/OpenErrorHint.h"
#include "protocol/Identity.h"
#include "protocol/Tables.h"
#include "session/AdapterSession.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

namespace pellicor {

void ConfigDialog::OnTestingPort() {
    if (readerRunning_ || scanRunning() || busyTimer_ != 0)
        return;  // held back until the reader, the scan or the busy time has ended

    std::optional<WaitCursor> wait(std::in_place);
    if (!HasComPortChoice()) {
        wait.reset();
        env_.prompts->message(this, QStringLiteral("Please select COM port"));
        return;
    }
    const QString portName = ComPortText();
    const int dataMode = item<QComboBox>(cfgid::kDataMode)->currentIndex();
    if (dataMode < 0) {
        wait.reset();
        env_.prompts->message(this, QStringLiteral("Please select data mode"));
        return;
    }
    storedDataModeIndex_ = dataMode;
    const int baud = item<QComboBox>(cfgid::kBaudRate)->currentIndex();
    if (baud < 0) {
        wait.reset();
        env_.prompts->message(this, QStringLiteral("Please select Baud Rate"));
        return;
    }
    storedBaudIndex_ = baud;

    const bool flow = item<QCheckBox>(cfgid::kFlowControl)->isChecked();
    testing_ = TestPort(portName.toStdString(),
                        LineSettingsFor(storedBaudIndex_, storedDataModeIndex_, flow));
    if (!testing_.isReady())
        HoldForReader();  // the request is out; the reading goes on for its second
    // The dialog stays busy a little longer (the wait cursor, no new test) while the reader goes
    // on for the rest of its second; it keeps answering meanwhile.
    wait.reset();
    busyCursor_.emplace();
    busyTimer_ = env_.clock->callAfter(kTestingPortPauseMs, [this] {
        busyTimer_ = 0;
        busyCursor_.reset();
    });
}

QCoro::Task<> ConfigDialog::TestPort(std::string portName, LineSettings settings) {
    const IdentityReading reading =
        co_await session_.identifyAdapter(std::move(portName), settings, reply_.size());
    if (reading.openError) {
        env_.prompts->message(this,
                              WithOpenErrorHint(reading.openError->text, reading.openError->code));
        co_return;
    }
    if (reading.stopped)
        co_return;  // the dialog is closing: nothing is shown
    ReleaseReader();
    reply_.fill(0);
    std::copy(reading.reply.begin(), reading.reply.end(), reply_.begin());
    // The reading's error as pellicor-cli identify reports it: a port that went away, else no
    // answer.
    if (const auto error = reading.error())
        ShowNoIdentity(error->text);
    else
        ShowIdentity();
}

void ConfigDialog::EndBusyTime() {
    if (busyTimer_ != 0 && env_.clock != nullptr)
        env_.clock->cancel(busyTimer_);
    busyTimer_ = 0;
    busyCursor_.reset();
}

void ConfigDialog::HoldForReader() {
    // While the reader listens, nothing else may take the port or the reply buffer.
    readerHold_.hold({itemWidget(cfgid::kTestingPort), itemWidget(cfgid::kScan)});
    item<QPushButton>(cfgid::kSetAll)->setEnabled(false);
    readerRunning_ = true;
}

void ConfigDialog::StopReader() {
    if (!readerRunning_)
        return;
    session_.stopIdentify();  // the reading ends at once, showing nothing
    ReleaseReader();
}

void ConfigDialog::ReleaseReader() {
    readerRunning_ = false;
    readerHold_.release();
}

void ConfigDialog::ShowNoIdentity(const QString& status) {
    SetStatus(status);
    item<QPushButton>(cfgid::kSetAll)->setEnabled(false);
    item<QLineEdit>(cfgid::kPanId)->clear();
    item<QLabel>(cfgid::kDeviceType)->clear();
    item<QLineEdit>(cfgid::kIeeeAddress)->clear();
}

void ConfigDialog::ShowIdentity() {
    auto* setAll = item<QPushButton>(cfgid::kSetAll);
    auto* pan = item<QLineEdit>(cfgid::kPanId);
    auto* type = item<QLabel>(cfgid::kDeviceType);
    auto* ieee = item<QLineEdit>(cfgid::kIeeeAddress);

    const std::optional<IdentityInfo> identity = DecodeIdentity(reply_);
    if (!identity) {
        ShowNoIdentity(NoDeviceError().text);
        return;
    }
    deviceDetected_ = true;
    ieee->setText(QString::fromStdString(identity->ieeeText()));
    type->setText(QString::fromStdString(identity->typeText()));
    pan->setText(QString::fromStdString(identity->panIdText()));
    if (const auto channel = identity->channelIndex())
        item<QComboBox>(cfgid::kChannel)->setCurrentIndex(*channel);
    setAll->setEnabled(true);
    SetStatus(QString());
}

}  // namespace pellicor
