/*
 * Describes the command line as data: rows of options with their parsers, gathered into one row
 * for each command. A parser takes the Invocation, the option's name without dashes and the value;
 * it stores the value and returns an empty text, or returns the reason for refusing it.
 * OptionHelpLines and the bash completion work from the same rows, so neither keeps a list of its
 * own. The tables are built on first use and stay unchanged, so references and pointers to them
 * hold until the program ends.
 */
#include "cli/Options.h"

#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <cmath>

#include "protocol/Tables.h"

namespace pellicor::cli {

namespace {

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The rates named in a refusal, read from the protocol table so that the message follows a change
// there.
QString RateList() {
    QStringList rates;
    for (const auto& row : kBaudRateTable)
        rates << Latin1(row.text);
    return rates.join(QLatin1String(", "));
}

// Joined with blanks, not commas as the rates are, because a mode holds commas itself: 8,N,1
// 8,N,2.
QString ModeList() {
    QStringList modes;
    for (const auto& row : kDataModeTable)
        modes << Latin1(row.text);
    return modes.join(QLatin1Char(' '));
}

// The longest --for and --every: the clock counts milliseconds in 32 bits (about 49.7 days).
constexpr double kMostSeconds = 4294967;

// A number of seconds above 0 and at most kMostSeconds; otherwise the reason. "inf" and "nan"
// are no numbers of seconds.
QString Seconds(const QString& option, const QString& value, std::optional<double>* seconds) {
    // Cleared first, so a refused value does not leave the one an earlier call stored.
    seconds->reset();
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number) || !(number > 0))
        return QStringLiteral("--%1: '%2' is not a number of seconds above 0").arg(option, value);
    // 4294967 s are 4294967000 ms, which still fits below 2^32 = 4294967296; one second more would
    // be 4294968000 and overflow. The limit itself is allowed.
    if (number > kMostSeconds)
        return QStringLiteral("--%1: '%2' is more than the most, 4294967 seconds (49 days)")
            .arg(option, value);
    *seconds = number;
    return {};
}

// Exactly the whole text: "$" alone would also match before a final line break.
bool Matches(const char* pattern, const QString& value) {
    // The pattern has to cover the value from end to end: [0-9A-Fa-f]{4} takes 00a1 and refuses
    // 00a12, of which it would otherwise match the first four digits.
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern)))
        .match(value)
        .hasMatch();
}

// Index is the type of the field to fill, so the adapter's, the node's and the new rate share one
// lookup and one wording. The field receives the index that BaudIndexOf gives, not the rate, and
// keeps its former value when the text is refused.
template <typename Index>
QString Baud(const QString& option, const QString& value, Index* index) {
    const auto found = BaudIndexOf(value);
    if (!found)
        return QStringLiteral("--%1: '%2' is not a baud rate (%3)").arg(option, value, RateList());
    *index = *found;
    return {};
}

// Works as Baud does, with the modes' table. The three texts go into the message in one arg call,
// so a value such as %3 is shown as typed and is not replaced by the list.
template <typename Index>
QString Mode(const QString& option, const QString& value, Index* index) {
    const auto found = DataModeIndexOf(value);
    if (!found)
        return QStringLiteral("--%1: '%2' is not a data mode (%3)").arg(option, value, ModeList());
    *index = *found;
    return {};
}

// The parsers of the rows below.

QString Help(Invocation& inv, const QString&, const QString&) {
    // A flag has neither a value nor a way to fail, so the parsers of flags ignore both texts and
    // return an empty reason.
    inv.help = true;
    return {};
}

QString Json(Invocation& inv, const QString&, const QString&) {
    inv.json = true;
    return {};
}

QString Port(Invocation& inv, const QString&, const QString& value) {
    // Blanks around the name are dropped, and a value of blanks alone is refused like an empty
    // one.
    if (value.trimmed().isEmpty())
        return QStringLiteral("-p needs a port name or device path");
    inv.port = value.trimmed();
    return {};
}

// Serves --baud and --line-baud alike. The option's name is passed on so that a refusal names the
// spelling that was used.
QString LineBaud(Invocation& inv, const QString& option, const QString& value) {
    return Baud(option, value, &inv.line.baudIndex);
}

