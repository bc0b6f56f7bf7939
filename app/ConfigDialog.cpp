// The configuration dialog's set-up, its lists, its key filter, Set All and its ending.

#include "app/ConfigDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "link/OpenErrorHint.h"
#include "protocol/Tables.h"
#include "session/AdapterSession.h"
#include "ui/JobPanel.h"
#include "ui/PortBoxes.h"
#include "ui/Prompts.h"

namespace pellicor {

namespace {

// The Windows virtual-key code a Qt key press stands for, for the keys that code lies in 42..70
// and a few that border on that range; every other key maps to 0 (swallowed).
int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return keypad ? 0x60 + (qtKey - Qt::Key_0) : qtKey;  // VK_NUMPAD0.. on the keypad
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey;  // same codes as VK 'A'..'Z'
    switch (qtKey) {
        case Qt::Key_Printer:
            return 42;  // VK_PRINT
        case Qt::Key_Execute:
            return 43;  // VK_EXECUTE
        case Qt::Key_Print:
            return 44;  // VK_SNAPSHOT
        case Qt::Key_Insert:
            return 45;  // VK_INSERT, also the keypad's with Num Lock off
        case Qt::Key_Delete:
            return 46;  // VK_DELETE
        case Qt::Key_Help:
            return 47;  // VK_HELP
        case Qt::Key_Select:
            return 41;  // VK_SELECT
        default:
            return 0;
    }
}

}  // namespace

bool ConfigKeyPasses(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (modifiers.testFlag(Qt::AltModifier))
        return true;  // system keys are not filtered
    const int vk = VirtualKeyOf(qtKey, modifiers);
    return vk >= 42 && vk <= 70;
}

ConfigDialog::ConfigDialog(const Environment& env, AdapterSession& session, QWidget* parent)
    : TemplateDialog(130, parent), env_(env), session_(session) {
    AllowTypedPortPath(item<QComboBox>(cfgid::kComPort));
    // The ports are read when the dialog opens and again every time the list drops down.
    ReadPortsOnDropDown(item<QComboBox>(cfgid::kComPort), [this] {
        return env_.ports != nullptr ? env_.ports->listPorts() : std::vector<std::string>{};
    });
    ConnectMessageMap();
    // A running scan shows in the status line's place, with a progress bar below "OK" and
    // "Cancel" where "Scan" was pressed.
    jobPanel_ = new JobPanel(*this, *env_.clock,
                             JobPanel::Layout{.line = QRect(10, 146, 180, 8),
                                              .bar = QRect(196, 147, 50, 8),
                                              .cancel = QRect(195, 28, 50, 14),
                                              .standsFor = {cfgid::kStatus, cfgid::kScan}},
                             [this] { CancelScan(); });
    InstallKeyFilter(this);
    OnInitDialog();
}

ConfigDialog::~ConfigDialog() {
    closing_ = true;
    CancelScan();
    StopReader();
    EndBusyTime();
}

// "OK" (id 1) already ends the dialog through accept(), as every template dialog's does.
void ConfigDialog::ConnectMessageMap() {
    if (auto* b = item<QPushButton>(cfgid::kTestingPort)) {
        connect(b, &QPushButton::clicked, this, &ConfigDialog::OnTestingPort);
    }
    if (auto* b = item<QPushButton>(cfgid::kSetAll)) {
        connect(b, &QPushButton::clicked, this, &ConfigDialog::OnSetAll);
    }
    if (auto* b = item<QPushButton>(cfgid::kScan)) {
        connect(b, &QPushButton::clicked, this, &ConfigDialog::OnScan);
    }
}

bool ConfigDialog::OnInitDialog() {
    if (auto* pan = item<QLineEdit>(cfgid::kPanId))
        pan->setMaxLength(4);
    SetStatus(QString());
    if (auto* setAll = item<QPushButton>(cfgid::kSetAll))
        setAll->setEnabled(false);
    storedDataModeIndex_ = 0;
    storedBaudIndex_ = 5;
    // WM_CONFIG_FILL_LISTS: the lists are filled from the event loop once the dialog runs.
    QMetaObject::invokeMethod(this, &ConfigDialog::OnFillLists, Qt::QueuedConnection);
    return false;
}

