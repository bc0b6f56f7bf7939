// digital, adc, send and set-node: the requests to one node, as the window's Digital, ADC, Send
// and the device editor's OK write them.

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/Commands.h"
#include "cli/Csv.h"
#include "cli/Runtime.h"
#include "cli/StoredSettings.h"
#include "nodes/FileErrors.h"
#include "nodes/FileSendJob.h"
#include "protocol/Tables.h"
#include "trends/TrendCsv.h"

namespace pellicor::cli {

namespace {

// The quit is queued, so it may be asked for before the loop runs and more than once; quitting a
// loop that has already ended does nothing.
void QuitSoon(QEventLoop& loop) {
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
}

// The NODE argument, or a usage error.
std::optional<NodeSpec> NodeArgument(Runtime& rt, const QString& argument) {
    QString why;
    auto spec = ParseNode(argument, &why);
    if (spec && !KnownName(rt.files, *spec, &why))
        spec.reset();
    if (!spec)
        rt.error(why, QStringLiteral("see 'pellicor-cli %1 --help'").arg(rt.inv.command));
    return spec;
}

// Opens the port and finds the node.
int OpenAndResolve(Runtime& rt, const NodeSpec& spec, Target* target) {
    // The port comes first, because finding a node may take a discovery over it.
    if (const int code = rt.openPort(); code != kExitDone)
        return code;
    return rt.resolve(spec, target);
}

// Pads to four lowercase digits: 0x2a gives "002a".
QString Hex4(std::uint16_t value) {
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

}  // namespace

// ---- digital -----------------------------------------------------------------------------------

int RunDigital(Runtime& rt) {
    // value(0) yields an empty string when the argument is missing, so ParseNode has the say and
    // nothing is read out of range.
    const auto spec = NodeArgument(rt, rt.inv.arguments.value(0));
    if (!spec)
        return kExitUsage;
    Target target;
    if (const int code = OpenAndResolve(rt, *spec, &target); code != kExitDone)
        return code;
    // Success means that the request was written. No reply is awaited, which is why the output
    // says only that it was sent.
    if (!rt.session.sendDigital(target.shortAddress)) {
        rt.error(QStringLiteral("writefile error"));
        return kExitPort;
    }
    if (rt.inv.json)
        PrintJson(QJsonObject{{"node", target.shortText()}, {"request", "digital"}});
    else
        PrintOut(QStringLiteral("Digital sent to %1\n").arg(target.shortText()));
    return kExitDone;
}

// ---- adc ---------------------------------------------------------------------------------------

namespace {

// One request of the poller and what came of it.
struct AdcRecord {
    ShortAddress node{};
    std::int64_t requestWallMs = 0;
    std::optional<std::uint16_t> value;  // none: no reply
    std::int64_t arrivedMs = 0;
    bool done = false;  // replied, or given up
};

// The session's read of one node, its end handed to the loop.
QCoro::Task<> ReadAdc(AdapterSession& session, ShortAddress node, std::optional<AdcRead>& read,
                      QEventLoop& loop) {
    read = co_await session.readAdc(node);
    QuitSoon(loop);
}

}  // namespace

// One node: the session's ADC read. With --every, the requests are the session's AdcPoller's, as
// the Trends window's "Poll every" writes them: the nodes one after another 100 ms apart, each
// round a period after the one before. The records are printed in the order of the requests,
// each once the session has its reply or has given it up (2.7 s, or the node's next request).
int RunAdc(Runtime& rt) {
    std::vector<NodeSpec> specs;
    for (const QString& argument : rt.inv.arguments) {
        const auto spec = NodeArgument(rt, argument);
        if (!spec)
            return kExitUsage;
        specs.push_back(*spec);
    }
    if (const int code = rt.openPort(); code != kExitDone)
        return code;
    std::vector<Target> targets;
    std::vector<ShortAddress> nodes;
    for (const NodeSpec& spec : specs) {
        Target target;
        if (const int code = rt.resolve(spec, &target); code != kExitDone)
            return code;
        if (std::find(nodes.begin(), nodes.end(), target.shortAddress) != nodes.end()) {
            rt.error(QStringLiteral("%1 is given twice").arg(target.shortText()),
                     QStringLiteral("see 'pellicor-cli adc --help'"));
            return kExitUsage;
        }
        nodes.push_back(target.shortAddress);
        targets.push_back(target);
    }

    const bool stream = rt.inv.everySeconds.has_value();
    const auto rounds = static_cast<std::int64_t>(rt.inv.count.value_or(stream ? INT_MAX : 1));
    const std::int64_t wanted = rounds * static_cast<std::int64_t>(nodes.size());
    const auto periodMs =
        stream ? static_cast<std::uint32_t>(std::max(1.0, *rt.inv.everySeconds * 1000.0)) : 0u;
    const bool json = rt.inv.json;
    const bool csv = rt.inv.csv;
    TrendNodes& trends = rt.session.trends();
    const AdcPoller& poller = rt.session.poller();

    // The node's IEEE address, name and scale as the trends' row has them (the lists' texts after
    // a discovery), else as the discovery found the node.
    const auto identity = [&](const ShortAddress& node) {
        struct Identity {
            QString ieeeText;
            QString name;
            TrendScale scale;
        } id;
        const int row = trends.find(node);
        if (row >= 0 && !trends.node(row).ieeeText.isEmpty()) {
            const TrendNode& n = trends.node(row);
            id = {n.ieeeText, n.name, n.scale};
        } else {
            for (const Target& t : targets) {
                if (t.shortAddress == node && !t.ieeeText.isEmpty())
                    id = {t.ieeeText, t.name, trends.scales().load(t.ieeeText)};
            }
        }
        return id;
    };
    const auto print = [&](const AdcRecord& r) {
        const QString node = QString::fromStdString(ShortAddressText(r.node));
        const std::int64_t at = r.value ? r.arrivedMs : r.requestWallMs;
        const QJsonValue null(QJsonValue::Null);
        if (csv) {
            const auto id = identity(r.node);
            PrintOut(pellicor::CsvRecord(at, node, id.ieeeText, id.name, r.value, id.scale));
        } else if (json) {
            const QJsonObject object{{"time", IsoTimeText(at)},
                                     {"node", node},
                                     {"value", r.value ? QJsonValue(Hex4(*r.value)) : null},
                                     {"decimal", r.value ? QJsonValue(*r.value) : null}};
            if (stream)
                PrintJsonLine(object);
            else
                PrintJson(object);
        } else if (stream) {
            PrintOut(r.value ? QStringLiteral("%1  %2  %3  %4\n")
                                   .arg(LocalTimeText(at), node, Hex4(*r.value))
                                   .arg(*r.value)
                             : QStringLiteral("%1  %2\n").arg(LocalTimeText(at), node));
        } else if (r.value) {
            PrintOut(
                QStringLiteral("%1 ADC value %2 (%3)\n").arg(node, Hex4(*r.value)).arg(*r.value));
        }
    };

    if (!stream) {
        // One node, one request.
        AdcRecord record;
        record.node = nodes.front();
        QEventLoop loop;
        std::optional<AdcRead> read;
        QObject::connect(&rt.interrupts, &Interrupts::interrupted, &loop, [&] { QuitSoon(loop); });
        rt.session.startReceiver();
        QCoro::Task<> task;
        if (!rt.interrupted()) {
            if (csv)
                PrintOut(CsvHeader());
            record.requestWallMs = rt.clock.wallMs();
            task = ReadAdc(rt.session, record.node, read, loop);
            if (!read)
                loop.exec();
        }
        const bool answered = read.has_value();
        if (!answered)
            rt.session.releasePort();  // interrupted: the read ends, nothing more is written
        rt.session.stopReceiver();
        if (!answered)
            return kExitInterrupted;
        if (!*read && read->failure == ErrorKind::WriteFailed) {
            rt.error(WriteFileError().text);
            return kExitPort;
        }
        if (!*read && read->failure == ErrorKind::PortLost)
            return kExitPort;  // reported already
        if (*read) {
            record.value = read->reading->raw;
            record.arrivedMs = read->reading->arrivedMs;
        }
        print(record);
        if (!*read) {
            rt.error(QStringLiteral("No ADC reply from %1 within 2.7 s")
                         .arg(QString::fromStdString(ShortAddressText(record.node))));
            return kExitNotFound;
        }
        return kExitDone;
    }

    QEventLoop loop;
    int exit = kExitDone;
    int replies = 0;
    std::int64_t requests = 0;
    std::deque<AdcRecord> pending;  // in request order; references stay valid at both ends

    const auto flush = [&] {
        while (!pending.empty() && pending.front().done) {
            print(pending.front());
            pending.pop_front();
        }
        if (requests >= wanted && pending.empty())
            QuitSoon(loop);
    };

    QObject::connect(
        &poller, &AdcPoller::requestWritten, &loop, [&](const ShortAddress& node, qint64 wallMs) {
            AdcRecord written;
            written.node = node;
            written.requestWallMs = wallMs;
            pending.push_back(written);
            if (++requests >= wanted)
                rt.session.stopPolling();  // the last request: only its reply is awaited
        });
    QObject::connect(&rt.session, &AdapterSession::polledAdc, &loop,
                     [&](const ShortAddress& node, qint64 requestWallMs, const AdcRead& read) {
                         if (!read && read.failure == ErrorKind::PortLost)
                             return;  // the command ends with the port
                         for (AdcRecord& r : pending) {
                             if (!r.done && r.node == node && r.requestWallMs == requestWallMs) {
                                 r.done = true;
                                 if (read) {
                                     r.value = read.reading->raw;
                                     r.arrivedMs = read.reading->arrivedMs;
                                     ++replies;
                                 }
                                 break;
                             }
                         }
                         flush();
                     });
    QObject::connect(&poller, &AdcPoller::stopped, &loop, [&](PollStop reason) {
        if (reason == PollStop::Asked)
            return;
        // A lost port has been reported already.
        if (reason == PollStop::WriteFailed)
            rt.error(QStringLiteral("writefile error"));
        else if (reason != PollStop::PortLost)
            rt.error(PollStopText(reason));
        exit = kExitPort;
        QuitSoon(loop);
    });
    QObject::connect(&rt.session, &AdapterSession::portLost, &loop, [&] {
        exit = kExitPort;
        QuitSoon(loop);
    });
    QObject::connect(&rt.interrupts, &Interrupts::interrupted, &loop, [&] { QuitSoon(loop); });

    rt.session.startReceiver();
    if (!rt.interrupted()) {
        if (csv)
            PrintOut(CsvHeader());
        if (rt.session.startPolling(nodes, stream ? periodMs : 0)) {
            if (stream && poller.stretched()) {
                rt.error(QStringLiteral("Asking every %1 s: %2 nodes take 100 ms each")
                             .arg(poller.effectivePeriodMs() / 1000.0)
                             .arg(nodes.size()));
            }
            loop.exec();
        } else {
            exit = kExitPort;
        }
    }
    rt.session.stopPolling();
    // The requests still waiting end with the receiver: unanswered, they are not printed.
    QObject::disconnect(&rt.session, &AdapterSession::polledAdc, &loop, nullptr);
    rt.session.stopReceiver();

    if (exit != kExitDone)
        return exit;
    const bool finished = requests >= wanted && pending.empty();
    // Without --count, Ctrl+C is how --every ends.
    if (rt.interrupted() && !finished && rt.inv.count)
        return kExitInterrupted;
    if (replies == 0)
        return kExitNotFound;
    return kExitDone;
}

// ---- send --------------------------------------------------------------------------------------

namespace {

// The most that is taken from a pipe: at about 132 bytes a second, 16 MiB take 35 hours.
constexpr qint64 kMostPipedBytes = 16 * 1024 * 1024;

// Reads standard input (fd 0) or a pipe, FIFO or device to its end into the file at spoolPath,
// so the transfer knows the size up front as it does for a file. Waiting for a FIFO's writer or
// for the next bytes gives way to Ctrl+C and SIGTERM. kExitDone, kExitFile (reported) or
// kExitInterrupted.
int SpoolInput(Runtime& rt, const QString& path, const QString& shownName,
               const QString& spoolPath) {
    const bool standardInput = path.isEmpty();
    // Opening a FIFO without O_NONBLOCK would wait for a writer inside open(), where no signal
    // can end the wait; with it, the wait is the poll below.
    const int fd = standardInput ? STDIN_FILENO
                                 : ::open(QFile::encodeName(path).constData(),
                                          O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        rt.error(FileErrorText("open", shownName, QString::fromLocal8Bit(std::strerror(errno))));
        return kExitFile;
    }
    const auto closeFd = qScopeGuard([&] {
        if (!standardInput)
            ::close(fd);
    });
    QFile spool(spoolPath);
    if (!spool.open(QIODevice::WriteOnly)) {
        rt.error(FileErrorText("write", spoolPath, spool.errorString()));
        return kExitFile;
    }
    rt.progress.show(JobProgress{QStringLiteral("Reading %1").arg(shownName), 0, 0});
    char buffer[65536];
    qint64 total = 0;
    for (;;) {
        if (!rt.interrupts.waitReadable(fd))
            return kExitInterrupted;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            rt.error(
                FileErrorText("read", shownName, QString::fromLocal8Bit(std::strerror(errno))));
            return kExitFile;
        }
        total += n;
        if (total > kMostPipedBytes) {
            rt.error(FileErrorText("read", shownName, QStringLiteral("more than 16 MiB")),
                     QStringLiteral("the transfer takes about 132 bytes a second"));
            return kExitFile;
        }
        if (spool.write(buffer, n) != n) {
            rt.error(FileErrorText("write", spoolPath, spool.errorString()));
            return kExitFile;
        }
    }
    rt.progress.clear();
    if (total == 0) {
        // The request alone would leave the node waiting for file data.
        rt.error(FileErrorText("read", shownName, QStringLiteral("nothing to send")));
        return kExitFile;
    }
    return spool.flush() ? kExitDone : kExitFile;
}

}  // namespace

int RunSend(Runtime& rt) {
    const auto spec = NodeArgument(rt, rt.inv.arguments.value(0));
    if (!spec)
        return kExitUsage;
    // "-" is the standard input. A pipe ("<(cat file)"), a FIFO or a device is read to its end
    // first, as is the standard input: the node is put into file mode only once there is a
    // whole file, of a known size, to give it.
    const QString given = rt.inv.arguments.value(1);
    const bool standardInput = given == QLatin1String("-");
    QString path = standardInput ? QString() : QFileInfo(given).absoluteFilePath();
    const QString shownPath = standardInput ? given : path;
    const QString name =
        standardInput ? QStringLiteral("standard input") : QFileInfo(path).fileName();
    // stat() and not QFileInfo: "<(cat file)" is /dev/fd/63, a link whose target ("pipe:[…]")
    // names no file, yet it opens.
    struct stat info {};
    const bool special =
        standardInput || (::stat(QFile::encodeName(path).constData(), &info) == 0 &&
                          !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode));
    QTemporaryDir spoolDir;
    if (special) {
        if (!spoolDir.isValid()) {
            rt.error(FileErrorText("write", spoolDir.path(), spoolDir.errorString()));
            return kExitFile;
        }
        const QString spoolPath = spoolDir.filePath(name);
        if (const int code = SpoolInput(rt, path, standardInput ? name : path, spoolPath);
            code != kExitDone)
            return code;
        path = spoolPath;
    } else {
        // A file that cannot be read is reported before anything is written.
        QFile file(path);
        if (QFileInfo(path).isDir()) {
            rt.error(FileErrorText("open", path, QStringLiteral("Is a directory")));
            return kExitFile;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            rt.error(FileErrorText("open", path, file.errorString()));
            return kExitFile;
        }
    }
    Target target;
    if (const int code = OpenAndResolve(rt, *spec, &target); code != kExitDone)
        return code;

