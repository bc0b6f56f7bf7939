#pragma once
// The views of the network beside the main window (the map, the trends, the frame console): each
// is an ordinary resizable top-level window (Qt::Window) whose parent is the main window, so it
// takes input while the main window's modal loop runs and is blocked, like the main window, while
// the device editor, the configuration dialog or a message box is open. A view is made when its
// button (or shortcut) is first used and is then kept, with its place and size, while the program
// runs; closing it hides it.

#include <QWidget>

namespace pellicor {

class CPellicorDlg;

// Makes the view that the button opens, as a window of the main window; null when the program
// has no such view.
QWidget* MakeView(int buttonId, CPellicorDlg& owner);

// The keyboard shortcut of the view's button ("Ctrl+M"), or empty.
const char* ViewShortcut(int buttonId);

}  // namespace pellicor
