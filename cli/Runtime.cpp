#include "cli/Runtime.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <algorithm>

namespace pellicor::cli {

int ExitCodeFor(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::PortLost:
        case ErrorKind::WriteFailed:
            return kExitPort;
        case ErrorKind::NoReply:
            return kExitNotFound;
        case ErrorKind::FileError:
        case ErrorKind::NoFileChosen:
            return kExitFile;
    }
    return kExitPort;
}

Runtime::Runtime(const Invocation& invocation)
    : inv(invocation),
      files(FileLocationsFor(QCoreApplication::applicationDirPath())),
      session(ports, clock, files) {
    connect(&session, &AdapterSession::status, this,
            [this](const QString& text, const QString&) { lastStatus_ = text; });
    connect(&session, &AdapterSession::portLost, this, [this] {
        portLost_ = true;
        error(lastStatus_.isEmpty() ? QString::fromStdString(PortGoneText(inv.port.toStdString()))
                                    : lastStatus_);
    });
}

Runtime::~Runtime() {
    progress.clear();
}

void Runtime::error(const QString& text, const QString& hint) {
    progress.clear();
    PrintError(text, hint);
}

int Runtime::openPort(bool dropWaitingInput) {
    if (interrupted())
        return kExitInterrupted;
    const auto failure = session.openPort(inv.port.toStdString(), inv.line.baudIndex,
                                          inv.line.dataModeIndex, inv.line.flow);
    if (failure) {
        error(failure->text, failure->hint);
        return kExitPort;
    }
    // What waits on the line is no answer to this program: a late reply to the previous one's
    // request (the set-serial "OK" of a set-node run just before) would be taken by the
    // discovery's first wait as the address list. Reading it writes nothing.
    if (dropWaitingInput)
        session.discardPendingInput();
    return kExitDone;
}

int Runtime::discover() {
    if (interrupted())
        return kExitInterrupted;
    QEventLoop loop;
    JobEnd end = JobEnd::Completed;
    int failure = kExitDone;
    discoveryFrames_ = 0;
    connect(&session, &AdapterSession::jobProgress, &loop,
            [this](const JobProgress& p) { progress.show(p); });
    // "writefile error"; a received file block that cannot be written.
    connect(&session, &AdapterSession::message, &loop, [this, &failure](const SessionError& e) {
        error(e.text);
        failure = std::max(failure, ExitCodeFor(e.kind));
    });
    connect(&session, &AdapterSession::frameReceived, &loop, [this] { ++discoveryFrames_; });
    // The rows and the hierarchy are filled by a queued call that the job makes before it ends:
    // leaving on a queued call of our own lets that one run first.
    connect(&session, &AdapterSession::jobEnded, &loop, [&loop, &end](JobKind, JobEnd how) {
        end = how;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    connect(&interrupts, &Interrupts::interrupted, &loop, [this] { session.cancelJob(); });
    session.startDiscovery();
    loop.exec();
    progress.clear();
    discovered_ = true;
    if (end == JobEnd::PortLost || portLost_)
        return kExitPort;  // reported by the lost handler
    if (failure != kExitDone)
        return failure;
    if (end == JobEnd::Cancelled)
        return kExitInterrupted;
    return kExitDone;
}

int Runtime::resolve(const NodeSpec& spec, Target* target, bool wantIeee) {
    if (spec.kind == NodeSpec::Kind::Short && !wantIeee) {
        target->shortAddress = spec.shortAddress;
        return kExitDone;
    }
    if (!discovered_) {
        if (const int code = discover(); code != kExitDone)
            return code;
    }
    const auto found = MatchNodes(spec, session.hierarchy().nodes());
    if (found.empty()) {
        // Nothing came back at all: the adapter is silent, not the node missing.
        if (discoveryFrames_ == 0 && session.hierarchy().nodeCount() == 0) {
            error(QStringLiteral("No reply from the adapter"));
            return kExitNotFound;
        }
        error(NotFoundText(spec));
        return kExitNotFound;
    }
    if (found.size() > 1) {
        error(AmbiguousText(spec, found));
        return kExitUsage;
    }
    const HierarchyModel::Node& node = *found.front();
    target->shortAddress = node.shortAddress;
    target->ieee = node.ieee;
    target->ieeeText = node.ieeeText;
    target->name = node.name;
    target->deviceType = node.deviceType;
    target->found = true;
    return kExitDone;
}

}  // namespace pellicor::cli