QString LineMode(Invocation& inv, const QString& option, const QString& value) {
    return Mode(option, value, &inv.line.dataModeIndex);
}

// Serves --flow and --line-flow. It takes no value and can only turn the setting on, unlike the
// node's --flow below.
QString LineFlow(Invocation& inv, const QString&, const QString&) {
    inv.line.flow = true;
    return {};
}

QString NodeName(Invocation& inv, const QString&, const QString& value) {
    inv.name = value;
    return {};
}

// The node's rate has a field apart from the adapter's: in one set-node call, --line-baud 9600 is
// how the adapter is reached and --baud 19200 is what the node is sent.
QString NodeBaud(Invocation& inv, const QString& option, const QString& value) {
    return Baud(option, value, &inv.nodeBaudIndex);
}

QString NodeMode(Invocation& inv, const QString& option, const QString& value) {
    return Mode(option, value, &inv.nodeDataModeIndex);
}

QString NodeFlow(Invocation& inv, const QString&, const QString& value) {
    // The comparison is with the exact text, so 01, on and true are refused.
    if (value != QLatin1String("0") && value != QLatin1String("1"))
        return QStringLiteral("--flow: '%1' is neither 0 nor 1").arg(value);
    inv.nodeFlow = value == QLatin1String("1");
    return {};
}

QString From(Invocation& inv, const QString&, const QString& value) {
    inv.fromFile = value;
    return {};
}

QString Ieee(Invocation& inv, const QString&, const QString& value) {
    // Sixteen digits are needed, leading zeros included, and are kept in lower case, the form
    // ParseNode gives an address.
    if (!Matches("[0-9A-Fa-f]{16}", value))
        return QStringLiteral("--ieee: '%1' is not sixteen hex digits").arg(value);
    inv.ieee = value.toLower();
    return {};
}

// --every and --for differ only in the field they fill and share the range above 0 up to 4294967
// seconds.
QString Every(Invocation& inv, const QString& option, const QString& value) {
    return Seconds(option, value, &inv.everySeconds);
}

QString For(Invocation& inv, const QString& option, const QString& value) {
    return Seconds(option, value, &inv.forSeconds);
}

QString Count(Invocation& inv, const QString&, const QString& value) {
    bool ok = false;
    // toLongLong fails both for text that is no number and for one too long for 64 bits; the
    // digits test below tells the two apart so that each gets its own reason.
    const qlonglong n = value.toLongLong(&ok);
    const bool digits = Matches("\\+?[0-9]+", value);
    // abc, 0 and -5 end here. 3000000000 is read but exceeds INT_MAX, and 99999999999999999999
    // does not fit 64 bits yet consists of digits; both go on to the next test and are called too
    // large.
    if ((!ok && !digits) || (ok && n < 1))
        return QStringLiteral("--count: '%1' is not a whole number above 0").arg(value);
    if (!ok || n > INT_MAX)
        return QStringLiteral("--count: '%1' is more than the most, 2147483647").arg(value);
    inv.count = static_cast<int>(n);
    return {};
}

QString Capture(Invocation& inv, const QString&, const QString& value) {
    if (value.isEmpty())
        return QStringLiteral("--capture: no file named");
    inv.captureFile = value;
    return {};
}

QString First(Invocation& inv, const QString&, const QString&) {
    inv.first = true;
    return {};
}

QString Dot(Invocation& inv, const QString&, const QString&) {
    inv.dot = true;
    return {};
}

QString Csv(Invocation& inv, const QString&, const QString&) {
    inv.csv = true;
    return {};
}

QString Pan(Invocation& inv, const QString&, const QString& value) {
    // The digits are kept as typed, without the change to lower case that --ieee makes. Leading
    // zeros have to be given: 00A1 passes, A1 does not.
    if (!Matches("[0-9A-Fa-f]{4}", value))
        return QStringLiteral("--pan: '%1' is not four hex digits").arg(value);
    inv.pan = value;
    return {};
}

QString Channel(Invocation& inv, const QString&, const QString& value) {
    bool ok = false;
    // Read in base ten, so 0x0B is refused. The bounds are the ones the bash completion offers,
    // written out in both places; a change to one needs the other.
    const int channel = value.toInt(&ok);
    if (!ok || channel < 11 || channel > 26)
        return QStringLiteral("--channel: '%1' is not a channel from 11 to 26").arg(value);
    inv.channel = channel;
    return {};
}

