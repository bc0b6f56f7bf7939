/*
 * Turns the argument list into a CommandLine value and builds the help and version texts.
 * ParseCommandLine declares the program's own options and Qt's to one parser, then reads back only
 * its own, so Qt's pass without effect here. Nothing is printed and nothing ends the program: a
 * problem comes back as text in the result's error field, for the caller to act on.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace pellicor {

namespace {

const QCommandLineOption kPort(QStringLiteral("port"),
                               QStringLiteral("Preselect PATH in \"COM Port:\"."),
                               QStringLiteral("PATH"));
const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("Show this help and end."));
const QCommandLineOption kVersion({QStringLiteral("v"), QStringLiteral("version")},
                                  QStringLiteral("Show the version and end."));

// The options that every Qt program takes and that the application object handles itself (the
// platform plugin, the style, the session, ...), with one dash or two: they are known here, so
// that they pass, but left to the application object. The names are separated by spaces.
constexpr const char* kQtOptionsWithValue =
    "platform platformpluginpath platformtheme plugin qwindowgeometry geometry qwindowicon icon "
    "qwindowtitle title display session style stylesheet qmljsdebugger dialogs fontengine name "
    "visual";
// Kept apart from the options with a value, because an option declared with one takes the next
// argument: in "-reverse --port ttyUSB0" it would swallow "--port".
constexpr const char* kQtFlags = "reverse widgetcount testability nograb dograb sync";

}  // namespace

// The checks run in a fixed order and the first problem ends the parse. An unknown option leaves
// help and version false, while "--help extra" returns help set together with an error, so the
// caller decides which goes first.
CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // Without this mode "-platform" would be read as a row of one-letter options. It also makes
    // "-port" the same as "--port".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(kPort);
    parser.addOption(kHelp);
    parser.addOption(kVersion);
    for (const QString& name : QString::fromLatin1(kQtOptionsWithValue).split(QLatin1Char(' '))) {
        QCommandLineOption option(name, QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const QString& name : QString::fromLatin1(kQtFlags).split(QLatin1Char(' '))) {
        QCommandLineOption option{name};
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    CommandLine result;
    // parse() only reports a failure, whereas process() would print it and end the program itself.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    result.help = parser.isSet(kHelp);
    result.version = parser.isSet(kVersion);
    if (!parser.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("Unexpected argument '%1'.")
                           .arg(parser.positionalArguments().constFirst());
        return result;
    }
    if (parser.isSet(kPort)) {
        // A value of blanks alone counts as empty and is refused. When the option is given twice,
        // the last value is taken.
        result.port = parser.value(kPort).trimmed();
        if (result.port.isEmpty())
            result.error = QStringLiteral("--port needs a port name or device path.");
    }
    return result;
}

QString HelpText() {
    return QStringLiteral(
        "Usage: pellicor [--port PATH]\n"
        "Looks after a small ZigBee network through a serial host adapter.\n"
        "\n"
        "  --port PATH    preselect PATH in \"COM Port:\" (a port name such as ttyUSB0,\n"
        "                 or a device path such as /dev/ttyUSB0); then press \"Open Port\"\n"
        "  -h, --help     show this help and end\n"
        "  -v, --version  show the version and end\n");
}

QString VersionText() {
    return QStringLiteral("Pellicor %1").arg(QStringLiteral(PELLICOR_VERSION));
}

}  // namespace pellicor
