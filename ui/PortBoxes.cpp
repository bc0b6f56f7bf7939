/*
 * Fills the combo boxes for port, baud rate and data mode. ReadPortsOnDropDown() ties a port
 * lister to the box's drop-down signal, and each opening passes fresh names to FillPortBox(),
 * which rebuilds the list only when it differs and then puts the shown text back. A null box is
 * ignored throughout.
 */
#include "ui/PortBoxes.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>
#include <string_view>
#include <utility>

#include "protocol/Tables.h"
#include "ui/DropDownBox.h"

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

void FillPortBox(QComboBox* ports, const std::vector<std::string>& names) {
    if (ports == nullptr)
        return;
    QStringList listed;
    for (const std::string& name : names)
        listed << QString::fromStdString(name);
    QStringList shown;
    for (int i = 0; i < ports->count(); ++i)
        shown << ports->itemText(i);
    if (listed == shown)
        return;  // nothing has changed

    const QString text = ports->currentText();
    const bool chosen = ports->currentIndex() >= 0;
    // The box shows the same text afterwards: nobody is told of a change.
    const QSignalBlocker blocker(ports);
    ports->clear();
    ports->addItems(listed);
    // Typed text is not looked up in the list, so it stays typed even if a port of that name
    // appears.
    const int index = chosen ? ports->findText(text) : -1;
    if (index >= 0) {
        ports->setCurrentIndex(index);
    } else if (ports->isEditable()) {
        ports->setCurrentIndex(-1);
        ports->setEditText(text);
    } else if (chosen) {
        // With COM3 chosen and only COM1 listed, the box holds COM1 and COM3; the next refresh
        // drops COM3 if COM1 has been picked by then.
        ports->addItem(text);  // a port that has gone stays chosen until the user picks another
        ports->setCurrentIndex(ports->count() - 1);
    } else {
        ports->setCurrentIndex(-1);
    }
}

void ReadPortsOnDropDown(QComboBox* ports, std::function<std::vector<std::string>()> listPorts) {
    auto* box = qobject_cast<DropDownBox*>(ports);
    if (box == nullptr)
        return;
    // Having box as the context ends the connection with the box, so the captured pointer is not
    // used after it.
    QObject::connect(box, &DropDownBox::aboutToDropDown, box,
                     [box, listPorts = std::move(listPorts)] { FillPortBox(box, listPorts()); });
}

void FillBaudRateBox(QComboBox* rates) {
    if (rates == nullptr)
        return;
    // Rows are appended, so the default index matches its table row only in a box that starts
    // empty.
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
