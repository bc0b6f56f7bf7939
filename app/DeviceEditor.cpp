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

void DeviceEditor::SetReferences(QString& deviceName, const QString& shortAddressText,
                                 const QString& ieeeAddressText, int& baudIndex, int& flowFlag,
                                 int& dataModeIndex) {
    deviceName_ = &deviceName;
    shortAddressText_ = &shortAddressText;
    ieeeAddressText_ = &ieeeAddressText;
    baudIndex_ = &baudIndex;
    flowFlag_ = &flowFlag;
    dataModeIndex_ = &dataModeIndex;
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
    if (deviceName_ == nullptr)
        return;  // no references set: nothing to show
    nameEdit_->setText(*deviceName_);
    shortAddressEdit_->setText(*shortAddressText_);
    ieeeAddressEdit_->setText(*ieeeAddressText_);
    flowCheck_->setChecked(*flowFlag_ != 0);
    SelectIndex(baudCombo_, *baudIndex_);
    SelectIndex(dataModeCombo_, *dataModeIndex_);
}

void DeviceEditor::OnOK() {
    if (deviceName_ != nullptr) {
        *baudIndex_ = baudCombo_->currentIndex();
        *flowFlag_ = flowCheck_->isChecked() ? 1 : 0;
        *deviceName_ = nameEdit_->text();
        *dataModeIndex_ = dataModeCombo_->currentIndex();
    }
    accepted_ = 1;
    TemplateDialog::accept();
}

void DeviceEditor::OnCancel() {
    accepted_ = 0;
    TemplateDialog::reject();
}

}  // namespace pellicor