    QEventLoop loop;
    JobEnd end = JobEnd::Completed;
    bool writeFailed = false;
    bool fileFailed = false;
    QObject::connect(&rt.session, &AdapterSession::jobProgress, &loop,
                     [&rt](const JobProgress& p) { rt.progress.show(p); });
    QObject::connect(&rt.session, &AdapterSession::message, &loop, [&](const SessionError& e) {
        rt.error(e.text);
        if (ExitCodeFor(e.kind) == kExitPort)
            writeFailed = true;
        else
            fileFailed = true;
    });
    QObject::connect(&rt.session, &AdapterSession::jobEnded, &loop, [&](JobKind, JobEnd how) {
        end = how;
        QuitSoon(loop);
    });
    QObject::connect(&rt.interrupts, &Interrupts::interrupted, &loop,
                     [&rt] { rt.session.cancelJob(); });
    if (rt.interrupted())
        return kExitInterrupted;
    rt.session.startSend(target.shortAddress, path);
    loop.exec();
    rt.progress.clear();

    const FileSendJob* job = rt.session.sendJob();
    const std::int64_t sent = job ? job->bytesWritten() : 0;
    const std::int64_t size = job ? job->fileSize() : 0;
    const bool complete = end == JobEnd::Completed && !writeFailed && !fileFailed;
    if (rt.inv.json) {
        PrintJson(QJsonObject{{"node", target.shortText()},
                              {"file", shownPath},
                              {"size", static_cast<qint64>(size)},
                              {"sent", static_cast<qint64>(sent)},
                              {"complete", complete}});
    } else if (end == JobEnd::Completed) {
        PrintOut(QStringLiteral("Sent %1 to %2: %3 of %4 bytes\n")
                     .arg(name, target.shortText(), ByteCountText(sent), ByteCountText(size)));
    } else {
        // As the window's status line says it.
        PrintOut(QStringLiteral("Sending %1 cancelled: %2 of %3 bytes sent\n")
                     .arg(name, ByteCountText(sent), ByteCountText(size)));
    }
    if (end == JobEnd::PortLost || writeFailed)
        return kExitPort;
    if (fileFailed)
        return kExitFile;
    if (end == JobEnd::Cancelled)
        return kExitInterrupted;
    return kExitDone;
}

