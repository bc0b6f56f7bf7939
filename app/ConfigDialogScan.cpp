// "Scan": every listed port at every baud rate and data mode, all ports at once, until the
// adapter answers; run as a job (the session's scanAdapter) while the dialog stays usable.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/ConfigDialog.h"
#include "link/PortDevice.h"
#include "protocol/Tables.h"
#include "session/AdapterSession.h"
#include "ui/JobPanel.h"

namespace pellicor {

namespace {

// What the scan takes its settings from, and the fields it shows what it finds in (a cancelled
// scan puts back what they showed before it, so an edit made meanwhile would be lost): they stay
// as they are while it runs. "Testing Port" and "Set All" are held back on their own.
constexpr int kHeldDuringScan[] = {cfgid::kComPort,     cfgid::kBaudRate, cfgid::kDataMode,
                                   cfgid::kFlowControl, cfgid::kChannel,  cfgid::kPanId};

}  // namespace

bool ConfigDialog::scanRunning() const {
    return session_.adapterScanRunning();
}

void ConfigDialog::CancelScan() {
    if (scanRunning())
        session_.cancelAdapterScan();  // it ends at once
}

void ConfigDialog::OnScan() {
    if (readerRunning_ || scanRunning() || busyTimer_ != 0)
        return;  // held back until the reader, the scan or the busy time has ended

    auto* ports = item<QComboBox>(cfgid::kComPort);
    auto* rates = item<QComboBox>(cfgid::kBaudRate);
    auto* modes = item<QComboBox>(cfgid::kDataMode);
    beforeScan_ = Shown{
        .port = ports->currentIndex(),
        .portText = ports->currentText(),
        .baud = rates->currentIndex(),
        .mode = modes->currentIndex(),
        .channel = item<QComboBox>(cfgid::kChannel)->currentIndex(),
        .panId = item<QLineEdit>(cfgid::kPanId)->text(),
        .deviceType = item<QLabel>(cfgid::kDeviceType)->text(),
        .ieee = item<QLineEdit>(cfgid::kIeeeAddress)->text(),
        .status = statusText(),
        .setAllEnabled = item<QPushButton>(cfgid::kSetAll)->isEnabled(),
        .testingEnabled = item<QPushButton>(cfgid::kTestingPort)->isEnabled(),
        .detected = deviceDetected_,
        .reply = reply_,
    };

    // The scan takes its settings now: the ports as listed and "FlowControl" (RTS for every
    // attempt).
    const auto* flowBox = item<QCheckBox>(cfgid::kFlowControl);
    const bool flowControl = flowBox != nullptr && flowBox->isChecked();
    deviceDetected_ = false;
    std::vector<std::string> names;
    for (int entry = 0; entry < ports->count(); ++entry)
        names.push_back(ports->itemText(entry).toStdString());

    // The control the scan was started from gets the focus back when it ends.
    jobPanel_->keepFocus();
    // Nothing else may use a port or write to the adapter meanwhile.
    item<QPushButton>(cfgid::kTestingPort)->setEnabled(false);
    item<QPushButton>(cfgid::kSetAll)->setEnabled(false);
    std::vector<QWidget*> held;
    for (const int id : kHeldDuringScan)
        held.push_back(itemWidget(id));
    scanHold_.hold(held);
    // Every listed port at once; the first in list order that answers is the result.
    scan_ = RunScan(std::move(names), flowControl);
}

QCoro::Task<> ConfigDialog::RunScan(std::vector<std::string> portNames, bool flowControl) {
    const ScanResult result = co_await session_.scanAdapter(
        std::move(portNames), flowControl, ScanMode::First,
        [this](const ScanProgress& progress) { jobPanel_->show(ScanProgressLine(progress)); });
    OnScanEnded(result);
}

void ConfigDialog::OnScanEnded(const ScanResult& result) {
    scanHold_.release();
    jobPanel_->hide();
    if (closing_)
        return;
    ShowScanEnd(result);
    jobPanel_->restoreFocus();
}

void ConfigDialog::ShowScanEnd(const ScanResult& result) {
    const JobEnd end = result.end;
    const std::vector<PortScan>& ports = result.ports;
    const std::optional<std::size_t> winner = result.winner;
    if (end == JobEnd::Completed && winner) {
        // The winning port as a lone scan would have left it: its reply shown, the lists at the
        // port and the setting at which it answered, and those stored for Set All.
        const PortScan& found = ports[*winner];
        reply_.fill(0);
        std::copy(found.reply.begin(), found.reply.end(), reply_.begin());
        ShowIdentity();
        item<QComboBox>(cfgid::kComPort)->setCurrentIndex(static_cast<int>(*winner));
        item<QComboBox>(cfgid::kBaudRate)->setCurrentIndex(found.baudIndex);
        item<QComboBox>(cfgid::kDataMode)->setCurrentIndex(found.dataModeIndex);
        storedBaudIndex_ = item<QComboBox>(cfgid::kBaudRate)->currentIndex();
        storedDataModeIndex_ = item<QComboBox>(cfgid::kDataMode)->currentIndex();
        item<QPushButton>(cfgid::kTestingPort)->setEnabled(beforeScan_.testingEnabled);
        return;
    }
    const auto lost = std::find_if(ports.begin(), ports.end(), [](const PortScan& port) {
        return port.outcome == PortScan::Outcome::Lost;
    });
    if (end == JobEnd::Completed && lost == ports.end()) {
        item<QPushButton>(cfgid::kTestingPort)->setEnabled(beforeScan_.testingEnabled);
        if (result.portsOpen == 0) {
            // No port could be opened: nothing was shown, so "Set All" is as it was.
            item<QPushButton>(cfgid::kSetAll)->setEnabled(beforeScan_.setAllEnabled);
            return;
        }
        // Nothing answered: what the last attempt of the last port that opened leaves.
        const auto last = std::find_if(ports.rbegin(), ports.rend(), [](const PortScan& port) {
            return port.outcome == PortScan::Outcome::NoAnswer;
        });
        reply_.fill(0);
        std::copy(last->reply.begin(), last->reply.end(), reply_.begin());
        ShowIdentity();
        return;
    }

    // Cancelled, or nothing found while a port went away (which might have held the adapter):
    // the dialog shows what it showed before the scan, with the lost port named.
    const Shown& b = beforeScan_;
    auto* portList = item<QComboBox>(cfgid::kComPort);
    portList->setCurrentIndex(b.port);
    if (b.port < 0 && portList->isEditable())
        portList->setEditText(b.portText);
    item<QComboBox>(cfgid::kBaudRate)->setCurrentIndex(b.baud);
    item<QComboBox>(cfgid::kDataMode)->setCurrentIndex(b.mode);
    item<QComboBox>(cfgid::kChannel)->setCurrentIndex(b.channel);
    item<QLineEdit>(cfgid::kPanId)->setText(b.panId);
    item<QLabel>(cfgid::kDeviceType)->setText(b.deviceType);
    item<QLineEdit>(cfgid::kIeeeAddress)->setText(b.ieee);
    item<QPushButton>(cfgid::kSetAll)->setEnabled(b.setAllEnabled);
    item<QPushButton>(cfgid::kTestingPort)->setEnabled(b.testingEnabled);
    deviceDetected_ = b.detected;
    reply_ = b.reply;
    SetStatus(end == JobEnd::Completed ? QString::fromStdString(PortGoneText(lost->name))
                                       : b.status);
}

}  // namespace pellicor
