#pragma once
// The application object: builds the real environment (the system's serial ports, the real
// clock, Qt's message boxes and file dialog, the executable's directory) and runs the main
// window modally. That modal run is the program's only main loop; the program ends with it.

namespace pellicor {

class CPellicorApp {
  public:
    CPellicorApp();

    // Runs the main window to its end. Returns the process exit code (0).
    int InitInstance();
};

}  // namespace pellicor
