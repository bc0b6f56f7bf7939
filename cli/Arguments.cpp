#include "cli/Arguments.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "protocol/Tables.h"

namespace pellicor::cli {

namespace {

// What a command takes.
struct CommandSpec {
    const char* name;
    bool needsPort;
    int minArguments;
    int maxArguments;     // -1: any number
    QStringList options;  // besides the common ones
};

const std::array<CommandSpec, 12>& Commands() {
    static const std::array<CommandSpec, 12> specs{{
        {"ports", false, 0, 0, {}},
        {"discover", true, 0, 0, {"dot"}},
        {"digital", true, 1, 1, {}},
        {"adc", true, 1, -1, {"every", "count", "csv"}},
        {"listen", true, 0, 0, {"for", "capture"}},
        {"send", true, 2, 2, {}},
        {"set-node", true, 0, 1, {"name", "from", "ieee"}},
        {"identify", true, 0, 0, {}},
        {"scan", false, 0, -1, {"first"}},
        {"configure", true, 0, 0, {"pan", "channel", "new-baud", "new-mode", "new-flow"}},
        // The port may come from --config.
        {"watch",
         false,
         0,
         -1,
         {"every", "name", "mqtt", "mqtt-ca", "history", "config", "keep-days"}},
        {"history", false, 0, -1, {"history", "since", "until", "csv"}},
    }};
    return specs;
}

const CommandSpec* FindCommand(const QString& name) {
    for (const CommandSpec& spec : Commands()) {
        if (name == QLatin1String(spec.name))
            return &spec;
    }
    return nullptr;
}

// Options without a value.
bool IsFlag(const QString& option, const QString& command) {
    static const QStringList flags{"json", "help", "line-flow", "first", "new-flow", "dot", "csv"};
    if (option == QLatin1String("flow"))
        return command != QLatin1String("set-node");  // the node's flow takes 0 or 1 there
    return flags.contains(option);
}

bool IsCommonOption(const QString& option, const QString& command) {
    static const QStringList common{"json", "help"};
    static const QStringList line{"port",      "baud",      "mode",     "flow",
                                  "line-baud", "line-mode", "line-flow"};
    static const QStringList scan{"port", "flow", "line-flow"};
    if (common.contains(option))
        return true;
    if (command == QLatin1String("history"))
        return false;  // reads a file only
    if (command == QLatin1String("scan"))
        return scan.contains(option);  // a scan tries every rate and mode itself
    return command != QLatin1String("ports") && line.contains(option);
}

QString SeeHelp(const QString& command) {
    return command.isEmpty() ? QStringLiteral("see 'pellicor-cli --help'")
                             : QStringLiteral("see 'pellicor-cli %1 --help'").arg(command);
}

QString RateList() {
    QStringList rates;
    for (const auto& row : kBaudRateTable)
        rates << QString::fromLatin1(row.text.data(), static_cast<qsizetype>(row.text.size()));
    return rates.join(QLatin1String(", "));
}

QString ModeList() {
    QStringList modes;
    for (const auto& row : kDataModeTable)
        modes << QString::fromLatin1(row.text.data(), static_cast<qsizetype>(row.text.size()));
    return modes.join(QLatin1Char(' '));
}

// The longest --for and --every: the clock counts milliseconds in 32 bits (about 49.7 days).
constexpr double kMostSeconds = 4294967;

// A number of seconds above 0 and at most kMostSeconds; otherwise the reason. "inf" and "nan"
// are no numbers of seconds.
std::optional<double> Seconds(const QString& option, const QString& text, QString* error) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || !(value > 0)) {
        *error = QStringLiteral("--%1: '%2' is not a number of seconds above 0").arg(option, text);
        return std::nullopt;
    }
    if (value > kMostSeconds) {
        *error = QStringLiteral("--%1: '%2' is more than the most, 4294967 seconds (49 days)")
                     .arg(option, text);
        return std::nullopt;
    }
    return value;
}

