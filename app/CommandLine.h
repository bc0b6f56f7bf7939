#pragma once
// The program's command line: "--port PATH" puts a port into "COM Port:" preselected;
// "--help" and "--version" print their text and end the program. The arguments are read before
// the application object exists, so help, version and errors need no display; the options of
// every Qt program (-platform, -style, ...) pass here and are left to the application object.

#include <QString>
#include <QStringList>

namespace pellicor {

struct CommandLine {
    QString port;  // the port to preselect; empty: none
    bool help = false;
    bool version = false;
    QString error;  // what was wrong with the arguments; empty when nothing
};

// Parses the arguments (the program's name first), Qt's own options among them.
CommandLine ParseCommandLine(const QStringList& arguments);

QString HelpText();
// "Pellicor 1.07"
QString VersionText();

}  // namespace pellicor
