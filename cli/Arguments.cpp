/*
 * Turns the words of the command line into an Invocation and builds the help texts, both driven by
 * the command and option specs. Parsing settles the command first, since its spec decides which
 * options exist. One pass then splits the remaining words into arguments and option-value pairs, a
 * second runs each option's own parse function on the Invocation, and checks on counts and
 * combinations come last. The first failure ends the parse with a line of error text that points
 * to the help.
 */
#include "cli/Arguments.h"

#include "cli/Options.h"
#include "protocol/Tables.h"

namespace pellicor::cli {

namespace {

QString SeeHelp(const QString& command) {
    return command.isEmpty() ? QStringLiteral("see 'pellicor-cli --help'")
                             : QStringLiteral("see 'pellicor-cli %1 --help'").arg(command);
}

// The command's option of this long name ("port"), or of this short one ('p').
const OptionSpec* FindOption(const CommandSpec& spec, const QString& name) {
    // Options in alsoAccepted parse like the others, but CommandHelp does not list them.
    for (const auto* rows : {&spec.options, &spec.alsoAccepted}) {
        for (const OptionSpec& option : *rows) {
            if (name == QLatin1String(option.name))
                return &option;
        }
    }
    return nullptr;
}

const OptionSpec* FindShortOption(const CommandSpec& spec, QChar name) {
    for (const auto* rows : {&spec.options, &spec.alsoAccepted}) {
        for (const OptionSpec& option : *rows) {
            if (option.shortName != 0 && name == QLatin1Char(option.shortName))
                return &option;
        }
    }
    return nullptr;
}

}  // namespace

QStringList CommandNames() {
    QStringList names;
    for (const CommandSpec& spec : CommandSpecs())
        names << QLatin1String(spec.name);
    return names;
}

std::optional<int> BaudIndexOf(const QString& text) {
    return BaudIndexForText(text.trimmed().toStdString());
}

std::optional<int> DataModeIndexOf(const QString& text) {
    // Only the input is put in capitals, so a table entry can match only if its own letters are
    // capitals: "8,e,1" is found as "8,E,1".
    const QString wanted = text.trimmed().toUpper();
    for (std::size_t k = 0; k < kDataModeTable.size(); ++k) {
        if (wanted == QLatin1String(kDataModeTable[k].text.data(),
                                    static_cast<qsizetype>(kDataModeTable[k].text.size())))
            return static_cast<int>(k);
    }
    return std::nullopt;
}

ParsedArguments ParseArguments(const QStringList& words) {
    ParsedArguments result;
    Invocation& inv = result.invocation;
    // Reads inv.command at the time of the call: until the command is stored the hint names the
    // general help, afterwards that command's own.
    auto fail = [&](const QString& text) {
        result.error = text + QStringLiteral(": ") + SeeHelp(inv.command);
        return result;
    };

    if (words.isEmpty())
        return fail(QStringLiteral("a command is needed"));
    const QString& first = words.front();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        inv.help = true;
        return result;
    }
    if (first == QLatin1String("--version")) {
        inv.version = true;
        return result;
    }
    if (first == QLatin1String("help") && words.size() <= 2) {
        inv.help = true;
        if (words.size() == 2) {
            if (!FindCommand(words[1]))
                return fail(QStringLiteral("unknown command '%1'").arg(words[1]));
            inv.command = words[1];
        }
        return result;
    }
    if (first.startsWith(QLatin1Char('-')))
        return fail(QStringLiteral("the command comes first, then its options ('%1')").arg(first));
    const CommandSpec* spec = FindCommand(first);
    if (spec == nullptr)
        return fail(QStringLiteral("unknown command '%1'").arg(first));
    inv.command = first;

