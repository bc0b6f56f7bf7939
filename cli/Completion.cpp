// The bash completion of pellicor-cli, written from the commands' option tables: the build runs
// packaging/CompletionScript.cpp to install it.

#include <QMap>
#include <QStringList>

#include "cli/Options.h"
#include "protocol/Tables.h"

namespace pellicor::cli {

namespace {

// Joins a protocol table's texts with single blanks, where compgen -W splits its list again. The
// length goes along with the pointer because a string_view need not end in a null byte.
template <typename Table>
QString Words(const Table& table) {
    QStringList words;
    for (const auto& row : table)
        words << QString::fromLatin1(row.text.data(), static_cast<qsizetype>(row.text.size()));
    return words.join(QLatin1Char(' '));
}

// The line of the script that completes a value of this kind; empty for none.
QString ValueLine(ValueCompletion kind) {
    // The cases end in return so that the script leaves its function once a value is being
    // completed and offers no options or files for the same word.
    switch (kind) {
        case ValueCompletion::None:
            return QStringLiteral("return ;;");
        case ValueCompletion::Port:
            return QStringLiteral(
                "COMPREPLY=($(compgen -W \"$(_pellicor_cli_ports)\" -- \"$cur\"))\n"
                "                    compopt -o filenames\n"
                "                    return ;;");
        case ValueCompletion::BaudRate:
            return QStringLiteral("COMPREPLY=($(compgen -W \"%1\" -- \"$cur\")); return ;;")
                .arg(Words(kBaudRateTable));
        case ValueCompletion::DataMode:
            return QStringLiteral("COMPREPLY=($(compgen -W \"%1\" -- \"$cur\")); return ;;")
                .arg(Words(kDataModeTable));
        case ValueCompletion::ZeroOrOne:
            return QStringLiteral("COMPREPLY=($(compgen -W \"0 1\" -- \"$cur\")); return ;;");
        // The same range that the parser of --channel accepts, 11 to 26 with both ends.
        case ValueCompletion::Channel:
            return QStringLiteral(
                "COMPREPLY=($(compgen -W \"$(seq 11 26)\" -- \"$cur\")); return ;;");
        case ValueCompletion::AnyFile:
            return QStringLiteral("_filedir; return ;;");
        case ValueCompletion::CsvFile:
            return QStringLiteral("_filedir csv; return ;;");
        case ValueCompletion::PcapngFile:
            return QStringLiteral("_filedir pcapng; return ;;");
        case ValueCompletion::SqliteFile:
            return QStringLiteral("_filedir sqlite; return ;;");
    }
    return {};
}

// "-p --port", as the completion offers an option.
QStringList Forms(const OptionSpec& option) {
    // For the port this gives -p and --port, for baud only --baud. CommandCase joins the list with
    // | for a case pattern and with blanks for the word list, so each form stays a single word.
    QStringList forms;
    if (option.shortName != 0)
        forms << QStringLiteral("-%1").arg(QLatin1Char(option.shortName));
    forms << QStringLiteral("--") + QLatin1String(option.name);
    return forms;
}

// The completion of one command: its options' values after them, otherwise its options.
QString CommandCase(const CommandSpec& spec) {
    QString text = QStringLiteral("        %1)\n").arg(QLatin1String(spec.name));
    // The values of every option it accepts, grouped by what they complete to.
    QMap<ValueCompletion, QStringList> byKind;
    // The rows in alsoAccepted are read here but not in the option list below, so for discover
    // --line-baud completes its value without being offered itself. Both rate options fall in one
    // group there and give the pattern --baud|--line-baud.
    for (const auto* rows : {&spec.options, &spec.alsoAccepted}) {
        for (const OptionSpec& option : *rows) {
            // An option without a value name is a flag: the word after it is a new argument, not
            // its value.
            if (option.valueName != nullptr)
                byKind[option.completion] << Forms(option);
        }
    }
    if (!byKind.isEmpty()) {
        text += QStringLiteral("            case $prev in\n");
        // QMap walks its keys in order, so the same tables give the same script at each build.
        for (auto it = byKind.cbegin(); it != byKind.cend(); ++it) {
            text += QStringLiteral("                %1)\n                    %2\n")
                        .arg(it.value().join(QLatin1Char('|')), ValueLine(it.key()));
        }
        text += QStringLiteral("            esac\n");
    }
    QStringList options;
    for (const OptionSpec& option : spec.options)
        options << Forms(option);
    // A lone - matches the script's test for words that start with -, so it has to stand in this
    // list to be offered.
    if (spec.arguments == ArgumentCompletion::FilesOrStandardInput)
        options << QStringLiteral("-");  // the standard input
    text += QStringLiteral("            options=\"%1\"\n").arg(options.join(QLatin1Char(' ')));
    if (spec.arguments != ArgumentCompletion::None)
        text += QStringLiteral("            files=1\n");
    return text + QStringLiteral("            ;;\n");
}

}  // namespace

// Walks the command table once for both the word list and the cases, so a command added there is
// completed without a change here. In the script, a word after the command is first tried as the
// previous option's value, then as an option, then as a file name.
QString BashCompletion() {
    QStringList commands;
    QString cases;
    for (const CommandSpec& spec : CommandSpecs()) {
        commands << QLatin1String(spec.name);
        cases += CommandCase(spec);
    }
    // _pellicor_cli_ports tests each path with -e because a pattern that matches nothing stays in
    // the list as it is written.
    return QStringLiteral(
               "# bash completion for pellicor-cli(1), made from its commands' option tables\n"
               "\n"
               "_pellicor_cli_ports() {\n"
               "    local p\n"
               "    for p in /dev/ttyUSB* /dev/ttyACM* /dev/ttyS* /dev/pts/[0-9]*; do\n"
               "        [ -e \"$p\" ] && printf '%s\\n' \"$p\"\n"
               "    done\n"
               "}\n"
               "\n"
               "_pellicor_cli() {\n"
               "    local cur prev words cword\n"
               "    _init_completion || return\n"
               "\n"
               "    if [ \"$cword\" -eq 1 ]; then\n"
               "        COMPREPLY=($(compgen -W \"") +
           commands.join(QLatin1Char(' ')) +
           QStringLiteral(
               " --help --version\" -- \"$cur\"))\n"
               "        return\n"
               "    fi\n"
               "\n"
               "    local options files=\n"
               "    case ${words[1]} in\n") +
           cases +
           QStringLiteral(
               "        *) return ;;\n"
               "    esac\n"
               "    if [[ $cur == -* ]]; then\n"
               "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
               "    elif [ -n \"$files\" ]; then\n"
               "        _filedir\n"
               "    fi\n"
               "}\n"
               "complete -F _pellicor_cli pellicor-cli\n");
}

}  // namespace pellicor::cli
