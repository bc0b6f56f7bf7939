/*
 * Makes, sizes, shows and keeps the windows opened from the main window's view buttons. A button
 * click or its shortcut reaches ShowView, which builds the window through MakeView on first use
 * and stores it in views_, keyed by button id; later calls reuse that pointer. SetUpView applies
 * the close keys, first focus and opening size, while PlaceOnScreen is needed only when a hidden
 * window comes back. The size and placement helpers work on plain rectangles, so they need no
 * window.
 */
#include "app/Views.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

#include "app/FrameConsoleWindow.h"
#include "app/MainWindow.h"
#include "app/NetworkMapWindow.h"
#include "app/TrendsWindow.h"

namespace pellicor {

namespace {

// A further view needs its id here, a case in both MakeView and ViewShortcut, and its class in
// ViewWindowFactory.
constexpr int kViewButtons[] = {idc::kMap, idc::kTrends, idc::kFrames};

// A view's window as assistive tools see it: a window (a frame, announced with its title when it
// opens), where a plain widget would be a nameless filler.
class ViewWindowInterface final : public QAccessibleWidget {
  public:
    explicit ViewWindowInterface(QWidget* view) : QAccessibleWidget(view, QAccessible::Window) {}
};

// Qt asks with the class names of an object from the most derived upwards, so a subclass of a view
// matches as well. Null leaves the object to Qt's other factories.
QAccessibleInterface* ViewWindowFactory(const QString& className, QObject* object) {
    for (const QMetaObject* view :
         {&NetworkMapWindow::staticMetaObject, &TrendsWindow::staticMetaObject,
          &FrameConsoleWindow::staticMetaObject}) {
        if (className == QLatin1String(view->className()) && object != nullptr &&
            object->isWidgetType()) {
            return new ViewWindowInterface(static_cast<QWidget*>(object));
        }
    }
    return nullptr;
}

// Prefers the screen of the parent's window, since a view not yet shown has no place of its own.
// The result is still null when there is no screen at all.
QScreen* ScreenOf(const QWidget& view) {
    const QWidget* owner = view.parentWidget() != nullptr ? view.parentWidget()->window() : &view;
    QScreen* screen = owner->screen();
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

void InstallViewAccessibility() {
    // The static's initialiser runs once, so each view can call this freely.
    static const bool installed = [] {
        QAccessible::installFactory(ViewWindowFactory);
        return true;
    }();
    (void)installed;
}

void SetUpView(QWidget& view, QWidget* mainContent, QSize size, QAction* closeAction) {
    InstallViewAccessibility();

    if (closeAction == nullptr) {
        closeAction = new QAction(&view);
        QObject::connect(closeAction, &QAction::triggered, &view, &QWidget::close);
        view.addAction(closeAction);
    }
    // Ctrl+W first (the one a menu shows), the platform's own Close keys (Ctrl+F4 on Windows),
    // Escape.
    QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence& platform : QKeySequence::keyBindings(QKeySequence::Close)) {
        if (!keys.contains(platform))
            keys << platform;
    }
    keys << QKeySequence(Qt::Key_Escape);
    // Replaces whatever shortcuts the action had. Where the platform's Close keys include Ctrl+W,
    // the check above keeps it from being listed twice.
    closeAction->setShortcuts(keys);
    closeAction->setShortcutContext(Qt::WindowShortcut);

    if (mainContent != nullptr)
        mainContent->setFocus(Qt::OtherFocusReason);  // taken when the window first opens

    const QScreen* screen = ScreenOf(view);
    // minimumSizeHint comes from the layout, so the view's contents must be in place before this
    // call.
    view.resize(ViewSize(size, view.minimumSizeHint(),
                         screen != nullptr ? screen->availableGeometry() : QRect()));
}

QSize ViewSize(QSize wanted, QSize minimum, const QRect& available) {
    if (available.isEmpty())
        return wanted;
    const QSize room(available.width() * 9 / 10, available.height() * 9 / 10);
    // The minimum is applied last and may exceed the 90 %. On an 800 x 600 area, 1000 x 700 wanted
    // with a minimum of 760 x 400 gives 720 x 540, then 760 x 540.
    return wanted.boundedTo(room).expandedTo(minimum.boundedTo(available.size()));
}

QRect PlaceOnScreen(const QRect& frame, const QRect& available) {
    if (available.isEmpty() || available.contains(frame))
        return frame;
    // Shrinking first guarantees that the moves below can bring every edge inside. In an area 1920
    // wide from 0, a frame 600 wide at x = 1800 has its right edge at 2399 and moves to x = 1320.
    QRect placed(frame.topLeft(), frame.size().boundedTo(available.size()));
    if (placed.right() > available.right())
        placed.moveRight(available.right());
    if (placed.bottom() > available.bottom())
        placed.moveBottom(available.bottom());
    if (placed.left() < available.left())
        placed.moveLeft(available.left());
    if (placed.top() < available.top())
        placed.moveTop(available.top());
    return placed;
}

void ShowAsError(QLabel& line, bool error) {
    // Starts from the parent's palette, not the label's own, so that an earlier error colour does
    // not persist once `error` is false.
    QPalette palette = line.parentWidget() != nullptr ? line.parentWidget()->palette() : QPalette();
    if (error) {
        // Dark red on a light window, light red on a dark one: readable on either.
        const bool dark = palette.color(QPalette::Window).lightness() < 128;
        palette.setColor(QPalette::WindowText,
                         dark ? QColor(0xff, 0x8a, 0x80) : QColor(0xb0, 0x00, 0x20));
    }
    line.setPalette(palette);
}

QWidget* MakeView(int buttonId, MainWindow& owner) {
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
void MainWindow::ConnectViews() {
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

void MainWindow::ShowView(int buttonId) {
    // A reference into the map, so the assignment below stores the new window. An unknown id
    // leaves a null entry, which view() also reports as null.
    QWidget*& view = views_[buttonId];
    if (view == nullptr) {
        view = MakeView(buttonId, *this);
        if (view == nullptr)
            return;
        // Passing Qt::Window keeps the view a top-level window; setParent without flags would
        // embed it in the main window.
        view->setParent(this, Qt::Window);
        // Closing must not delete the view, or the pointer in views_ would dangle.
        view->setAttribute(Qt::WA_DeleteOnClose, false);
    } else if (!view->isVisible()) {
        // Shown again as it was left, but on a screen: the one it was on when that is still
        // there (and as large), else the main window's.
        const QRect frame = view->frameGeometry();
        QScreen* screen = QGuiApplication::screenAt(frame.center());
        if (screen == nullptr)
            screen = ScreenOf(*view);
        if (screen != nullptr) {
            const QRect placed = PlaceOnScreen(frame, screen->availableGeometry());
            if (placed != frame) {
                const QRect inner = view->geometry();
                const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                                       frame.right() - inner.right(),
                                       frame.bottom() - inner.bottom());
                // setGeometry takes the area inside the decorations, but `placed` includes them.
                // Without removing the margins, a 30-pixel title bar would make the window 30
                // pixels taller and push its frame off the chosen place.
                view->setGeometry(placed.marginsRemoved(margins));
            }
        }
    }
    // Showing comes first because activateWindow has no effect on a hidden window. A view already
    // visible skips the placement and is just brought forward.
    view->show();
    view->raise();
    view->activateWindow();
}

QWidget* MainWindow::view(int buttonId) const {
    const auto found = views_.find(buttonId);
    return found != views_.end() ? found->second : nullptr;
}

}  // namespace pellicor
