#pragma once
// The drop-down lists of a port choice, as the main window and the configuration dialog both
// show them.

#include <functional>
#include <string>
#include <vector>

class QComboBox;

namespace pellicor {

// Puts the port names into the list. What the box shows stays: a chosen port that is still
// listed stays chosen, one that has gone stays as typed text (or, where nothing can be typed, in
// the list), and a typed path stays as typed.
void FillPortBox(QComboBox* ports, const std::vector<std::string>& names);
// Reads the ports again (FillPortBox) every time the box's list drops down, so an adapter plugged
// in after the window opened can be chosen. The box must be a template's (DropDownBox).
void ReadPortsOnDropDown(QComboBox* ports, std::function<std::vector<std::string>()> listPorts);

// Serial ports are device paths on Linux and macOS: there a port box also takes a typed path, so
// virtual ports (pseudo-terminals, the simulated adapter) can be reached. Elsewhere it is left as
// it is.
void AllowTypedPortPath(QComboBox* ports);
// The baud-rate table's texts, "9600" chosen.
void FillBaudRateBox(QComboBox* rates);
// The data-mode table's texts, the first ("8,N,1") chosen.
void FillDataModeBox(QComboBox* modes);

}  // namespace pellicor
