/*
 * Connects the main window's view buttons and their shortcuts to windows that are made on first
 * use. A click or a shortcut reaches ShowView, which takes the window from views_ or has MakeView
 * build it, then brings it to the front. ConnectViews must run once, since a second run would
 * connect each button again.
 */
#include "app/Views.h"

#include <QAction>
#include <QKeySequence>
#include <QPushButton>

#include "app/CPellicorDlg.h"
#include "app/FrameConsoleWindow.h"
#include "app/NetworkMapWindow.h"
#include "app/TrendsWindow.h"

namespace pellicor {

namespace {

// An id added here also needs a case in MakeView, or its button opens nothing, and one in
// ViewShortcut, or its action has no key.
constexpr int kViewButtons[] = {idc::kMap, idc::kTrends, idc::kFrames};

}  // namespace

QWidget* MakeView(int buttonId, CPellicorDlg& owner) {
    switch (buttonId) {
        case idc::kMap:
            return new NetworkMapWindow(owner);
        case idc::kTrends:
            return new TrendsWindow(owner);
        case idc::kFrames:
            return new FrameConsoleWindow(owner);
        default:
            return nullptr;
    }
}

const char* ViewShortcut(int buttonId) {
    switch (buttonId) {
        case idc::kMap:
            return "Ctrl+M";
        case idc::kTrends:
            return "Ctrl+T";
        case idc::kFrames:
            return "Ctrl+L";
        default:
            return "";
    }
}

// The view buttons and their shortcuts. The buttons are never held back by a job: the views only
// show what the session tells.
void CPellicorDlg::ConnectViews() {
    for (const int id : kViewButtons) {
        auto* button = item<QPushButton>(id);
        if (button == nullptr)
            continue;
        connect(button, &QPushButton::clicked, this, [this, id] { ShowView(id); });
        auto* shortcut = new QAction(this);
        shortcut->setShortcut(QKeySequence(QString::fromLatin1(ViewShortcut(id))));
        shortcut->setShortcutContext(Qt::WindowShortcut);
        connect(shortcut, &QAction::triggered, this, [this, id] { ShowView(id); });
        addAction(shortcut);
        button->setToolTip(QStringLiteral("%1 (%2)").arg(
            button->text(), QKeySequence(QString::fromLatin1(ViewShortcut(id)))
                                .toString(QKeySequence::NativeText)));
    }
}

void CPellicorDlg::ShowView(int buttonId) {
    // A reference into the map, so the assignment below stores the new window; after a null result
    // the next call tries again.
    QWidget*& view = views_[buttonId];
    if (view == nullptr) {
        view = MakeView(buttonId, *this);
        if (view == nullptr)
            return;
        // Qt::Window keeps the view a separate window, as a plain child would be drawn inside the
        // dialog.
        view->setParent(this, Qt::Window);
        // Closing must not delete the view, because views_ keeps its pointer for the next
        // ShowView.
        view->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    view->show();
    view->raise();
    view->activateWindow();
}

// Looks up without inserting; null until the view has been made.
QWidget* CPellicorDlg::view(int buttonId) const {
    const auto found = views_.find(buttonId);
    return found != views_.end() ? found->second : nullptr;
}

}  // namespace pellicor
