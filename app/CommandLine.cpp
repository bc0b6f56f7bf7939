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

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(kPort);
    parser.addOption(kHelp);
    parser.addOption(kVersion);

    CommandLine result;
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
        result.port = parser.value(kPort).trimmed();
        if (result.port.isEmpty())
            result.error = QStringLiteral("--port needs a port name or device path.");
    }
    return result;
}

bool WantsTextOnly(const QStringList& arguments) {
    const CommandLine line = ParseCommandLine(arguments);
    return line.help || line.version;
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
