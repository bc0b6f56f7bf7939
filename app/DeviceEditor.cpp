#include "app/DeviceEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QShowEvent>

#include "protocol/Tables.h"

namespace pellicor {

namespace {

// Selects the entry at index, or none when the index is outside the list.
void SelectIndex(QComboBox* combo, int index) {
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

}  // namespace

DeviceEditor::DeviceEditor(QWidget* parent)
    : TemplateDialog(idd_devinfo::kTemplateId, parent),
      nameEdit_(item<QLineEdit>(idd_devinfo::kDeviceName)),
      baudCombo_(item<QComboBox>(idd_devinfo::kBaudRate)),
      flowCheck_(item<QCheckBox>(idd_devinfo::kFlowControl)),
      shortAddressEdit_(item<QLineEdit>(idd_devinfo::kShortAddress)),
      ieeeAddressEdit_(item<QLineEdit>(idd_devinfo::kIeeeAddress)),
      dataModeCombo_(item<QComboBox>(idd_devinfo::kDataMode)) {
    // OK (1) and Cancel (2) reach OnOK and OnCancel through accept() and reject(), as do
    // Enter, Escape and the close box.
    setModal(true);
}

DeviceEditor::~DeviceEditor() = default;

void DeviceEditor::SetNode(const NodeSettings& settings, const QString& shortAddressText,
                           const QString& ieeeAddressText) {
    node_ = Node{settings, shortAddressText, ieeeAddressText};
}

std::optional<NodeSettings> DeviceEditor::edit() {
    exec();
    return confirmed_;
}

void DeviceEditor::showEvent(QShowEvent* event) {
    if (!initialised_ && !event->spontaneous()) {
        initialised_ = true;
        OnInitDialog();
    }
    TemplateDialog::showEvent(event);
}

bool DeviceEditor::OnInitDialog() {
    for (const auto& rate : kBaudRateTable) {
        baudCombo_->addItem(QString::fromLatin1(rate.text.data(), qsizetype(rate.text.size())));
    }
    for (const auto& mode : kDataModeTable) {
        dataModeCombo_->addItem(QString::fromLatin1(mode.text.data(), qsizetype(mode.text.size())));
    }
    // Adding entries selects nothing; the posted fill chooses.
    baudCombo_->setCurrentIndex(-1);
    dataModeCombo_->setCurrentIndex(-1);
    QMetaObject::invokeMethod(this, &DeviceEditor::OnDevInfoFill, Qt::QueuedConnection);
    return false;
}

void DeviceEditor::OnDevInfoFill() {
    if (!node_)
        return;  // no node set: nothing to show
    const NodeSettings& settings = node_->settings;
    nameEdit_->setText(settings.name);
    shortAddressEdit_->setText(node_->shortAddressText);
    ieeeAddressEdit_->setText(node_->ieeeAddressText);
    flowCheck_->setChecked(settings.flow.value_or(false));
    SelectIndex(baudCombo_, settings.baudIndex.value_or(-1));
    SelectIndex(dataModeCombo_, settings.dataModeIndex.value_or(-1));
}

void DeviceEditor::OnOK() {
    // A list left without a choice gives -1: that setting is unknown.
    const auto chosen = [](int index) {
        return index >= 0 ? std::optional<int>(index) : std::nullopt;
    };
    confirmed_ = NodeSettings{.name = nameEdit_->text(),
                              .baudIndex = chosen(baudCombo_->currentIndex()),
                              .flow = flowCheck_->isChecked(),
                              .dataModeIndex = chosen(dataModeCombo_->currentIndex())};
    TemplateDialog::accept();
}

void DeviceEditor::OnCancel() {
    confirmed_.reset();
    TemplateDialog::reject();
}

}  // namespace pellicor