// The new settings stay apart from the line's, because configure needs both at once: --baud
// reaches the adapter where it answers now, --new-baud is what it is told to use.
QString NewBaud(Invocation& inv, const QString& option, const QString& value) {
    return Baud(option, value, &inv.newBaudIndex);
}

QString NewMode(Invocation& inv, const QString& option, const QString& value) {
    return Mode(option, value, &inv.newDataModeIndex);
}

QString NewFlow(Invocation& inv, const QString&, const QString&) {
    inv.newFlow = true;
    return {};
}

// Kept as given for watch and history, which check them when they run (--config may give them
// too).
QString Kept(Invocation& inv, const QString& option, const QString& value) {
    // Values are keyed by the option's long name, such as mqtt-ca, so one parser serves all the
    // options that are checked later. Only an empty value is refused at this point.
    if (value.isEmpty())
        return QStringLiteral("--%1 needs a value").arg(option);
    inv.watchOptions.insert(option, value);
    return {};
}

// Goes into the same map as the values of Kept, but is checked on the command line already: 1 and
// 36500 are accepted, 0 and 36501 are not.
QString KeepDays(Invocation& inv, const QString& option, const QString& value) {
    bool ok = false;
    const int days = value.toInt(&ok);
    if (!ok || days < 1 || days > 36500)
        return QStringLiteral("--keep-days: '%1' is not a number of days from 1 to 36500")
            .arg(value);
    // Written back from the number, so that 007 is kept as 7.
    inv.watchOptions.insert(option, QString::number(days));
    return {};
}

using V = ValueCompletion;

// Every command has these two.
const OptionSpec kJson{"json", 0, nullptr, Json, V::None, "JSON output"};
// The columns are the long name, the short letter or 0, the value's name or nullptr for a flag,
// the parser, the completion of the value and the help text. A nullptr for the help leaves the
// option out of the help lines.
const OptionSpec kHelp{"help", 'h', nullptr, Help, V::None, "this help"};

// The options of the commands that reach the adapter at the settings given.
std::vector<OptionSpec> LineOptions(std::vector<OptionSpec> own) {
    // A command's own options come first, followed by the shared ones, and the completion keeps
    // this order. The list passed in must not hold port, baud, mode, flow, json or help, or the
    // name would appear twice with two meanings; set-node therefore writes out its whole list.
    own.insert(own.end(), {
                              {"port", 'p', "PORT", Port, V::Port,
                               "the serial port (a name such as ttyUSB0, or a device path)"},
                              {"baud", 0, "RATE", LineBaud, V::BaudRate,
                               "the adapter's baud rate: 4800, 9600 (default), 19200, 38400,\n"
                               "57600 or 115200"},
                              {"mode", 0, "MODE", LineMode, V::DataMode,
                               "its data mode: 8,N,1 (default), 8,N,2, 8,E,1, 8,E,2, 8,O,1, 8,O,2"},
                              {"flow", 0, nullptr, LineFlow, V::None, "hold RTS on (flow control)"},
                              kJson,
                              kHelp,
                          });
    return own;
}

// The line's settings by names of their own, which set-node needs (its --baud, --mode and --flow
// are the node's); the other commands accept them too.
const OptionSpec kLineBaud{"line-baud", 0,           "RATE",
                           LineBaud,    V::BaudRate, "the adapter's baud rate (default 9600)"};
// Uses the same parser as --mode, so both write the same field and the one parsed last counts.
const OptionSpec kLineMode{"line-mode", 0,           "MODE",
                           LineMode,    V::DataMode, "the adapter's data mode (default 8,N,1)"};
const OptionSpec kLineFlow{"line-flow", 0, nullptr, LineFlow, V::None, "hold RTS on"};

// Goes into a command's last column, alsoAccepted: those rows are accepted and their values
// completed, but the bash completion does not offer the options themselves.
std::vector<OptionSpec> LineByName() {
    return {kLineBaud, kLineMode, kLineFlow};
}

}  // namespace

