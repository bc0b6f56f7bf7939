#pragma once
// A left click on a list row as the mouse makes it: press and release in the viewport.

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

namespace pellicor::test {

inline void ClickRow(QTreeWidget* list, int row) {
    list->scrollToItem(list->topLevelItem(row));
    QApplication::processEvents();  // the list lays out its new rows
    const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
    const QPointF global = list->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &release);
}

}  // namespace pellicor::test
