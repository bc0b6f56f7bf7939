#pragma once
// The command line of pellicor-cli: a command, then its options and arguments, in the style of
// git and ip. Parsing is a pure function of the words, so every rule is tested as a table.
//
//   pellicor-cli COMMAND [OPTIONS] [ARGUMENTS]
//   pellicor-cli --help | --version
//
// Options common to the commands that reach the adapter: -p/--port PORT, --baud RATE,
// --mode 8,N,1, --flow (RTS held on), --json, -h/--help. `set-node` uses --baud, --mode and --flow
// for the node's own settings; the line's are then --line-baud, --line-mode and --line-flow
// (accepted by every command).

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace pellicor::cli {

// The exit codes (also in the man page).
enum Exit : int {
    kExitDone = 0,
    kExitNotFound = 1,  // no reply, nothing found
    kExitUsage = 2,
    kExitPort = 3,  // the port cannot be opened, a write failed, the port went away
    kExitFile = 4,  // a file cannot be read or written
    kExitInterrupted = 130,
};

// The line settings to reach the adapter, as the window's boxes hold them (table indices).
struct LineChoice {
    int baudIndex = 1;      // 9600
    int dataModeIndex = 0;  // 8,N,1
    bool flow = false;
};

struct Invocation {
    QString command;  // empty: none given (then help or version)
    bool help = false;
    bool version = false;
    bool json = false;
    QString port;  // -p
    LineChoice line;
    QStringList arguments;  // the positional ones

    // adc
    std::optional<double> everySeconds;
    std::optional<int> count;
    bool csv = false;  // records as the Trends window's CSV
    // discover
    bool dot = false;  // the tree as Graphviz DOT
    // listen
    std::optional<double> forSeconds;
    QString captureFile;  // --capture FILE
    // set-node: the node's new settings (nothing: as stored, or the window's default)
    std::optional<QString> name;
    std::optional<int> nodeBaudIndex;
    std::optional<bool> nodeFlow;
    std::optional<int> nodeDataModeIndex;
    QString fromFile;  // --from FILE
    QString ieee;      // --ieee, with a short address
    // scan
    bool first = false;
    // configure
    QString pan;
    int channel = 0;
    int newBaudIndex = -1;
    int newDataModeIndex = -1;
    bool newFlow = false;
    // watch and history: the options as given (every, the node arguments and the line's
    // settings are above), checked when the command runs, since --config may give them too
    QMap<QString, QString> watchOptions;
};

struct ParsedArguments {
    Invocation invocation;
    QString error;  // a usage error, one line; empty when the words were right
};

// The words after the program's name.
ParsedArguments ParseArguments(const QStringList& words);

// The commands, in the order the help lists them.
QStringList CommandNames();

// pellicor-cli --help, and pellicor-cli COMMAND --help.
QString MainHelp();
QString CommandHelp(const QString& command);

// The index of a baud-rate text ("9600") or of a data-mode text ("8,E,1", any case).
std::optional<int> BaudIndexOf(const QString& text);
std::optional<int> DataModeIndexOf(const QString& text);

}  // namespace pellicor::cli
