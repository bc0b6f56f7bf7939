#include "ui/PortBoxes.h"

#include <QComboBox>
#include <QString>
#include <string_view>

#include "protocol/Tables.h"

namespace pellicor {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void AllowTypedPortPath([[maybe_unused]] QComboBox* ports) {
#ifndef Q_OS_WIN
    if (ports == nullptr)
        return;
    ports->setEditable(true);
    ports->setInsertPolicy(QComboBox::NoInsert);
#endif
}

void FillBaudRateBox(QComboBox* rates) {
    if (rates == nullptr)
        return;
    for (const BaudRateRow& row : kBaudRateTable)
        rates->addItem(ToQString(row.text));
    rates->setCurrentIndex(kDefaultBaudIndex);
}

void FillDataModeBox(QComboBox* modes) {
    if (modes == nullptr)
        return;
    for (const DataModeRow& row : kDataModeTable)
        modes->addItem(ToQString(row.text));
    modes->setCurrentIndex(0);
}

}  // namespace pellicor