// ---- set-node ----------------------------------------------------------------------------------

namespace {

// One node's new settings, as given (nothing: as stored, or the window's default).
struct NodeChangeRequest {
    NodeSpec spec;
    // Stays empty for the rows of a file, whose nodes are therefore always looked up.
    QString ieee;  // --ieee
    std::optional<QString> name;
    std::optional<int> baudIndex;
    std::optional<bool> flow;
    std::optional<int> dataModeIndex;
    QString where;  // "FILE:3" for a row of --from
};

// The rows of --from; nothing (reported) when the file cannot be read (exit 4) or is not right
// (exit 2, in *code).
std::optional<std::vector<NodeChangeRequest>> ReadChangeFile(Runtime& rt, int* code) {
    const QString& path = rt.inv.fromFile;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        rt.error(FileErrorText("read", path, file.errorString()));
        *code = kExitFile;
        return std::nullopt;
    }
    QString why;
    const auto records = ReadCsv(QString::fromUtf8(file.readAll()), &why);
    *code = kExitUsage;
    if (!records) {
        rt.error(QStringLiteral("%1: %2").arg(path, why));
        return std::nullopt;
    }
    std::vector<NodeChangeRequest> changes;
    for (std::size_t k = 0; k < records->size(); ++k) {
        const CsvRecord& record = (*records)[k];
        const QString where = QStringLiteral("%1:%2").arg(path).arg(record.line);
        const QStringList& f = record.fields;
        if (k == 0 && f.value(0).trimmed().compare(QLatin1String("node"), Qt::CaseInsensitive) == 0)
            continue;  // the header
        if (f.size() > 5) {
            rt.error(where, QStringLiteral("more than the five columns node,name,baud,flow,mode"));
            return std::nullopt;
        }
        NodeChangeRequest change;
        change.where = where;
        auto spec = ParseNode(f.value(0), &why);
        if (spec && !KnownName(rt.files, *spec, &why))
            spec.reset();
        if (!spec) {
            rt.error(where, why);
            return std::nullopt;
        }
        change.spec = *spec;
        if (!f.value(1).isEmpty())
            change.name = f.value(1);
        if (const QString baud = f.value(2); !baud.isEmpty()) {
            change.baudIndex = BaudIndexOf(baud);
            if (!change.baudIndex) {
                rt.error(where, QStringLiteral("'%1' is not a baud rate").arg(baud));
                return std::nullopt;
            }
        }
        if (const QString flow = f.value(3); !flow.isEmpty()) {
            if (flow != QLatin1String("0") && flow != QLatin1String("1")) {
                rt.error(where, QStringLiteral("flow '%1' is neither 0 nor 1").arg(flow));
                return std::nullopt;
            }
            change.flow = flow == QLatin1String("1");
        }
        if (const QString mode = f.value(4); !mode.isEmpty()) {
            change.dataModeIndex = DataModeIndexOf(mode);
            if (!change.dataModeIndex) {
                rt.error(where, QStringLiteral("'%1' is not a data mode").arg(mode));
                return std::nullopt;
            }
        }
        changes.push_back(change);
    }
    if (changes.empty()) {
        rt.error(path, QStringLiteral("no nodes in the file"));
        return std::nullopt;
    }
    *code = kExitDone;
    return changes;
}

