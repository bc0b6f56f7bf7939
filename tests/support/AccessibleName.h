#pragma once
// What assistive tools hear as a control's name: the name its accessibility interface reports.

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace pellicor::test {

inline QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

}  // namespace pellicor::test