// In a row, the flag after the summary is false for ports, scan, watch and history, which can
// start without -p. The two numbers after it bound the arguments, with -1 for no upper bound: 2, 2
// for send's NODE FILE, 1, -1 for adc's NODE... and 0, 1 for set-node, where --from can stand in
// for NODE.
const std::vector<CommandSpec>& CommandSpecs() {
    using A = ArgumentCompletion;
    // The order of the rows is the order in which the completion lists the commands. A local
    // static is built at the first call, once even with several threads.
    static const std::vector<CommandSpec> specs{
        {"ports",
         "",
         "list the serial ports",
         false,
         0,
         0,
         A::None,
         "Usage: pellicor-cli ports [--json]\n"
         "Lists the serial ports as the window's \"COM Port:\" box does: name, description\n"
         "and device path.\n",
         // The usage line names them.
         {{"json", 0, nullptr, Json, V::None, nullptr},
          {"help", 'h', nullptr, Help, V::None, nullptr}},
         {}},
        {"discover", "-p PORT",
         "discover the network: every node with its type, addresses,\n"
         "parent, and name and settings from Manager.ini",
         true, 0, 0, A::None,
         "Usage: pellicor-cli discover -p PORT [OPTIONS]\n"
         "Opens the port and discovers the network as Open Port does, then lists\n"
         "every node in discovery order: short address, IEEE address, type, parent\n"
         "(the short address of the node that lists it as a child; none for the\n"
         "adapter's own), and the name, baud rate, flow control and data mode kept in\n"
         "Manager.ini. Ctrl+C ends the discovery and lists what it found.\n"
         "\n",
         LineOptions({
             {"dot", 0, nullptr, Dot, V::None,
              "the tree instead, as a Graphviz DOT graph (the adapter,\n"
              "each node under its parent; render it with, for example,\n"
              "dot -Tsvg); not together with --json"},
         }),
         LineByName()},
        {"digital", "-p PORT NODE", "send a Digital request to a node", true, 1, 1, A::None,
         "Usage: pellicor-cli digital -p PORT [OPTIONS] NODE\n"
         "Sends a Digital request (command 0x9C) to NODE, as the window's \"Digital\"\n"
         "does. No reply is awaited.\n"
         "\n",
         LineOptions({}), LineByName()},
        {"adc", "-p PORT NODE...", "ask nodes for their ADC values (once, or every N seconds)",
         true, 1, -1, A::None,
         "Usage: pellicor-cli adc -p PORT [OPTIONS] NODE [--csv]\n"
         "       pellicor-cli adc -p PORT [OPTIONS] NODE... --every SECONDS [--count N]\n"
         "                    [--csv]\n"
         "Sends an ADC request (command 0x4D) to NODE and prints the value of its\n"
         "reply; waits up to 2.7 s for it (none: exit 1).\n"
         "\n",
         LineOptions({
             {"every", 0, "SECONDS", Every, V::None,
              "ask the nodes one after another, 100 ms apart, and again\n"
              "every SECONDS from the start of one round to the start\n"
              "of the next (a fraction is allowed; at least 100 ms a\n"
              "node), until Ctrl+C; a request without a reply (within\n"
              "2.7 s, or before the node's next request) gives a record\n"
              "without a value"},
             {"count", 0, "N", Count, V::None, "stop after N rounds"},
             {"csv", 0, nullptr, Csv, V::None,
              "records as the Trends window's CSV: time,short address,\n"
              "IEEE address,name,raw,scaled (the scale of Trends.ini)"},
         }),
         LineByName()},
        {"listen", "-p PORT", "print the message log's lines as they arrive", true, 0, 0, A::None,
         "Usage: pellicor-cli listen -p PORT [OPTIONS] [--for SECONDS] [--capture FILE]\n"
         "Prints every line of the message log with its arrival time, until Ctrl+C or\n"
         "for SECONDS; node announcements and received file blocks are shown too.\n"
         "File blocks are saved to FileRecive.txt as the window saves them. Nothing\n"
         "is written to the port.\n"
         "\n",
         LineOptions({
             {"for", 0, "SECONDS", For, V::None, "listen this long, then end"},
             {"capture", 0, "FILE", Capture, V::PcapngFile,
              "save every record on the line to FILE when listening\n"
              "ends (also on SIGTERM, SIGHUP, SIGQUIT or a closed\n"
              "pipe), as the frame console's pcapng captures; a FILE\n"
              "that cannot be written ends the command at once"},
         }),
         LineByName()},
        {"send", "-p PORT NODE FILE", "send a file to an end device, paced as the window does",
         true, 2, 2, A::FilesOrStandardInput,
         "Usage: pellicor-cli send -p PORT [OPTIONS] NODE FILE\n"
         "Sends FILE to the end device NODE as the window's Send does: command 0x56,\n"
         "50 ms, then the file in 50-byte chunks 377 ms apart (about 132 bytes a\n"
         "second). Ctrl+C stops after the chunk being written and reports the bytes\n"
         "sent. FILE - is the standard input; it, a pipe or a FIFO is read to its end\n"
         "(at most 16 MiB) before anything is written.\n"
         "\n",
         LineOptions({}), LineByName()},
        {"set-node",
         "-p PORT NODE ...",
         "send a node new settings and keep them in Manager.ini",
         true,
         0,
         1,
         A::None,
         "Usage: pellicor-cli set-node -p PORT [OPTIONS] NODE [--name NAME] [--baud RATE]\n"
         "                             [--flow 0|1] [--mode MODE] [--ieee IEEE]\n"
         "       pellicor-cli set-node -p PORT [OPTIONS] --from FILE\n"
         "Does what the device editor's OK does: sends the node its new serial settings\n"
         "(command 0x4A) and keeps name and settings in Manager.ini under its IEEE address.\n"
         "A setting not given keeps its stored value (9600, 0 and 8,N,1 for a node with none;\n"
         "then --name is needed). A stored value that is missing or none of the table's is\n"
         "not guessed: give that setting (exit 2, nothing is sent).\n"
         "\n",
         {
             {"name", 0, "NAME", NodeName, V::None, "the node's name"},
             {"baud", 0, "RATE", NodeBaud, V::BaudRate, "the node's baud rate"},
             {"flow", 0, "0|1", NodeFlow, V::ZeroOrOne, "the node's flow control"},
             {"mode", 0, "MODE", NodeMode, V::DataMode, "the node's data mode"},
             {"ieee", 0, "IEEE", Ieee, V::None,
              "the IEEE address of a node given by its short address (the\n"
              "settings are kept under it; no discovery runs)"},
             {"from", 0, "FILE", From, V::CsvFile,
              "many nodes from a CSV file of the columns\n"
              "node,name,baud,flow,mode (a first line \"node,...\" is a\n"
              "header; empty fields keep the stored value); the port is\n"
              "opened once and one discovery finds every node"},
             {"port", 'p', "PORT", Port, V::Port, "the serial port"},
             kLineBaud,
             kLineMode,
             kLineFlow,
             kJson,
             kHelp,
         },
         {}},
        {"identify", "-p PORT", "ask the adapter for its identity (Testing Port)", true, 0, 0,
         A::None,
         "Usage: pellicor-cli identify -p PORT [OPTIONS]\n"
         "Asks the adapter for its identity as the configuration dialog's Testing Port\n"
         "does (one request, one second of listening) and prints its IEEE address,\n"
         "type, PAN ID and channel. No answer: \"No device detected\", exit 1 (with\n"
         "--json, null).\n"
         "\n",
         LineOptions({}), LineByName()},
        // A scan tries every rate and mode itself.
        {"scan",
         "[PORT...]",
         "find the adapter at every baud rate and data mode",
         false,
         0,
         -1,
         A::Files,
         "Usage: pellicor-cli scan [OPTIONS] [PORT...]\n"
         "Looks for the adapter on each PORT (default: every listed port) at every baud\n"
         "rate and data mode, 36 attempts a port, as the configuration dialog's Scan does,\n"
         "and lists every adapter found with the settings it answered at. The ports are\n"
         "scanned side by side: a port without an adapter takes about 39 s, and so do\n"
         "several.\n"
         "\n",
         {
             {"first", 0, nullptr, First, V::None,
              "only the first port in list order that holds an adapter\n"
              "(the ports after one that answers stop at once)"},
             {"flow", 0, nullptr, LineFlow, V::None, "hold RTS on"},
             {"port", 'p', "PORT", Port, V::Port, "one more port to scan"},
             kJson,
             kHelp,
         },
         {kLineFlow}},
        {"configure", "-p PORT ...", "write PAN ID, channel and serial settings to the adapter",
         true, 0, 0, A::None,
         "Usage: pellicor-cli configure -p PORT [OPTIONS] --pan HEX --channel C\n"
         "                              --new-baud RATE --new-mode MODE [--new-flow]\n"
         "Writes a PAN ID, a radio channel and serial settings to the adapter as the\n"
         "configuration dialog's Set All does. The adapter is reached at --baud and\n"
         "--mode (where it answers now) and takes the new settings afterwards. Ctrl+C\n"
         "lets the three writes finish (365 ms), then exits 130.\n"
         "\n",
         LineOptions({
             {"pan", 0, "HEX", Pan, V::None, "the PAN ID, four hex digits"},
             {"channel", 0, "C", Channel, V::Channel, "the radio channel, 11 to 26"},
             {"new-baud", 0, "RATE", NewBaud, V::BaudRate, "the adapter's new baud rate"},
             {"new-mode", 0, "MODE", NewMode, V::DataMode, "its new data mode"},
             {"new-flow", 0, nullptr, NewFlow, V::None,
              "flow control on; as in the dialog, one setting serves\n"
              "both: RTS is held on while writing (--flow does the same)"},
         }),
         LineByName()},
        // The port may come from --config.
        {"watch", "-p PORT [NODE...]",
         "poll nodes unattended: availability, a history in SQLite,\n"
         "MQTT (runs until stopped)",
         false, 0, -1, A::None,
         "Usage: pellicor-cli watch -p PORT [OPTIONS] [NODE...] [--every SECONDS]\n"
         "                          [--name NAME] [--mqtt URL] [--history FILE]\n"
         "       pellicor-cli watch --config FILE [NODE...]\n"
         "Opens the port, discovers the network, then asks the nodes (default: every\n"
         "end device found) for their ADC values every SECONDS, as the Trends window's\n"
         "\"Poll every\" does, until SIGINT or SIGTERM (exit 0). A node is offline after\n"
         "3 polls in a row without a reply and online again on any frame from it. When\n"
         "the adapter goes away, the port is opened again every 5 s and the network\n"
         "discovered again. Every sample, availability change and log line goes into\n"
         "the history; with --mqtt they are published too (see pellicor-cli(1)).\n"
         "\n",
         LineOptions({
             {"every", 0, "SECONDS", Every, V::None, "the period (default 60)"},
             {"name", 0, "NAME", Kept, V::None,
              "the bridge's name in the MQTT topics (default: the port's\n"
              "base name, ttyUSB0)"},
             {"mqtt", 0, "URL", Kept, V::None, "mqtt://HOST[:PORT] or mqtts://HOST[:PORT]"},
             {"mqtt-ca", 0, "FILE", Kept, V::AnyFile,
              "the certificate authority of an mqtts:// broker"},
             {"history", 0, "FILE", Kept, V::SqliteFile,
              "the SQLite history (default history.sqlite beside\n"
              "Manager.ini)"},
             {"keep-days", 0, "N", KeepDays, V::None,
              "samples older than N days are removed (default 365)"},
             {"config", 0, "FILE", Kept, V::AnyFile,
              "the settings from an INI file, one key per option\n"
              "(port, baud, mode, flow, every, nodes, name, mqtt, mqtt-ca,\n"
              "mqtt-user, mqtt-password-file, history, keep-days); the\n"
              "command line's options win"},
         }),
         LineByName()},
        // Reads a file only.
        {"history",
         "[NODE...]",
         "the watch's stored samples as CSV or JSON",
         false,
         0,
         -1,
         A::None,
         "Usage: pellicor-cli history [--history FILE] [--since TIME] [--until TIME]\n"
         "                            [NODE...] --csv|--json\n"
         "Gives back the samples that watch kept, in the order of their times: as the\n"
         "Trends window's CSV (time,short address,IEEE address,name,raw,scaled), or as a\n"
         "JSON array. A request without a reply is a record without a value.\n"
         "\n",
         {
             {"history", 0, "FILE", Kept, V::SqliteFile,
              "the history (default history.sqlite beside Manager.ini)"},
             {"since", 0, "TIME", Kept, V::None,
              "from TIME on: ISO 8601 (2027-01-04T12:00, 2027-01-04,\n"
              "with or without an offset; local time without), or a time\n"
              "ago such as 90s, 30m, 12h, 7d"},
             {"until", 0, "TIME", Kept, V::None, "up to TIME, in the same forms"},
             {"csv", 0, nullptr, Csv, V::None, "CSV"},
             {"json", 0, nullptr, Json, V::None, "JSON"},
             kHelp,
         },
         {}},
    };
    return specs;
}

