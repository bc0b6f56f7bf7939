#pragma once
// "Edit Device information" (template 129): shows a node's name, serial settings and addresses
// and gives back the settings the user confirmed with OK. It changes nothing itself: the caller
// owns the flow (updating the row, sending the node its settings, storing them).

#include <QString>
#include <optional>

#include "nodes/NodeSettingsStore.h"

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

    // The node the editor shows, set before the modal run: its settings (name, baud rate, flow
    // control, data mode; an unknown one, or one outside the lists, selects nothing) and its two
    // addresses, which are only shown.
    void SetNode(const NodeSettings& settings, const QString& shortAddressText,
                 const QString& ieeeAddressText);
    // Runs the editor modally: the settings the user confirmed with OK, none after Cancel,
    // Escape or the close box.
    std::optional<NodeSettings> edit();

    // Fills the two lists and posts the fill of the fields to itself. Runs once, when the dialog
    // is first shown; returns false (the focus is left alone).
    bool OnInitDialog();
    // The posted fill: the fields from the node.
    void OnDevInfoFill();
    // OK: the settings the fields show are the confirmed ones (a list left without a choice is
    // that setting unknown), then the dialog ends accepted.
    void OnOK();
    // Cancel, Escape and the close box: nothing is confirmed.
    void OnCancel();

    // The settings confirmed with OK; none from construction and after Cancel.
    const std::optional<NodeSettings>& confirmed() const { return confirmed_; }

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
    QComboBox* dataModeCombo_;
    // What the editor shows (none set: the fields stay empty).
    struct Node {
        NodeSettings settings;
        QString shortAddressText;
        QString ieeeAddressText;
    };
    std::optional<Node> node_;
    std::optional<NodeSettings> confirmed_;
    bool initialised_ = false;
};

}  // namespace pellicor