// A node's settings as they will be sent: given ones, else stored ones, else the window's
// defaults for a node without stored settings (NodeSettings::Defaults; then a name is needed).
// A stored setting that is unknown (a missing key, a rate none of the six) is never guessed: the
// node could drop off its own serial link. Nothing, and the reason, when a setting is missing.
struct NodeSettingsPlan {
    Target target;
    NodeSettings settings;
};

struct PlanRefusal {
    QString text;
    QString hint;
};

std::variant<NodeSettingsPlan, PlanRefusal> PlanChange(const Runtime& rt,
                                                       const NodeChangeRequest& request,
                                                       const Target& target) {
    const bool row = !request.where.isEmpty();  // of --from
    const auto stored = LoadStoredSettings(rt.files, target.ieeeText);
    if (!stored && !request.name) {
        return PlanRefusal{QStringLiteral("node %1 has no stored name").arg(target.shortText()),
                           QStringLiteral("give its name")};
    }
    NodeSettingsPlan plan{target, stored ? *stored : NodeSettings::Defaults()};
    if (request.name)
        plan.settings.name = *request.name;
    if (request.baudIndex)
        plan.settings.baudIndex = request.baudIndex;
    if (request.flow)
        plan.settings.flow = request.flow;
    if (request.dataModeIndex)
        plan.settings.dataModeIndex = request.dataModeIndex;
    const auto missing = [&](const char* what, const char* option, const char* column) {
        return PlanRefusal{QStringLiteral("no stored %1 for this node").arg(QLatin1String(what)),
                           row ? QStringLiteral("fill its %1 column").arg(QLatin1String(column))
                               : QStringLiteral("give %1").arg(QLatin1String(option))};
    };
    if (!plan.settings.baudIndex)
        return missing("baud rate", "--baud", "baud");
    if (!plan.settings.flow)
        return missing("flow control", "--flow", "flow");
    if (!plan.settings.dataModeIndex)
        return missing("data mode", "--mode", "mode");
    return plan;
}

}  // namespace

