// The Router list (1011) and the End Device list (1007): their columns, the rows made for
// discovered and announced nodes, and the selection state the other handlers read.

#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <array>

#include "app/CPellicorDlg.h"
#include "app/ListRows.h"
#include "ui/DialogUnits.h"

namespace pellicor {

namespace {

struct ListColumn {
    const char* header;
    int width;  // pixels at the reference font
};

// The column widths are pixels for the templates' reference font ("MS Shell Dlg", 8 points, on a
// 96 DPI screen), whose average character is 6 pixels wide. Like the rest of the layout they
// grow and shrink with the font the window really has, so a 16-digit MAC address still fits its
// column; with the reference font they are exactly these pixels.
constexpr int kReferenceBaseX = 6;

constexpr std::array<ListColumn, 5> kListColumns{{{"Device Name", 74},
                                                  {"Baud rate", 59},
                                                  {"Flow control", 70},
                                                  {"Short address", 79},
                                                  {"MAC address", 110}}};

void SetUpColumns(QTreeWidget* list, int baseX) {
    if (list == nullptr)
        return;
    list->setColumnCount(static_cast<int>(kListColumns.size()));
    QStringList headers;
    for (const ListColumn& c : kListColumns)
        headers << QString::fromLatin1(c.header);
    list->setHeaderLabels(headers);
    for (int i = 0; i < static_cast<int>(kListColumns.size()); ++i) {
        list->headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
        const int width = kListColumns[static_cast<std::size_t>(i)].width;
        list->setColumnWidth(i, (width * baseX + kReferenceBaseX / 2) / kReferenceBaseX);
    }
    // The widths are the columns' own, not stretched to the view.
    list->header()->setStretchLastSection(false);
    list->setRootIsDecorated(false);
    list->setSortingEnabled(false);
}

}  // namespace

void CPellicorDlg::InitListColumns() {
    const int baseX = DialogUnits(font()).baseX();
    SetUpColumns(routerList(), baseX);
    SetUpColumns(endDeviceList(), baseX);
}

int CPellicorDlg::AddNodeRow(QTreeWidget* list, std::uint8_t deviceType,
                             const ShortAddress& address, const IeeeAddress& ieee) {
    if (list == nullptr)
        return -1;
    const int n = RowCount(list);
    const int row = InsertTopRow(list, QStringLiteral("Node %1").arg(n + 1));
    const QString ieeeText = QString::fromStdString(IeeeAddressText(ieee));
    SetCellText(list, row, column::kMacAddress, ieeeText);
    if (LoadNodeRow(deviceType, row, ieeeText) == 0) {
        SetCellText(list, row, column::kBaudRate, QStringLiteral("9600"));
        SetCellText(list, row, column::kFlowControl, QStringLiteral("0"));
    }
    SetCellText(list, row, column::kShortAddress,
                QString::fromStdString(ShortAddressText(address)));
    return row;
}

void CPellicorDlg::OnNodesReady() {
    const int count = std::clamp<int>(nodeTable_.nodeCount, 0, kNodeTableCapacity);
    for (int k = 0; k < count; ++k) {
        const NodeEntry& entry = nodeTable_.entries[static_cast<std::size_t>(k)];
        if (entry.deviceType == kTypeEndDevice) {
            AddNodeRow(endDeviceList(), entry.deviceType, entry.shortAddress, entry.ieee);
        } else if (entry.deviceType == kTypeRouter) {
            AddNodeRow(routerList(), entry.deviceType, entry.shortAddress, entry.ieee);
        }
    }
}

// A click anywhere in a list (a row or its empty part) makes it the target of Digital and ADC,
// but only while a port is open.
void CPellicorDlg::OnRouterListClick() {
    if (port_.isOpen())
        destination_ = 1;
}

void CPellicorDlg::OnEndDeviceListClick() {
    if (port_.isOpen())
        destination_ = 2;
}

// Activating a row opens the device information editor on that list, port open or not.
void CPellicorDlg::OnRouterListActivate() {
    editSource_ = 0;
    OnEditWindowCall();
}

void CPellicorDlg::OnEndDeviceListActivate() {
    editSource_ = 1;
    OnEditWindowCall();
}

}  // namespace pellicor