// Exactly the whole text: "$" alone would also match before a final line break.
bool Matches(const char* pattern, const QString& text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern)))
        .match(text)
        .hasMatch();
}

}  // namespace

QStringList CommandNames() {
    QStringList names;
    for (const CommandSpec& spec : Commands())
        names << QLatin1String(spec.name);
    return names;
}

std::optional<int> BaudIndexOf(const QString& text) {
    return BaudIndexForText(text.trimmed().toStdString());
}

std::optional<int> DataModeIndexOf(const QString& text) {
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
    QList<std::pair<QString, QString>> given;
    bool onlyArguments = false;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& word = words[i];
        if (onlyArguments || word == QLatin1String("-") || !word.startsWith(QLatin1Char('-'))) {
            inv.arguments << word;
            continue;
        }
        if (word == QLatin1String("--")) {
            onlyArguments = true;
            continue;
        }
        QString option;
        std::optional<QString> value;
        if (word.startsWith(QLatin1String("--"))) {
            option = word.mid(2);
            const qsizetype eq = option.indexOf(QLatin1Char('='));
            if (eq >= 0) {
                value = option.mid(eq + 1);
                option.truncate(eq);
            }
        } else if (word == QLatin1String("-h")) {
            option = QStringLiteral("help");
        } else if (word.startsWith(QLatin1String("-p"))) {
            option = QStringLiteral("port");
            if (word.size() > 2)
                value = word.mid(2);
        } else {
            return fail(QStringLiteral("unknown option '%1'").arg(word));
        }
        if (!IsCommonOption(option, inv.command) && !spec->options.contains(option)) {
            return fail(QStringLiteral("unknown option '%1'").arg(word));
        }
        if (IsFlag(option, inv.command)) {
            if (value)
                return fail(QStringLiteral("option '--%1' takes no value").arg(option));
        } else if (!value) {
            if (i + 1 >= words.size())
                return fail(QStringLiteral("option '%1' needs a value").arg(word));
            value = words[++i];
        }
        given.append({option, value.value_or(QString())});
    }

    const bool setNode = inv.command == QLatin1String("set-node");
    for (const auto& [option, value] : given) {
        if (option == QLatin1String("help")) {
            inv.help = true;
        } else if (option == QLatin1String("json")) {
            inv.json = true;
        } else if (option == QLatin1String("port")) {
            if (value.trimmed().isEmpty())
                return fail(QStringLiteral("-p needs a port name or device path"));
            inv.port = value.trimmed();
        } else if ((option == QLatin1String("baud") && !setNode) ||
                   option == QLatin1String("line-baud")) {
            const auto index = BaudIndexOf(value);
            if (!index)
                return fail(QStringLiteral("--%1: '%2' is not a baud rate (%3)")
                                .arg(option, value, RateList()));
            inv.line.baudIndex = *index;
        } else if ((option == QLatin1String("mode") && !setNode) ||
                   option == QLatin1String("line-mode")) {
            const auto index = DataModeIndexOf(value);
            if (!index)
                return fail(QStringLiteral("--%1: '%2' is not a data mode (%3)")
                                .arg(option, value, ModeList()));
            inv.line.dataModeIndex = *index;
        } else if ((option == QLatin1String("flow") && !setNode) ||
                   option == QLatin1String("line-flow")) {
            inv.line.flow = true;
        } else if (option == QLatin1String("baud")) {  // set-node: the node's
            const auto index = BaudIndexOf(value);
            if (!index)
                return fail(
                    QStringLiteral("--baud: '%1' is not a baud rate (%2)").arg(value, RateList()));
            inv.nodeBaudIndex = *index;
        } else if (option == QLatin1String("mode")) {
            const auto index = DataModeIndexOf(value);
            if (!index)
                return fail(
                    QStringLiteral("--mode: '%1' is not a data mode (%2)").arg(value, ModeList()));
            inv.nodeDataModeIndex = *index;
        } else if (option == QLatin1String("flow")) {
            if (value != QLatin1String("0") && value != QLatin1String("1"))
                return fail(QStringLiteral("--flow: '%1' is neither 0 nor 1").arg(value));
            inv.nodeFlow = value == QLatin1String("1");
        } else if (option == QLatin1String("name") && inv.command != QLatin1String("watch")) {
            inv.name = value;
        } else if (option == QLatin1String("from")) {
            inv.fromFile = value;
        } else if (option == QLatin1String("ieee")) {
            if (!Matches("[0-9A-Fa-f]{16}", value))
                return fail(QStringLiteral("--ieee: '%1' is not sixteen hex digits").arg(value));
            inv.ieee = value.toLower();
        } else if (option == QLatin1String("every")) {
            QString why;
            inv.everySeconds = Seconds(option, value, &why);
            if (!inv.everySeconds)
                return fail(why);
        } else if (option == QLatin1String("count")) {
            bool ok = false;
            const qlonglong n = value.toLongLong(&ok);
            const bool digits = Matches("\\+?[0-9]+", value);
            if ((!ok && !digits) || (ok && n < 1))
                return fail(
                    QStringLiteral("--count: '%1' is not a whole number above 0").arg(value));
            if (!ok || n > INT_MAX)
                return fail(
                    QStringLiteral("--count: '%1' is more than the most, 2147483647").arg(value));
            inv.count = static_cast<int>(n);
        } else if (option == QLatin1String("for")) {
            QString why;
            inv.forSeconds = Seconds(option, value, &why);
            if (!inv.forSeconds)
                return fail(why);
        } else if (option == QLatin1String("capture")) {
            if (value.isEmpty())
                return fail(QStringLiteral("--capture: no file named"));
            inv.captureFile = value;
        } else if (option == QLatin1String("first")) {
            inv.first = true;
        } else if (option == QLatin1String("dot")) {
            inv.dot = true;
        } else if (option == QLatin1String("csv")) {
            inv.csv = true;
        } else if (option == QLatin1String("pan")) {
            if (!Matches("[0-9A-Fa-f]{4}", value))
                return fail(QStringLiteral("--pan: '%1' is not four hex digits").arg(value));
            inv.pan = value;
        } else if (option == QLatin1String("channel")) {
            bool ok = false;
            const int channel = value.toInt(&ok);
            if (!ok || channel < 11 || channel > 26)
                return fail(
                    QStringLiteral("--channel: '%1' is not a channel from 11 to 26").arg(value));
            inv.channel = channel;
        } else if (option == QLatin1String("new-baud")) {
            const auto index = BaudIndexOf(value);
            if (!index)
                return fail(QStringLiteral("--new-baud: '%1' is not a baud rate (%2)")
                                .arg(value, RateList()));
            inv.newBaudIndex = *index;
        } else if (option == QLatin1String("new-mode")) {
            const auto index = DataModeIndexOf(value);
            if (!index)
                return fail(QStringLiteral("--new-mode: '%1' is not a data mode (%2)")
                                .arg(value, ModeList()));
            inv.newDataModeIndex = *index;
        } else if (option == QLatin1String("new-flow")) {
            inv.newFlow = true;
        } else if (option == QLatin1String("name") ||  // watch: the bridge's name
                   option == QLatin1String("mqtt") || option == QLatin1String("mqtt-ca") ||
                   option == QLatin1String("history") || option == QLatin1String("config") ||
                   option == QLatin1String("since") || option == QLatin1String("until")) {
            if (value.isEmpty())
                return fail(QStringLiteral("--%1 needs a value").arg(option));
            inv.watchOptions.insert(option, value);
        } else if (option == QLatin1String("keep-days")) {
            bool ok = false;
            const int days = value.toInt(&ok);
            if (!ok || days < 1 || days > 36500)
                return fail(
                    QStringLiteral("--keep-days: '%1' is not a number of days from 1 to 36500")
                        .arg(value));
            inv.watchOptions.insert(option, QString::number(days));
        }
    }
    if (inv.help)
        return result;

    // What the command needs.
    const auto arguments = static_cast<int>(inv.arguments.size());
    int minArguments = spec->minArguments;
    int maxArguments = spec->maxArguments;
    if (setNode) {
        if (inv.fromFile.isEmpty()) {
            minArguments = 1;
        } else {
            maxArguments = 0;
            if (inv.name || inv.nodeBaudIndex || inv.nodeFlow || inv.nodeDataModeIndex ||
                !inv.ieee.isEmpty())
                return fail(QStringLiteral("--from takes every setting from the file"));
        }
    }
    if (arguments < minArguments) {
        static const QStringList names{"NODE", "FILE"};
        return fail(QStringLiteral("%1 is missing")
                        .arg(names.value(arguments, QStringLiteral("an argument"))));
    }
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
    if (inv.command == QLatin1String("configure") &&
        (inv.pan.isEmpty() || inv.channel == 0 || inv.newBaudIndex < 0 || inv.newDataModeIndex < 0))
        return fail(QStringLiteral("configure needs --pan, --channel, --new-baud and --new-mode"));
    return result;
}

