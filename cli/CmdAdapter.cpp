// identify, scan and configure: the configuration dialog's Testing Port, Scan and Set All, each
// on a port of its own, through the session's adapter configuration.

#include <QCoroTask>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Runtime.h"
#include "cli/StoredSettings.h"
#include "link/OpenErrorHint.h"
#include "protocol/Tables.h"

namespace pellicor::cli {

namespace {

// The reply bytes a reading keeps, as the dialog's buffer holds them.
constexpr std::size_t kReplyKept = 125;

// The quit is posted to the loop instead of being called. A direct quit() before exec() has begun
// would be lost, while a posted one waits in the queue and ends the loop as soon as it runs.
void QuitSoon(QEventLoop& loop) {
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
}

// A string_view need not end in a zero byte, so the length is passed along.
QString Text(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// "11 (0x00000800)", or the mask alone when it names no one channel.
QString ChannelText(const IdentityInfo& id) {
    const QString mask = Text(id.maskText());
    const auto channel = id.channel();
    return channel ? QStringLiteral("%1 (0x%2)").arg(*channel).arg(mask)
                   : QStringLiteral("mask 0x%1").arg(mask);
}

QJsonObject IdentityJson(const IdentityInfo& id) {
    const auto channel = id.channel();
    return QJsonObject{{"ieee", Text(id.ieeeText())},
                       {"type", Text(id.typeName())},
                       {"pan", Text(id.panIdText())},
                       {"channel", channel ? QJsonValue(*channel) : QJsonValue(QJsonValue::Null)},
                       {"mask", Text(id.maskText())}};
}

// The session's reading, its end handed to the loop.
QCoro::Task<> Identify(AdapterSession& session, std::string port, LineSettings settings,
                       std::optional<IdentityReading>& reading, QEventLoop& loop) {
    reading = co_await session.identifyAdapter(std::move(port), settings, kReplyKept);
    QuitSoon(loop);
}

// The session's scan, its end handed to the loop.
QCoro::Task<> Scan(AdapterSession& session, std::vector<std::string> ports, bool flowControl,
                   ScanMode mode, std::function<void(const ScanProgress&)> progress,
                   std::optional<ScanResult>& result, QEventLoop& loop) {
    result = co_await session.scanAdapter(std::move(ports), flowControl, mode, std::move(progress));
    QuitSoon(loop);
}

}  // namespace

// ---- identify ----------------------------------------------------------------------------------

int RunIdentify(Runtime& rt) {
    if (rt.interrupted())
        return kExitInterrupted;
    QEventLoop loop;
    std::optional<IdentityReading> reading;
    QCoro::Task<> task = Identify(
        rt.session, rt.inv.port.toStdString(),
        LineSettingsFor(rt.inv.line.baudIndex, rt.inv.line.dataModeIndex, rt.inv.line.flow),
        reading, loop);
    if (reading && reading->openError) {
        rt.error(reading->openError->text, OpenErrorHint(reading->openError->code));
        return kExitPort;
    }
    QObject::connect(&rt.interrupts, &Interrupts::interrupted, &loop, [&] {
        rt.session.stopIdentify();  // the port closes; nothing more is written
        QuitSoon(loop);
    });
    rt.progress.show(JobProgress{QStringLiteral("Listening for the identity"), 0, 0});
    loop.exec();
    rt.progress.clear();
    if (!reading || reading->stopped)
        return kExitInterrupted;
    if (const auto error = reading->error()) {
        // One rule with discover and scan: --json prints its document even when nothing
        // answered (null for the one adapter, as they print an empty array).
        if (rt.inv.json && error->kind == ErrorKind::NoReply)
            PrintJson(QJsonValue(QJsonValue::Null));
        rt.error(error->text);
        return ExitCodeFor(error->kind);
    }
    const IdentityInfo& identity = *reading->identity;
    if (rt.inv.json) {
        QJsonObject object{{"port", rt.inv.port}};
        const QJsonObject fields = IdentityJson(identity);
        for (auto it = fields.begin(); it != fields.end(); ++it)
            object.insert(it.key(), it.value());
        PrintJson(object);
    } else {
        PrintOut(QStringLiteral("IEEE address  %1\nType          %2\nPAN ID        %3\n"
                                "Channel       %4\n")
                     .arg(Text(identity.ieeeText()), Text(identity.typeName()),
                          Text(identity.panIdText()), ChannelText(identity)));
    }
    return kExitDone;
}

// ---- scan --------------------------------------------------------------------------------------

int RunScan(Runtime& rt) {
    QStringList names = rt.inv.arguments;
    if (!rt.inv.port.isEmpty())
        names.prepend(rt.inv.port);
    if (names.isEmpty()) {
        for (const std::string& name : rt.ports.listPorts())
            names << QString::fromStdString(name);
    }
    if (names.isEmpty()) {
        rt.error(QStringLiteral("No serial ports"));
        return kExitNotFound;
    }

    struct Found {
        QString port;
        int baudIndex;
        int dataModeIndex;
        IdentityInfo identity;
    };
    std::vector<Found> found;
    bool lost = false;    // a port went away, or
    bool closed = false;  // could not be opened
    bool scanned = false;
    if (rt.interrupted())
        return kExitInterrupted;

    // Every port at once. Each runs until it answers or ends, so that every adapter is found;
    // with --first the scan stops as the window's does, at the first port in list order that
    // answers.
    std::vector<std::string> portNames;
    for (const QString& name : names)
        portNames.push_back(name.toStdString());
    QEventLoop loop;
    std::optional<ScanResult> result;
    QCoro::Task<> task = Scan(
        rt.session, std::move(portNames), rt.inv.line.flow,
        rt.inv.first ? ScanMode::First : ScanMode::All,
        [&](const ScanProgress& progress) { rt.progress.show(ScanProgressLine(progress)); }, result,
        loop);
    QObject::connect(&rt.interrupts, &Interrupts::interrupted, &loop,
                     [&rt] { rt.session.cancelAdapterScan(); });
    loop.exec();
    rt.progress.clear();

    const std::optional<std::size_t> winner = result->winner;
    for (std::size_t p = 0; p < result->ports.size(); ++p) {
        const PortScan& port = result->ports[p];
        const QString& name = names[static_cast<qsizetype>(p)];
        switch (port.outcome) {
            case PortScan::Outcome::NotOpened:
                // The scan passes over a port it cannot open; say which and why.
                rt.error(QStringLiteral("open port %1 error %2").arg(name).arg(port.openError),
                         OpenErrorHint(port.openError));
                closed = true;
                break;
            case PortScan::Outcome::Lost:
                rt.error(QString::fromStdString(PortGoneText(port.name)));
                lost = true;
                break;
            case PortScan::Outcome::Found:
                if (rt.inv.first && winner != p)
                    break;  // a later port's answer, or one whose earlier ports were stopped
                if (const auto identity = DecodeIdentity(port.reply))
                    found.push_back({name, port.baudIndex, port.dataModeIndex, *identity});
                break;
            case PortScan::Outcome::Scanning:
            case PortScan::Outcome::NoAnswer:
            case PortScan::Outcome::Stopped:
                scanned = true;
                break;
        }
    }

    QJsonArray json;
    QList<QStringList> rows;
    for (const Found& f : found) {
        const QString baud = Text(kBaudRateTable[static_cast<std::size_t>(f.baudIndex)].text);
        const QString mode = ModeText(f.dataModeIndex);
        QJsonObject object{{"port", f.port}, {"baud", baud.toInt()}, {"mode", mode}};
        const QJsonObject fields = IdentityJson(f.identity);
        for (auto it = fields.begin(); it != fields.end(); ++it)
            object.insert(it.key(), it.value());
        json.append(object);
        rows << QStringList{f.port,
                            baud,
                            mode,
                            Text(f.identity.ieeeText()),
                            Text(f.identity.typeName()),
                            Text(f.identity.panIdText()),
                            ChannelText(f.identity)};
    }
    if (rt.inv.json)
        PrintJson(json);
    else if (!rows.isEmpty())
        PrintOut(Table({"PORT", "BAUD", "MODE", "IEEE", "TYPE", "PAN", "CHANNEL"}, rows));

    if (rt.interrupted())
        return kExitInterrupted;
    if (!found.empty())
        return kExitDone;
    // No adapter: a port that failed is a port error (its reason is above); "No device
    // detected" only where a port was scanned to its end.
    if (scanned)
        rt.error(NoDeviceError().text);
    if (lost || closed)
        return kExitPort;
    return kExitNotFound;
}

// ---- configure ---------------------------------------------------------------------------------

int RunConfigure(Runtime& rt) {
    if (rt.interrupted())
        return kExitInterrupted;
    // One flow setting serves both, as the dialog's "FlowControl" box: RTS held on while the
    // requests go out, and the flow byte written.
    const bool flow = rt.inv.line.flow || rt.inv.newFlow;
    const AdapterSettings settings{
        .panIdText = rt.inv.pan.toStdString(),
        .channelIndex = rt.inv.channel - 11,
        .baudIndex = rt.inv.newBaudIndex,
        .flowControl = flow,
        .dataModeIndex = rt.inv.newDataModeIndex,
    };
    // The three writes and their pauses (365 ms) are not broken off by Ctrl+C: an adapter left
    // with a new PAN ID but its old channel would be harder to find again. The signal is
    // looked at once they are done.
    const AdapterSettingsResult result = rt.session.writeAdapterSettings(
        rt.inv.port.toStdString(),
        LineSettingsFor(rt.inv.line.baudIndex, rt.inv.line.dataModeIndex, flow), settings);
    if (result.outcome == AdapterSettingsResult::Outcome::OpenFailed) {
        rt.error(result.error.text, OpenErrorHint(result.error.code));
        return kExitPort;
    }
    if (result.outcome == AdapterSettingsResult::Outcome::WriteFailed) {
        rt.error(result.status);
        return kExitPort;
    }
    const QString baud = Text(kBaudRateTable[static_cast<std::size_t>(rt.inv.newBaudIndex)].text);
    const QString mode = ModeText(rt.inv.newDataModeIndex);
    if (rt.inv.json) {
        PrintJson(QJsonObject{{"port", rt.inv.port},
                              {"pan", rt.inv.pan.toLower()},
                              {"channel", rt.inv.channel},
                              {"baud", baud.toInt()},
                              {"flow", flow},
                              {"mode", mode},
                              {"status", result.status}});
    } else {
        PrintOut(QStringLiteral("%1: PAN ID %2, channel %3, %4, %5, flow control %6\n")
                     .arg(result.status, rt.inv.pan.toLower())
                     .arg(rt.inv.channel)
                     .arg(baud, mode, flow ? QStringLiteral("on") : QStringLiteral("off")));
    }
    return rt.interrupts.check() ? kExitInterrupted : kExitDone;
}

}  // namespace pellicor::cli
