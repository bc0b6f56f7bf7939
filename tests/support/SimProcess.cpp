/*
 * Drives a child program over its pipes with blocking waits that take a time limit, so these calls
 * need no running event loop; WaitUntil() stands apart and does run one. A successful start()
 * takes the first output line as the device path, and later output collects in one buffer that
 * readLine() cuts into lines for command(). requests() and files() are commands whose answers are
 * filtered by prefix. stop() and terminate() ask the child to end and fall back on kill() when it
 * outlasts the wait.
 */
#include "SimProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace pellicor::test {

SimProcess::SimProcess(QString program) : program_(std::move(program)) {}

SimProcess::~SimProcess() {
    if (running()) {
        kill();
    }
}

bool SimProcess::start(const QStringList& arguments, int timeoutMs) {
    QStringList args = arguments;
    args << QStringLiteral("--exit-on-eof");
    process_.setProgram(program_);
    process_.setArguments(args);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(timeoutMs)) {
        return false;
    }
    QString path;
    // An empty first line counts as a failed start. The child may still be running then; the
    // destructor ends it.
    if (!readLine(&path, timeoutMs) || path.isEmpty()) {
        return false;
    }
    devicePath_ = path;
    return true;
}

bool SimProcess::readLine(QString* line, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Buffered lines are served first: "a\nb\n" read in one piece gives "a" now and "b" on the
        // next call.
        const qsizetype eol = stdoutBuffer_.indexOf('\n');
        if (eol >= 0) {
            *line = QString::fromUtf8(stdoutBuffer_.left(eol)).trimmed();
            stdoutBuffer_.remove(0, eol + 1);
            return true;
        }
        stdoutBuffer_ += process_.readAllStandardOutput();
        if (stdoutBuffer_.contains('\n')) {
            continue;
        }
        // Tested only after the output is drained, so the last full lines of an ended child are
        // still returned.
        if (process_.state() == QProcess::NotRunning || deadline.hasExpired()) {
            return false;
        }
        process_.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
    }
}

QStringList SimProcess::command(const QString& line, int timeoutMs) {
    lastOk_ = false;
    QStringList lines;
    if (!running()) {
        lines << QStringLiteral("not running");
        return lines;
    }
    process_.write((line + QLatin1Char('\n')).toUtf8());
    process_.waitForBytesWritten(timeoutMs);
    // One deadline covers the whole answer, not each line. It starts after the wait for the write,
    // which has its own timeoutMs.
    QDeadlineTimer deadline(timeoutMs);
    QString answer;
    while (readLine(&answer, static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
        if (answer == QLatin1String("ok") || answer == QLatin1String("pong")) {
            lastOk_ = true;
            return lines;
        }
        lines << answer;
        if (answer.startsWith(QLatin1String("error"))) {
            return lines;
        }
    }
    lines << QStringLiteral("timeout");
    return lines;
}

QStringList SimProcess::requests() {
    QStringList out;
    for (const QString& line : command(QStringLiteral("dump"))) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() >= 3 && parts[0] == QLatin1String("request")) {
            out << parts[2];
        }
    }
    return out;
}

QStringList SimProcess::files() {
    QStringList out;
    for (const QString& line : command(QStringLiteral("files"))) {
        if (line.startsWith(QLatin1String("file "))) {
            out << line.mid(5);
        }
    }
    return out;
}

void SimProcess::stop(int timeoutMs) {
    if (!running()) {
        return;
    }
    process_.write("quit\n");
    // Qt closes the channel only once the pending "quit" is written.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(timeoutMs)) {
        kill(timeoutMs);
    }
}

void SimProcess::kill(int timeoutMs) {
    if (!running()) {
        return;
    }
    process_.kill();
    process_.waitForFinished(timeoutMs);
}

bool SimProcess::terminate(int timeoutMs) {
    if (!running()) {
        return false;
    }
    process_.terminate();
    if (!process_.waitForFinished(timeoutMs)) {
        kill(timeoutMs);
        return false;
    }
    // A child killed by the signal itself counts as CrashExit, so true means it handled SIGTERM
    // and returned 0.
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

QString SimProcess::errorOutput() {
    // Reading drains the pipe, so the text is accumulated to return all of it on each call.
    stderrText_ += process_.readAllStandardError();
    return QString::fromUtf8(stderrText_);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The loop wakes for every event and at least every 10 ms to look at the condition again.
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start();
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        loop.exec();
    }
    return true;
}

}  // namespace pellicor::test
