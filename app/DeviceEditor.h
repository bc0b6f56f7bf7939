#pragma once
// "Edit Device information" (template 129): shows a node's name, serial settings and addresses
// and collects the user's changes. It works only through references into its caller's variables,
// which the caller sets before the modal run and which outlive it; the caller owns the flow.

#include <QString>

#include "ui/TemplateDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace pellicor {

// Control ids of template 129.
namespace idd_devinfo {
inline constexpr int kTemplateId = 129;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kFlowControl = 1022;
inline constexpr int kBaudRate = 1031;
inline constexpr int kShortAddress = 1033;
inline constexpr int kIeeeAddress = 1034;
inline constexpr int kDeviceName = 1035;
inline constexpr int kDataMode = 1051;
}  // namespace idd_devinfo

class DeviceEditor : public TemplateDialog {
    Q_OBJECT
  public:
    explicit DeviceEditor(QWidget* parent);
    ~DeviceEditor() override;

    // The six references, set before the modal run. The device name, baud index, flow flag and
    // data-mode index are read when the dialog fills and written by OK; the two addresses are
    // only shown.
    void SetReferences(QString& deviceName, const QString& shortAddressText,
                       const QString& ieeeAddressText, int& baudIndex, int& flowFlag,
                       int& dataModeIndex);

    // Fills the two lists and posts the fill of the fields to itself. Runs once, when the dialog
    // is first shown; returns false (the focus is left alone).
    bool OnInitDialog();
    // The posted fill: the fields from the references. An index outside the lists leaves that
    // list without a selection.
    void OnDevInfoFill();
    // OK: the references from the fields, then the dialog ends accepted.
    void OnOK();
    // Cancel, Escape and the close box: the references stay as they were.
    void OnCancel();

    // 1 after OK, 0 from construction and after Cancel.
    int acceptedFlag() const { return accepted_; }

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLineEdit* nameEdit_;
    QComboBox* baudCombo_;
    QCheckBox* flowCheck_;
    QLineEdit* shortAddressEdit_;
    QLineEdit* ieeeAddressEdit_;
    QString* deviceName_ = nullptr;
    const QString* shortAddressText_ = nullptr;
    const QString* ieeeAddressText_ = nullptr;
    int* baudIndex_ = nullptr;
    int* flowFlag_ = nullptr;
    int* dataModeIndex_ = nullptr;
    int accepted_ = 0;
    QComboBox* dataModeCombo_;
    bool initialised_ = false;
};

}  // namespace pellicor
