#pragma once
// A left click on a list row as the mouse makes it: press and release in the viewport.

#include <QApplication>
#include <QMouseEvent>
#include <QTreeView>

namespace pellicor::test {

// Where a row sits in the list's viewport (the list is scrolled to show it).
inline QPoint RowCenter(QTreeView* list, int row) {
    const QModelIndex at = list->model()->index(row, 0);
    list->scrollTo(at);
    QApplication::processEvents();  // the list lays out its new rows
    return list->visualRect(at).center();
}

inline void ClickRow(QTreeView* list, int row) {
    const QPoint at = RowCenter(list, row);
    const QPointF global = list->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &release);
}

}  // namespace pellicor::test