QString MainHelp() {
    return QStringLiteral(
        "Usage: pellicor-cli COMMAND [OPTIONS] [ARGUMENTS]\n"
        "Looks after a small ZigBee network through a serial host adapter, from scripts and\n"
        "terminals. Uses the same Manager.ini and FileRecive.txt as the Pellicor window.\n"
        "\n"
        "Commands:\n"
        "  ports                      list the serial ports\n"
        "  discover -p PORT           discover the network: every node with its type, addresses,\n"
        "                             parent, and name and settings from Manager.ini\n"
        "  digital -p PORT NODE       send a Digital request to a node\n"
        "  adc -p PORT NODE...        ask nodes for their ADC values (once, or every N seconds)\n"
        "  listen -p PORT             print the message log's lines as they arrive\n"
        "  send -p PORT NODE FILE     send a file to an end device, paced as the window does\n"
        "  set-node -p PORT NODE ...  send a node new settings and keep them in Manager.ini\n"
        "  identify -p PORT           ask the adapter for its identity (Testing Port)\n"
        "  scan [PORT...]             find the adapter at every baud rate and data mode\n"
        "  configure -p PORT ...      write PAN ID, channel and serial settings to the adapter\n"
        "  watch -p PORT [NODE...]    poll nodes unattended: availability, a history in SQLite,\n"
        "                             MQTT (runs until stopped)\n"
        "  history [NODE...]          the watch's stored samples as CSV or JSON\n"
        "\n"
        "Options of every command that reaches the adapter:\n"
        "  -p, --port PORT   the serial port: a name such as ttyUSB0, or a device path\n"
        "  --baud RATE       4800, 9600 (default), 19200, 38400, 57600 or 115200\n"
        "  --mode MODE       8,N,1 (default), 8,N,2, 8,E,1, 8,E,2, 8,O,1 or 8,O,2\n"
        "  --flow            hold RTS on (flow control)\n"
        "  --json            JSON for scripts: one document, or one object a line for\n"
        "                    listen and adc --every\n"
        "  -h, --help        help on the command\n"
        "\n"
        "NODE is a short address (four hex digits: 796f), an IEEE address (sixteen hex\n"
        "digits), or a name from Manager.ini (name:NAME forces a name). An IEEE address or a\n"
        "name runs one discovery first.\n"
        "\n"
        "Exit codes: 0 done, 1 no reply or not found, 2 usage, 3 port error, 4 file error,\n"
        "130 interrupted.\n"
        "\n"
        "  pellicor-cli COMMAND --help   help on a command\n"
        "  pellicor-cli --version        the version\n"
        "See pellicor-cli(1) for the output of each command.\n");
}