void ConfigDialog::OnFillLists() {
    if (auto* ports = item<QComboBox>(cfgid::kComPort)) {
        if (env_.ports != nullptr) {
            for (const std::string& name : env_.ports->listPorts()) {
                ports->addItem(QString::fromStdString(name));
            }
        }
        ports->setCurrentIndex(-1);
    }
    FillBaudRateBox(item<QComboBox>(cfgid::kBaudRate));
    FillDataModeBox(item<QComboBox>(cfgid::kDataMode));
    if (auto* channels = item<QComboBox>(cfgid::kChannel)) {
        for (const ChannelRow& row : kChannelTable) {
            channels->addItem(
                QString::fromUtf8(row.listText.data(), qsizetype(row.listText.size())));
        }
        channels->setCurrentIndex(-1);
    }
}

QString ConfigDialog::statusText() const {
    const auto* status = item<QLabel>(cfgid::kStatus);
    return status != nullptr ? status->text() : QString();
}

void ConfigDialog::SetStatus(const QString& text) {
    if (auto* status = item<QLabel>(cfgid::kStatus))
        status->setText(text);
}

QString ConfigDialog::ComPortText() const {
    const auto* ports = item<QComboBox>(cfgid::kComPort);
    return ports != nullptr ? ports->currentText() : QString();
}

bool ConfigDialog::HasComPortChoice() const {
    const auto* ports = item<QComboBox>(cfgid::kComPort);
    if (ports == nullptr)
        return false;
    // A typed path counts as a choice where the list takes one.
    return ports->currentIndex() >= 0 || (ports->isEditable() && !ports->currentText().isEmpty());
}

// ---- Key filter -------------------------------------------------------------------------------

void ConfigDialog::InstallKeyFilter(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children())
        InstallKeyFilter(child);
}

bool ConfigDialog::IsPortPathField(QObject* object) const {
    const auto* ports = item<QComboBox>(cfgid::kComPort);
    return ports != nullptr && ports->isEditable() && object == ports->lineEdit();
}

bool ConfigDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        // Controls made later (the lists' pop-ups, an edit field) pass the same filter.
        InstallKeyFilter(static_cast<QChildEvent*>(event)->child());
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && scanRunning()) {
        CancelScan();  // while a scan runs Escape cancels it; otherwise it does nothing
        return true;
    }
    if (key->key() == Qt::Key_F4 && key->modifiers().testFlag(Qt::AltModifier)) {
        close();  // Alt+F4 closes the window like the close box
        return true;
    }
    if (IsPortPathField(watched)) {
        // A device path is typed here; only the keys that would end or leave the dialog are
        // held back, what the field does not use goes on to the rule below.
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                return true;
            default:
                return false;
        }
    }
    return !ConfigKeyPasses(key->key(), key->modifiers());
}

// ---- Set All ---------------------------------------------------------------------------------

// "Set All": writes the PAN ID, the channel and the serial settings shown in the dialog to the
// adapter, reached at the settings at which it last answered (the session's Set All).
void ConfigDialog::OnSetAll() {
    if (readerRunning_ || scanRunning() || busyTimer_ != 0)
        return;  // held back until the reader, the scan or the busy time has ended

    SetStatus(QString());
    // Up to four characters as typed; missing ones count as non-hex in the hex-pair rule.
    const QByteArray panId = item<QLineEdit>(cfgid::kPanId)->text().left(4).toLatin1();
    const bool flow = item<QCheckBox>(cfgid::kFlowControl)->isChecked();
    const AdapterSettings settings{
        .panIdText = panId.toStdString(),
        .channelIndex = item<QComboBox>(cfgid::kChannel)->currentIndex(),
        .baudIndex = item<QComboBox>(cfgid::kBaudRate)->currentIndex(),
        .flowControl = flow,
        .dataModeIndex = item<QComboBox>(cfgid::kDataMode)->currentIndex(),
    };

    // A port of its own: the dialog's port and stored settings stay as they are. RTS follows
    // "FlowControl", as for every port of the dialog.
    const AdapterSettingsResult result = session_.writeAdapterSettings(
        ComPortText().toStdString(), LineSettingsFor(storedBaudIndex_, storedDataModeIndex_, flow),
        settings);
    if (result.outcome == AdapterSettingsResult::Outcome::OpenFailed) {
        env_.prompts->message(this, WithOpenErrorHint(result.error.text, result.error.code));
        return;
    }
    // A write that failed ends the settings there and says so; the adapter may hold part of them.
    SetStatus(result.status);
}

// ---- Ending -----------------------------------------------------------------------------------

void ConfigDialog::done(int result) {
    // "OK", the close box and Alt+F4 all end here: a running scan or a reader still within its
    // second stops and closes its port, and nothing runs on the dialog afterwards.
    closing_ = true;
    CancelScan();
    StopReader();
    EndBusyTime();
    closing_ = false;
    TemplateDialog::done(result);
}

}  // namespace pellicor
