// ports, discover and listen: the port list, the network that discovery finds, and the message
// log's lines as they arrive.

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>
#include <QSerialPortInfo>
#include <csignal>

#include "cli/Commands.h"
#include "cli/Runtime.h"
#include "cli/StoredSettings.h"
#include "network/HierarchyDot.h"
#include "network/LogBook.h"

namespace pellicor::cli {

namespace {

// The message log's line as the window's log and journal show it: without its leading line
// break, controls shown as pictures (LogBook's rule), so it stays one line.
QString LineText(const QString& line) {
    // Only one leading break is dropped: "\r\nabc" becomes "abc", while any further break stays in
    // the view for LogText to handle.
    return LogText(line.startsWith(QLatin1String("\r\n")) ? QStringView(line).mid(2)
                                                          : QStringView(line));
}

}  // namespace

// ---- ports -------------------------------------------------------------------------------------

int RunPorts(const Invocation& inv) {
    // The order the port boxes list them in.
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    // JSON is handled before the check for an empty list, so a machine without ports prints an
    // empty array and no error.
    if (inv.json) {
        QJsonArray ports;
        for (const QSerialPortInfo& info : infos) {
            ports.append(QJsonObject{{"name", info.portName()},
                                     {"description", info.description()},
                                     {"path", info.systemLocation()}});
        }
        PrintJson(ports);
        return kExitDone;
    }
    if (infos.isEmpty()) {
        PrintError(QStringLiteral("No serial ports"));
        // Having no ports is a valid answer to this command, so it ends with kExitDone, whereas
        // RunScan ends with kExitNotFound because it has nothing to work on.
        return kExitDone;
    }
    QList<QStringList> rows;
    for (const QSerialPortInfo& info : infos)
        rows << QStringList{info.portName(), info.description(), info.systemLocation()};
    PrintOut(Table({"PORT", "DESCRIPTION", "PATH"}, rows));
    return kExitDone;
}

// ---- discover ----------------------------------------------------------------------------------

namespace {

// The discovered nodes as a table or JSON, each with its stored settings.
void PrintDiscovered(Runtime& rt) {
    const auto& nodes = rt.session.hierarchy().nodes();
    QJsonArray json;
    QList<QStringList> rows;
    for (const HierarchyModel::Node& node : nodes) {
        if (!node.present)
            continue;  // left out of a cancelled discovery
        const QString shortText = QString::fromStdString(ShortAddressText(node.shortAddress));
        // The parent is an index into the full node list, including the nodes skipped above, so it
        // must not be used against the rows or the JSON array. A negative index means no parent,
        // which gives null in JSON and an empty cell in the table.
        const QString parent = node.parent >= 0
                                   ? QString::fromStdString(ShortAddressText(
                                         nodes[static_cast<std::size_t>(node.parent)].shortAddress))
                                   : QString();
        // Without stored settings the last four fields become null in JSON and empty in the table;
        // the node itself is still listed.
        const auto stored = LoadStoredSettings(rt.files, node.ieeeText);
        const QJsonValue null(QJsonValue::Null);
        json.append(QJsonObject{
            {"short", shortText},
            {"ieee", node.ieeeText.isEmpty() ? null : QJsonValue(node.ieeeText)},
            {"type", DeviceTypeWord(node.deviceType)},
            {"parent", parent.isEmpty() ? null : QJsonValue(parent)},
            {"name", stored ? QJsonValue(stored->name) : null},
            {"baud", stored ? BaudJson(*stored) : null},
            {"flow", stored ? FlowJson(*stored) : null},
            {"mode", stored ? ModeJson(*stored) : null},
        });
        rows << QStringList{shortText,
                            node.ieeeText,
                            DeviceTypeWord(node.deviceType),
                            parent,
                            stored ? stored->name : QString(),
                            stored ? stored->baudText() : QString(),
                            stored ? FlowText(*stored) : QString(),
                            stored ? stored->dataModeText() : QString()};
    }
    // With no nodes to show, JSON still prints an empty array and the table prints nothing, not
    // even its heading.
    if (rt.inv.json)
        PrintJson(json);
    else if (!rows.isEmpty())
        PrintOut(Table({"SHORT", "IEEE", "TYPE", "PARENT", "NAME", "BAUD", "FLOW", "MODE"}, rows));
}

}  // namespace

// Opens the port, runs the discovery and prints the hierarchy it leaves in the session. Only a
// port failure suppresses the output: an interrupted discovery still prints the nodes found so far
// and then returns its own code, so a script can tell a partial list from a full one.
int RunDiscover(Runtime& rt) {
    if (const int code = rt.openPort(); code != kExitDone)
        return code;
    const int code = rt.discover();
    if (code == kExitPort)
        return code;

    if (rt.inv.dot)
        PrintOut(HierarchyDot(rt.session.hierarchy()));
    else
        PrintDiscovered(rt);
    if (code == kExitInterrupted)
        return code;
    // Both counts must be zero. Frames without any node mean that something did answer, and the
    // command then ends with kExitDone and an empty result.
    if (rt.session.hierarchy().nodeCount() == 0 && rt.discoveryFrames() == 0) {
        rt.error(QStringLiteral("No reply from the adapter"));
        return kExitNotFound;
    }
    return kExitDone;
}

// ---- listen ------------------------------------------------------------------------------------

int RunListen(Runtime& rt) {
    // A capture that could not be saved is known now, not when listening ends hours later.
    if (!rt.inv.captureFile.isEmpty()) {
        // QSaveFile writes to a temporary file and replaces the target only on commit, so this
        // trial leaves an existing capture untouched.
        QSaveFile probe(rt.inv.captureFile);
        if (!probe.open(QIODevice::WriteOnly)) {
            rt.error(QStringLiteral("Cannot save the capture to \"%1\": %2")
                         .arg(QDir::toNativeSeparators(rt.inv.captureFile), probe.errorString()));
            return kExitFile;
        }
        probe.cancelWriting();
    }
    // Every way listening ends saves the capture: a closed terminal (SIGHUP), SIGQUIT, and a
    // reader that went away (`| head -1`: SIGPIPE) end it as Ctrl+C does.
    rt.interrupts.alsoCatch({SIGHUP, SIGQUIT, SIGPIPE});
    // What is on the line already is shown, as the window's receiver shows it.
    if (const int code = rt.openPort(false); code != kExitDone)
        return code;

    QEventLoop loop;
    int exit = kExitDone;
    bool ended = false;  // by --for
    std::int64_t arrived = 0;
    const bool json = rt.inv.json;
    // The quit is posted rather than called, because a direct quit() before exec() would have no
    // effect. A posted one waits and ends the loop as soon as it runs.
    auto quit = [&loop] {
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    };

    // The announce and file signals carry no time of their own, so their lines use the time of the
    // latest frame. This relies on frameReceived being emitted before them for the same frame;
    // until a first frame arrives the value is 0.
    QObject::connect(&rt.session, &AdapterSession::frameReceived, &loop,
                     [&arrived](const Frame&, qint64 ms) { arrived = ms; });
    QObject::connect(
        &rt.session, &AdapterSession::logLine, &loop, [json](const QString& line, qint64 ms) {
            const QString text = LineText(line);
            // In JSON each event is an object on its own line, and "kind" tells the three apart:
            // line, announce or file. The plain form starts with the local time and a tab instead.
            if (json) {
                PrintJsonLine(
                    QJsonObject{{"time", IsoTimeText(ms)}, {"kind", "line"}, {"text", text}});
            } else {
                PrintOut(LocalTimeText(ms) + QLatin1Char('\t') + text + QLatin1Char('\n'));
            }
        });
    QObject::connect(
        &rt.session, &AdapterSession::nodeAnnounced, &loop,
        [json, &arrived](const ShortAddress& address, const IeeeAddress& ieee, std::uint8_t type) {
            const QString shortText = QString::fromStdString(ShortAddressText(address));
            const QString ieeeText = QString::fromStdString(IeeeAddressText(ieee));
            if (json) {
                PrintJsonLine(QJsonObject{{"time", IsoTimeText(arrived)},
                                          {"kind", "announce"},
                                          {"short", shortText},
                                          {"ieee", ieeeText},
                                          {"type", DeviceTypeWord(type)}});
            } else {
                PrintOut(
                    QStringLiteral("%1\t%2 announced: %3 %4\n")
                        .arg(LocalTimeText(arrived), shortText, DeviceTypeWord(type), ieeeText));
            }
        });
    QObject::connect(
        &rt.session, &AdapterSession::fileBlockSaved, &loop,
        [json, &arrived](const QString& path, qsizetype bytes, bool started) {
            // The flag started separates the first block of a file from later ones: "new" in JSON,
            // "starts" or "added to" in plain text.
            if (json) {
                PrintJsonLine(QJsonObject{{"time", IsoTimeText(arrived)},
                                          {"kind", "file"},
                                          {"path", QDir::toNativeSeparators(path)},
                                          {"bytes", static_cast<qint64>(bytes)},
                                          {"new", started}});
            } else {
                PrintOut(QStringLiteral("%1\tfile block of %2 bytes %3 %4\n")
                             .arg(LocalTimeText(arrived))
                             .arg(bytes)
                             .arg(started ? QStringLiteral("starts") : QStringLiteral("added to"),
                                  QDir::toNativeSeparators(path)));
            }
        });
    // A received file that cannot be written: reported, and listening goes on.
    QObject::connect(&rt.session, &AdapterSession::message, &loop,
                     [&rt, &exit](const SessionError& e) {
                         rt.error(e.text);
                         // The loop is not ended here, but the code is kept and returned when
                         // listening stops, even if that is by Ctrl+C. A later error replaces an
                         // earlier one.
                         exit = ExitCodeFor(e.kind);
                     });
    QObject::connect(&rt.session, &AdapterSession::portLost, &loop, [&exit, quit] {
        // The code is set before the quit is posted, and the steps after the loop still run, so a
        // lost port does not cost the capture.
        exit = kExitPort;
        quit();
    });
    // An interrupt leaves the exit code alone; the end of the function decides what it means.
    QObject::connect(&rt.interrupts, &Interrupts::interrupted, &loop, quit);
    Clock::TimerId timer = 0;
    if (rt.inv.forSeconds) {
        // Seconds become whole milliseconds with the fraction cut off: 1.5 gives 1500.
        timer = rt.clock.callAfter(static_cast<std::uint32_t>(*rt.inv.forSeconds * 1000.0), [&] {
            // Zero marks the timer as spent, so the cleanup after the loop cancels only one that
            // is still pending.
            timer = 0;
            ended = true;
            quit();
        });
    }
    // The receiver starts only after all the connections are made, so that what is already waiting
    // on the line reaches the handlers.
    rt.session.startReceiver();
    // An interrupt may have come while the port was being opened. The loop is then skipped, but
    // the capture is still saved below.
    if (!rt.interrupted())
        loop.exec();
    if (timer != 0)
        rt.clock.cancel(timer);
    // The receiver is stopped before the snapshot is taken, whichever way the loop ended.
    rt.session.stopReceiver();

    // Every record of the line since the port opened, in the frame console's capture format.
    if (!rt.inv.captureFile.isEmpty()) {
        CaptureSpool& capture = rt.session.capture();
        const QString error = capture.saveTo(rt.inv.captureFile, capture.snapshot());
        if (!error.isEmpty()) {
            rt.error(QStringLiteral("Cannot save the capture to \"%1\": %2")
                         .arg(QDir::toNativeSeparators(rt.inv.captureFile), error));
            // A failed save sets the code only when nothing went wrong earlier, so a lost port is
            // still reported as kExitPort.
            if (exit == kExitDone)
                exit = kExitFile;
        }
    }

    // An error noted while listening outranks the way it ended. Otherwise, with --for 10, Ctrl+C
    // after 4 seconds leaves ended false and gives kExitInterrupted, while the timer running out
    // gives kExitDone.
    if (exit != kExitDone)
        return exit;
    // Without --for, Ctrl+C is how listening ends.
    if (rt.inv.forSeconds && !ended)
        return kExitInterrupted;
    return kExitDone;
}

}  // namespace pellicor::cli