    // Options and their values as given, in order; checked below.
    QList<std::pair<const OptionSpec*, QString>> given;
    // Set by a bare "--"; from then on words with a leading dash are arguments too.
    bool onlyArguments = false;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& word = words[i];
        // A lone "-" counts as an argument, which also guarantees that word[1] exists in the
        // short-option branch below.
        if (onlyArguments || word == QLatin1String("-") || !word.startsWith(QLatin1Char('-'))) {
            inv.arguments << word;
            continue;
        }
        if (word == QLatin1String("--")) {
            onlyArguments = true;
            continue;
        }
        const OptionSpec* option = nullptr;
        // Stays unset until a value is seen, which keeps "--port=" (an empty value) apart from
        // "--port" (the value is the next word).
        std::optional<QString> value;
        if (word.startsWith(QLatin1String("--"))) {
            QString name = word.mid(2);
            // Splits at the first '=' only, so a value may contain more of them: "--port=a=b"
            // gives the value "a=b".
            const qsizetype eq = name.indexOf(QLatin1Char('='));
            if (eq >= 0) {
                value = name.mid(eq + 1);
                name.truncate(eq);
            }
            option = FindOption(*spec, name);
            if (option != nullptr && option->valueName == nullptr && value)
                return fail(QStringLiteral("option '--%1' takes no value").arg(name));
        } else {
            // -h, -p PORT or -pPORT.
            option = FindShortOption(*spec, word[1]);
            if (option != nullptr && word.size() > 2) {
                // Short flags cannot be run together: what follows a short name can only be its
                // value, so a flag with more letters after it is an unknown option.
                if (option->valueName == nullptr)
                    option = nullptr;
                else
                    value = word.mid(2);
            }
        }
        if (option == nullptr)
            return fail(QStringLiteral("unknown option '%1'").arg(word));
        if (option->valueName != nullptr && !value) {
            if (i + 1 >= words.size())
                return fail(QStringLiteral("option '%1' needs a value").arg(word));
            // Takes the next word as it is, even one with a leading dash, and steps past it so
            // that the loop does not read it again.
            value = words[++i];
        }
        given.append({option, value.value_or(QString())});
    }

    // Runs after all words are split, so an unknown option is reported before a bad value that
    // stands ahead of it. An empty text from parse means that the value was accepted.
    for (const auto& [option, value] : given) {
        const QString why = option->parse(inv, QLatin1String(option->name), value);
        if (!why.isEmpty())
            return fail(why);
    }
    if (inv.help)
        return result;

    // What the command needs.
    const auto arguments = static_cast<int>(inv.arguments.size());
    int minArguments = spec->minArguments;
    int maxArguments = spec->maxArguments;
    // The argument count depends on --from here: without it a node must be named, with it no
    // argument is allowed.
    if (inv.command == QLatin1String("set-node")) {
        if (inv.fromFile.isEmpty()) {
            minArguments = 1;
        } else {
            maxArguments = 0;
            // The optionals test whether an option was given, not its value, so a baud index of 0
            // counts as well.
            if (inv.name || inv.nodeBaudIndex || inv.nodeFlow || inv.nodeDataModeIndex ||
                !inv.ieee.isEmpty())
                return fail(QStringLiteral("--from takes every setting from the file"));
        }
    }
    if (arguments < minArguments) {
        // Indexed by the number of arguments present, which is the position of the first one
        // missing: with one given, the name is "FILE". Past the end of the list the text is "an
        // argument".
        static const QStringList names{"NODE", "FILE"};
        return fail(QStringLiteral("%1 is missing")
                        .arg(names.value(arguments, QStringLiteral("an argument"))));
    }
    // A negative maximum means no limit. The index is that of the first surplus argument: with a
    // maximum of 1, the second one is named.
    if (maxArguments >= 0 && arguments > maxArguments)
        return fail(QStringLiteral("unexpected argument '%1'").arg(inv.arguments[maxArguments]));
    if (spec->needsPort && inv.port.isEmpty())
        return fail(QStringLiteral("-p PORT is needed"));
    if (inv.dot && inv.json)
        return fail(QStringLiteral("--dot and --json do not go together"));
    if (inv.count && !inv.everySeconds)
        return fail(QStringLiteral("--count goes with --every"));
    if (inv.csv && inv.json)
        return fail(QStringLiteral("--csv and --json do not go together"));
    if (inv.command == QLatin1String("history") && !inv.csv && !inv.json)
        return fail(QStringLiteral("history needs --csv or --json"));
    if (inv.command == QLatin1String("adc") && arguments > 1 && !inv.everySeconds)
        return fail(QStringLiteral("several nodes need --every"));
    // Channel 0 and index -1 are the defaults in Invocation and stand for an option not given;
    // index 0 is a real table entry.
    if (inv.command == QLatin1String("configure") &&
        (inv.pan.isEmpty() || inv.channel == 0 || inv.newBaudIndex < 0 || inv.newDataModeIndex < 0))
        return fail(QStringLiteral("configure needs --pan, --channel, --new-baud and --new-mode"));
    return result;
}

QString MainHelp() {
    QString help = QStringLiteral(
        "Usage: pellicor-cli COMMAND [OPTIONS] [ARGUMENTS]\n"
        "Looks after a small ZigBee network through a serial host adapter, from scripts and\n"
        "terminals. Uses the same Manager.ini and FileRecive.txt as the Pellicor window.\n"
        "\n"
        "Commands:\n");
    // Each command with its synopsis, its summary two spaces after the longest.
    auto usage = [](const CommandSpec& spec) {
        QString text = QLatin1String(spec.name);
        if (*spec.synopsis != '\0')
            text += QLatin1Char(' ') + QLatin1String(spec.synopsis);
        return text;
    };
    // The widest usage text has to be known before the first line is laid out: with a longest of
    // 20 the summaries start at column 2 + 20 + 2 = 24.
    qsizetype longest = 0;
    for (const CommandSpec& spec : CommandSpecs())
        longest = std::max(longest, usage(spec).size());
    const auto column = 2 + longest + 2;
    for (const CommandSpec& spec : CommandSpecs()) {
        help += (QStringLiteral("  ") + usage(spec)).leftJustified(column);
        // Further lines of a summary are indented by the same column, so they line up under its
        // first line.
        help +=
            QString::fromUtf8(spec.summary)
                .replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(column, QLatin1Char(' ')));
        help += QLatin1Char('\n');
    }
    help += QStringLiteral("\nOptions of every command that reaches the adapter:\n");
    const int optionColumn = OptionHelpColumn(CommonOptionSpecs());
    for (const OptionSpec& option : CommonOptionSpecs())
        help += OptionHelpLines(option, optionColumn);
    return help + QStringLiteral(
                      "\n"
                      "NODE is a short address (four hex digits: 796f), an IEEE address (sixteen "
                      "hex\n"
                      "digits), or a name from Manager.ini (name:NAME forces a name). An IEEE "
                      "address or a\n"
                      "name runs one discovery first.\n"
                      "\n"
                      "Exit codes: 0 done, 1 no reply or not found, 2 usage, 3 port error, 4 file "
                      "error,\n"
                      "130 interrupted.\n"
                      "\n"
                      "  pellicor-cli COMMAND --help   help on a command\n"
                      "  pellicor-cli --version        the version\n"
                      "See pellicor-cli(1) for the output of each command.\n");
}

QString CommandHelp(const QString& command) {
    const CommandSpec* spec = FindCommand(command);
    // A name without a spec gets the general help instead of an error.
    if (spec == nullptr)
        return MainHelp();
    QString help = QString::fromUtf8(spec->description);
    const int column = OptionHelpColumn(spec->options);
    for (const OptionSpec& option : spec->options)
        help += OptionHelpLines(option, column);
    return help;
}

}  // namespace pellicor::cli
