#pragma once
// The wait cursor for the length of a scope. Guards nest: the normal cursor returns when the
// outermost guard ends, whichever way its scope is left.

#include <QApplication>
#include <QCursor>

namespace pellicor {

class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace pellicor