namespace {

const char kLineOptions[] =
    "  -p, --port PORT   the serial port (a name such as ttyUSB0, or a device path)\n"
    "  --baud RATE       the adapter's baud rate: 4800, 9600 (default), 19200, 38400,\n"
    "                    57600 or 115200\n"
    "  --mode MODE       its data mode: 8,N,1 (default), 8,N,2, 8,E,1, 8,E,2, 8,O,1, 8,O,2\n"
    "  --flow            hold RTS on (flow control)\n"
    "  --json            JSON output\n"
    "  -h, --help        this help\n";

}  // namespace

QString CommandHelp(const QString& command) {
    const QString line = QString::fromLatin1(kLineOptions);
    if (command == QLatin1String("ports"))
        return QStringLiteral(
            "Usage: pellicor-cli ports [--json]\n"
            "Lists the serial ports as the window's \"COM Port:\" box does: name, description\n"
            "and device path.\n");
    if (command == QLatin1String("discover"))
        return QStringLiteral(
                   "Usage: pellicor-cli discover -p PORT [OPTIONS]\n"
                   "Opens the port and discovers the network as Open Port does, then lists\n"
                   "every node in discovery order: short address, IEEE address, type, parent\n"
                   "(the short address of the node that lists it as a child; none for the\n"
                   "adapter's own), and the name, baud rate, flow control and data mode kept in\n"
                   "Manager.ini. Ctrl+C ends the discovery and lists what it found.\n"
                   "\n"
                   "  --dot             the tree instead, as a Graphviz DOT graph (the adapter,\n"
                   "                    each node under its parent; render it with, for example,\n"
                   "                    dot -Tsvg); not together with --json\n") +
               line;
    if (command == QLatin1String("digital"))
        return QStringLiteral(
                   "Usage: pellicor-cli digital -p PORT [OPTIONS] NODE\n"
                   "Sends a Digital request (command 0x9C) to NODE, as the window's \"Digital\"\n"
                   "does. No reply is awaited.\n"
                   "\n") +
               line;
    if (command == QLatin1String("adc"))
        return QStringLiteral(
                   "Usage: pellicor-cli adc -p PORT [OPTIONS] NODE [--csv]\n"
                   "       pellicor-cli adc -p PORT [OPTIONS] NODE... --every SECONDS [--count N]\n"
                   "                    [--csv]\n"
                   "Sends an ADC request (command 0x4D) to NODE and prints the value of its\n"
                   "reply; waits up to 2.7 s for it (none: exit 1).\n"
                   "\n"
                   "  --every SECONDS   ask the nodes one after another, 100 ms apart, and again\n"
                   "                    every SECONDS from the start of one round to the start\n"
                   "                    of the next (a fraction is allowed; at least 100 ms a\n"
                   "                    node), until Ctrl+C; a request without a reply (within\n"
                   "                    2.7 s, or before the node's next request) gives a record\n"
                   "                    without a value\n"
                   "  --count N         stop after N rounds\n"
                   "  --csv             records as the Trends window's CSV: time,short address,\n"
                   "                    IEEE address,name,raw,scaled (the scale of Trends.ini)\n") +
               line;
    if (command == QLatin1String("listen"))
        return QStringLiteral(
                   "Usage: pellicor-cli listen -p PORT [OPTIONS] [--for SECONDS] [--capture FILE]\n"
                   "Prints every line of the message log with its arrival time, until Ctrl+C or\n"
                   "for SECONDS; node announcements and received file blocks are shown too.\n"
                   "File blocks are saved to FileRecive.txt as the window saves them. Nothing\n"
                   "is written to the port.\n"
                   "\n"
                   "  --for SECONDS     listen this long, then end\n"
                   "  --capture FILE    save every record on the line to FILE when listening\n"
                   "                    ends (also on SIGTERM, SIGHUP, SIGQUIT or a closed\n"
                   "                    pipe), as the frame console's pcapng captures; a FILE\n"
                   "                    that cannot be written ends the command at once\n") +
               line;
    if (command == QLatin1String("send"))
        return QStringLiteral(
                   "Usage: pellicor-cli send -p PORT [OPTIONS] NODE FILE\n"
                   "Sends FILE to the end device NODE as the window's Send does: command 0x56,\n"
                   "50 ms, then the file in 50-byte chunks 377 ms apart (about 132 bytes a\n"
                   "second). Ctrl+C stops after the chunk being written and reports the bytes\n"
                   "sent. FILE - is the standard input; it, a pipe or a FIFO is read to its end\n"
                   "(at most 16 MiB) before anything is written.\n"
                   "\n") +
               line;
    if (command == QLatin1String("set-node"))
        return QStringLiteral(
            "Usage: pellicor-cli set-node -p PORT [OPTIONS] NODE [--name NAME] [--baud RATE]\n"
            "                             [--flow 0|1] [--mode MODE] [--ieee IEEE]\n"
            "       pellicor-cli set-node -p PORT [OPTIONS] --from FILE\n"
            "Does what the device editor's OK does: sends the node its new serial settings\n"
            "(command 0x4A) and keeps name and settings in Manager.ini under its IEEE address.\n"
            "A setting not given keeps its stored value (9600, 0 and 8,N,1 for a node with none;\n"
            "then --name is needed). A stored value that is missing or none of the table's is\n"
            "not guessed: give that setting (exit 2, nothing is sent).\n"
            "\n"
            "  --name NAME        the node's name\n"
            "  --baud RATE        the node's baud rate\n"
            "  --flow 0|1         the node's flow control\n"
            "  --mode MODE        the node's data mode\n"
            "  --ieee IEEE        the IEEE address of a node given by its short address (the\n"
            "                     settings are kept under it; no discovery runs)\n"
            "  --from FILE        many nodes from a CSV file of the columns\n"
            "                     node,name,baud,flow,mode (a first line \"node,...\" is a\n"
            "                     header; empty fields keep the stored value); the port is\n"
            "                     opened once and one discovery finds every node\n"
            "  -p, --port PORT    the serial port\n"
            "  --line-baud RATE   the adapter's baud rate (default 9600)\n"
            "  --line-mode MODE   the adapter's data mode (default 8,N,1)\n"
            "  --line-flow        hold RTS on\n"
            "  --json             JSON output\n"
            "  -h, --help         this help\n");
    if (command == QLatin1String("identify"))
        return QStringLiteral(
                   "Usage: pellicor-cli identify -p PORT [OPTIONS]\n"
                   "Asks the adapter for its identity as the configuration dialog's Testing Port\n"
                   "does (one request, one second of listening) and prints its IEEE address,\n"
                   "type, PAN ID and channel. No answer: \"No device detected\", exit 1 (with\n"
                   "--json, null).\n"
                   "\n") +
               line;
    if (command == QLatin1String("scan"))
        return QStringLiteral(
            "Usage: pellicor-cli scan [OPTIONS] [PORT...]\n"
            "Looks for the adapter on each PORT (default: every listed port) at every baud\n"
            "rate and data mode, 36 attempts a port, as the configuration dialog's Scan does,\n"
            "and lists every adapter found with the settings it answered at. The ports are\n"
            "scanned side by side: a port without an adapter takes about 39 s, and so do\n"
            "several.\n"
            "\n"
            "  --first           only the first port in list order that holds an adapter\n"
            "                    (the ports after one that answers stop at once)\n"
            "  --flow            hold RTS on\n"
            "  -p, --port PORT   one more port to scan\n"
            "  --json            JSON output\n"
            "  -h, --help        this help\n");
    if (command == QLatin1String("configure"))
        return QStringLiteral(
                   "Usage: pellicor-cli configure -p PORT [OPTIONS] --pan HEX --channel C\n"
                   "                              --new-baud RATE --new-mode MODE [--new-flow]\n"
                   "Writes a PAN ID, a radio channel and serial settings to the adapter as the\n"
                   "configuration dialog's Set All does. The adapter is reached at --baud and\n"
                   "--mode (where it answers now) and takes the new settings afterwards. Ctrl+C\n"
                   "lets the three writes finish (365 ms), then exits 130.\n"
                   "\n"
                   "  --pan HEX         the PAN ID, four hex digits\n"
                   "  --channel C       the radio channel, 11 to 26\n"
                   "  --new-baud RATE   the adapter's new baud rate\n"
                   "  --new-mode MODE   its new data mode\n"
                   "  --new-flow        flow control on; as in the dialog, one setting serves\n"
                   "                    both: RTS is held on while writing (--flow does the "
                   "same)\n") +
               line;
    if (command == QLatin1String("watch"))
        return QStringLiteral(
                   "Usage: pellicor-cli watch -p PORT [OPTIONS] [NODE...] [--every SECONDS]\n"
                   "                          [--name NAME] [--mqtt URL] [--history FILE]\n"
                   "       pellicor-cli watch --config FILE [NODE...]\n"
                   "Opens the port, discovers the network, then asks the nodes (default: every\n"
                   "end device found) for their ADC values every SECONDS, as the Trends window's\n"
                   "\"Poll every\" does, until SIGINT or SIGTERM (exit 0). A node is offline "
                   "after\n"
                   "3 polls in a row without a reply and online again on any frame from it. When\n"
                   "the adapter goes away, the port is opened again every 5 s and the network\n"
                   "discovered again. Every sample, availability change and log line goes into\n"
                   "the history; with --mqtt they are published too (see pellicor-cli(1)).\n"
                   "\n"
                   "  --every SECONDS   the period (default 60)\n"
                   "  --name NAME       the bridge's name in the MQTT topics (default: the port's\n"
                   "                    base name, ttyUSB0)\n"
                   "  --mqtt URL        mqtt://HOST[:PORT] or mqtts://HOST[:PORT]\n"
                   "  --mqtt-ca FILE    the certificate authority of an mqtts:// broker\n"
                   "  --history FILE    the SQLite history (default history.sqlite beside\n"
                   "                    Manager.ini)\n"
                   "  --keep-days N     samples older than N days are removed (default 365)\n"
                   "  --config FILE     the settings from an INI file, one key per option\n"
                   "                    (port, baud, mode, flow, every, nodes, name, mqtt, "
                   "mqtt-ca,\n"
                   "                    mqtt-user, mqtt-password-file, history, keep-days); the\n"
                   "                    command line's options win\n") +
               line;
    if (command == QLatin1String("history"))
        return QStringLiteral(
            "Usage: pellicor-cli history [--history FILE] [--since TIME] [--until TIME]\n"
            "                            [NODE...] --csv|--json\n"
            "Gives back the samples that watch kept, in the order of their times: as the\n"
            "Trends window's CSV (time,short address,IEEE address,name,raw,scaled), or as a\n"
            "JSON array. A request without a reply is a record without a value.\n"
            "\n"
            "  --history FILE   the history (default history.sqlite beside Manager.ini)\n"
            "  --since TIME     from TIME on: ISO 8601 (2027-01-04T12:00, 2027-01-04,\n"
            "                   with or without an offset; local time without), or a time\n"
            "                   ago such as 90s, 30m, 12h, 7d\n"
            "  --until TIME     up to TIME, in the same forms\n"
            "  --csv            CSV\n"
            "  --json           JSON\n"
            "  -h, --help       this help\n");
    return MainHelp();
}

}  // namespace pellicor::cli