int RunSetNode(Runtime& rt) {
    std::vector<NodeChangeRequest> requests;
    const bool many = !rt.inv.fromFile.isEmpty();
    if (many) {
        int code = kExitDone;
        auto read = ReadChangeFile(rt, &code);
        if (!read)
            return code;
        requests = std::move(*read);
    } else {
        const auto spec = NodeArgument(rt, rt.inv.arguments.value(0));
        if (!spec)
            return kExitUsage;
        NodeChangeRequest request{*spec,           rt.inv.ieee,
                                  rt.inv.name,     rt.inv.nodeBaudIndex,
                                  rt.inv.nodeFlow, rt.inv.nodeDataModeIndex,
                                  QString()};
        if (spec->kind == NodeSpec::Kind::Short && request.ieee.isEmpty()) {
            rt.error(QStringLiteral("the settings are kept under the node's IEEE address"),
                     QStringLiteral("give --ieee IEEE, or NODE as an IEEE address or a name"));
            return kExitUsage;
        }
        if (spec->kind != NodeSpec::Kind::Short && !request.ieee.isEmpty()) {
            rt.error(QStringLiteral("--ieee goes with a short address"),
                     QStringLiteral("see 'pellicor-cli set-node --help'"));
            return kExitUsage;
        }
        requests.push_back(request);
    }

    if (const int code = rt.openPort(); code != kExitDone)
        return code;

    // Every node is found before anything is written: one discovery at most.
    std::vector<NodeSettingsPlan> plans;
    int failure = kExitDone;
    for (const NodeChangeRequest& request : requests) {
        Target target;
        if (!request.ieee.isEmpty()) {
            target.shortAddress = request.spec.shortAddress;
            target.ieee = IeeeFromText(request.ieee);
            target.ieeeText = request.ieee;
        } else {
            const int code = rt.resolve(request.spec, &target, true);
            if (code == kExitPort || code == kExitInterrupted)
                return code;
            if (code != kExitDone) {
                failure = std::max(failure, code);
                continue;
            }
            if (!target.ieee) {
                rt.error(QStringLiteral("node %1 gave no IEEE address").arg(target.shortText()));
                failure = std::max(failure, int(kExitNotFound));
                continue;
            }
        }
        auto plan = PlanChange(rt, request, target);
        if (const auto* refusal = std::get_if<PlanRefusal>(&plan)) {
            rt.error((request.where.isEmpty() ? QString() : request.where + QStringLiteral(": ")) +
                         refusal->text,
                     refusal->hint);
            failure = std::max(failure, int(kExitUsage));
            continue;
        }
        plans.push_back(std::get<NodeSettingsPlan>(std::move(plan)));
    }
    if (failure != kExitDone)
        return failure;

    QJsonArray results;
    QList<QStringList> rows;
    int exit = kExitDone;
    for (const NodeSettingsPlan& plan : plans) {
        if (rt.interrupted()) {
            exit = kExitInterrupted;
            break;
        }
        bool stored = false;
        bool fileFailed = false;
        QObject guard;
        QObject::connect(&rt.session, &AdapterSession::message, &guard, [&](const SessionError& e) {
            if (ExitCodeFor(e.kind) == kExitFile)
                fileFailed = true;
            rt.error(e.text);
        });
        QObject::connect(&rt.session, &AdapterSession::nodeSettingsStored, &guard,
                         [&] { stored = true; });
        const NodeSettings& settings = plan.settings;
        const bool sent = rt.session.applyNodeSettings(NodeSettingsChange{
            .ieee = plan.target.ieee.value_or(IeeeAddress{}),
            .shortAddress = plan.target.shortAddress,
            .settings = settings,
            .formerRow = std::nullopt,
        });
        results.append(QJsonObject{{"short", plan.target.shortText()},
                                   {"ieee", plan.target.ieeeText},
                                   {"name", settings.name},
                                   {"baud", BaudJson(settings)},
                                   {"flow", FlowJson(settings)},
                                   {"mode", ModeJson(settings)},
                                   {"sent", sent},
                                   {"stored", stored}});
        rows << QStringList{plan.target.shortText(),
                            plan.target.ieeeText,
                            settings.name,
                            settings.baudText(),
                            FlowText(settings),
                            settings.dataModeText(),
                            QStringLiteral("%1, %2").arg(
                                sent ? QStringLiteral("sent") : QStringLiteral("not sent"),
                                stored ? QStringLiteral("stored") : QStringLiteral("not stored"))};
        if (fileFailed)
            exit = kExitFile;
        if (!sent) {
            exit = kExitPort;  // the port does not take writes: the rest would fail too
            break;
        }
    }
    if (rt.inv.json) {
        if (many || !results.isEmpty())
            PrintJson(many ? QJsonValue(results) : results.at(0));
    } else if (!rows.isEmpty()) {
        PrintOut(Table({"SHORT", "IEEE", "NAME", "BAUD", "FLOW", "MODE", "RESULT"}, rows));
    }
    return exit;
}

}  // namespace pellicor::cli
