#pragma once
// The application object: builds the real environment (the system's serial ports, the real
// clock, Qt's message boxes and file dialog, where the files live) and runs the main
// window modally. That modal run is the program's only main loop; the program ends with it.

#include <QString>

namespace pellicor {

class Application {
  public:
    Application();

    // Runs the main window to its end, with the named port preselected in "COM Port:" (none when
    // empty). Returns the process exit code (0).
    int run(const QString& port = {});
};

}  // namespace pellicor
