#pragma once
// The drop-down lists of a port choice, as the main window and the configuration dialog both
// show them.

class QComboBox;

namespace pellicor {

// Serial ports are device paths on Linux and macOS: there a port box also takes a typed path, so
// virtual ports (pseudo-terminals, the simulated adapter) can be reached. Elsewhere it is left as
// it is.
void AllowTypedPortPath(QComboBox* ports);
// The baud-rate table's texts, "9600" chosen.
void FillBaudRateBox(QComboBox* rates);
// The data-mode table's texts, the first ("8,N,1") chosen.
void FillDataModeBox(QComboBox* modes);

}  // namespace pellicor