// The name has to match whole and in the same case: discover is found, Discover and disc are not.
// The pointer leads into the static table, so the caller must not delete it; an unknown name gives
// nullptr.
const CommandSpec* FindCommand(const QString& name) {
    for (const CommandSpec& spec : CommandSpecs()) {
        if (name == QLatin1String(spec.name))
            return &spec;
    }
    return nullptr;
}

// These rows repeat the line's options with help texts of their own, but with the same parsers, so
// a changed description has to be made in LineOptions too. The rates and modes in both are written
// out by hand, whereas refusals and the completion read the protocol tables.
const std::vector<OptionSpec>& CommonOptionSpecs() {
    static const std::vector<OptionSpec> options{
        {"port", 'p', "PORT", Port, V::Port,
         "the serial port: a name such as ttyUSB0, or a device path"},
        {"baud", 0, "RATE", LineBaud, V::BaudRate,
         "4800, 9600 (default), 19200, 38400, 57600 or 115200"},
        {"mode", 0, "MODE", LineMode, V::DataMode,
         "8,N,1 (default), 8,N,2, 8,E,1, 8,E,2, 8,O,1 or 8,O,2"},
        {"flow", 0, nullptr, LineFlow, V::None, "hold RTS on (flow control)"},
        {"json", 0, nullptr, Json, V::None,
         "JSON for scripts: one document, or one object a line for\n"
         "listen and adc --every"},
        {"help", 'h', nullptr, Help, V::None, "help on the command"},
    };
    return options;
}

