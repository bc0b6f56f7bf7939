#pragma once
// The commands of pellicor-cli and their options, one table each. The parser, the help texts and
// the bash completion are all made from these rows, so an option cannot be accepted, listed or
// completed in one place and missing from another.

#include <QString>
#include <vector>

#include "cli/Arguments.h"

namespace pellicor::cli {

// What the completion offers for an option's value.
enum class ValueCompletion {
    None,      // free text: nothing offered
    Port,      // the serial devices present, or any path
    BaudRate,  // the rates of the baud-rate table
    DataMode,  // the modes of the data-mode table
    ZeroOrOne,
    Channel,  // 11 to 26
    AnyFile,
    CsvFile,
    PcapngFile,
    SqliteFile,
};

// What the completion offers for a command's arguments (beside its options).
enum class ArgumentCompletion {
    None,
    Files,
    FilesOrStandardInput,  // "-" too
};

// Takes an option's value into the invocation (a flag's value is empty); gives back the usage
// error, one line without the "see ..." part, or an empty text when the value is right.
using OptionParser = QString (*)(Invocation& inv, const QString& option, const QString& value);

struct OptionSpec {
    const char* name;       // the long form: --name
    char shortName;         // the short form: -p; 0 for none
    const char* valueName;  // as the help shows it ("RATE"); nullptr for a flag
    OptionParser parse;
    ValueCompletion completion;
    // Its lines in the help, the first beside the option, the others under it; nullptr: the help
    // lists it in its usage line only.
    const char* help;
};

struct CommandSpec {
    const char* name;
    const char* synopsis;  // beside the name in the list of commands ("-p PORT NODE")
    const char* summary;   // in the list of commands, one or more lines
    bool needsPort;
    int minArguments;
    int maxArguments;  // -1: any number
    ArgumentCompletion arguments;
    // Its help: the usage and what it does, up to the list of its options.
    const char* description;
    std::vector<OptionSpec> options;  // listed and completed, in the help's order
    // Accepted as well, but neither listed nor completed (the line's --line-* beside the common
    // --baud, --mode and --flow).
    std::vector<OptionSpec> alsoAccepted;
};

// The commands, in the order the help lists them.
const std::vector<CommandSpec>& CommandSpecs();
const CommandSpec* FindCommand(const QString& name);

// The options common to the commands that reach the adapter, as the main help lists them.
const std::vector<OptionSpec>& CommonOptionSpecs();

// The option's lines in a help whose descriptions start at `column`.
QString OptionHelpLines(const OptionSpec& option, int column);
// The column where a list of these options' descriptions starts.
int OptionHelpColumn(const std::vector<OptionSpec>& options);

// The bash completion script of pellicor-cli, as installed under
// bash-completion/completions/pellicor-cli.
QString BashCompletion();

}  // namespace pellicor::cli
