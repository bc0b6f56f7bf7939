#pragma once
// The views of the network beside the main window (the map, the trends, the frame console): each
// is an ordinary resizable top-level window (Qt::Window) whose parent is the main window, so it
// takes input while the main window's modal loop runs and is blocked, like the main window, while
// the device editor, the configuration dialog or a message box is open. A view is made when its
// button (or shortcut) is first used and is then kept, with its place and size, while the program
// runs; closing it hides it.
//
// Every view closes with Escape and Ctrl+W, opens with the focus on its main content, is a window
// to assistive tools (the role of a frame, named by its title), opens at its own size where the
// screen has room (else at 90 % of the screen's available area), shrinks to fit an 800 x 600
// screen, and is moved back onto a screen when it is shown again after its screen went away or
// shrank.

#include <QRect>
#include <QSize>
#include <QWidget>

class QAction;
class QLabel;

namespace pellicor {

class MainWindow;

// Makes the view that the button opens, as a window of the main window; null when the program
// has no such view.
QWidget* MakeView(int buttonId, MainWindow& owner);

// The keyboard shortcut of the view's button ("Ctrl+M"), or empty.
const char* ViewShortcut(int buttonId);

// The window rules above, set by each view when it is made: `size` is the size it opens at on a
// screen with room for it, `mainContent` takes the focus when it first opens. `closeAction` (an
// action of the view, such as a menu's Close item) gets the close keys; without one the view gets
// an action of its own.
void SetUpView(QWidget& view, QWidget* mainContent, QSize size, QAction* closeAction = nullptr);

// Makes the views' windows windows to assistive tools. Each view calls it first when it is made:
// an interface is kept once asked for, and setting a name or a title asks for it.
void InstallViewAccessibility();

// The size a view opens at: `wanted` where it fits within 90 % of the screen's available area,
// else as much of it as fits there (never below `minimum` while the area itself holds that).
QSize ViewSize(QSize wanted, QSize minimum, const QRect& available);
// A window's frame moved into the screen's available area, and made smaller where it is larger
// than the area. A frame that is inside already stays as it is.
QRect PlaceOnScreen(const QRect& frame, const QRect& available);

// A line that says what went wrong: the error colour while `error` holds (the text itself says it
// in words, such as "Refused: ..."), the normal colour otherwise.
void ShowAsError(QLabel& line, bool error);

}  // namespace pellicor