namespace {

// "-p, --port PORT", as the help shows it.
QString OptionLabel(const OptionSpec& option) {
    QString label;
    // Without a short letter the label starts at the long name, as in --baud RATE; no blanks hold
    // the letter's place.
    if (option.shortName != 0)
        label = QStringLiteral("-%1, ").arg(QLatin1Char(option.shortName));
    label += QStringLiteral("--") + QLatin1String(option.name);
    if (option.valueName != nullptr)
        label += QLatin1Char(' ') + QLatin1String(option.valueName);
    return label;
}

}  // namespace

// The column where the help texts of one list start, so it has to be computed over the whole list
// that is printed. If -p, --port PORT is the longest label, its 15 characters give 2 + 15 + 3 =
// 20.
int OptionHelpColumn(const std::vector<OptionSpec>& options) {
    qsizetype longest = 0;
    for (const OptionSpec& option : options) {
        // Options without a help text print no line, so their labels do not widen the column. If
        // none has one, as with ports, the result is 5.
        if (option.help != nullptr)
            longest = std::max(longest, OptionLabel(option).size());
    }
    return static_cast<int>(2 + longest + 3);  // two spaces before, at least three after
}

QString OptionHelpLines(const OptionSpec& option, int column) {
    if (option.help == nullptr)
        return {};
    // leftJustified pads to the column but does not cut: a label too long for it would run into
    // its help text. A column from OptionHelpColumn over the same list rules that out.
    QString lines = (QStringLiteral("  ") + OptionLabel(option)).leftJustified(column);
    const QStringList help = QString::fromUtf8(option.help).split(QLatin1Char('\n'));
    for (qsizetype k = 0; k < help.size(); ++k) {
        // The first line follows the label; each further line of the help text gets blanks up to
        // the column instead, so a three-line text stays aligned.
        if (k > 0)
            lines += QString(column, QLatin1Char(' '));
        lines += help[k] + QLatin1Char('\n');
    }
    return lines;
}

}  // namespace pellicor::cli
