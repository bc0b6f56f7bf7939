// What `pellicor-cli watch --every 60` costs while it waits: 20 end devices (under 5 routers) on
// the simulated adapter, the history and a local mosquitto, measured over the minute after the
// first round (which holds the next round's 20 requests, 100 ms apart).
//
// BM_WatchIdle: reported wakeups_per_s (the context switches of all the program's threads, from
//   /proc) and cpu_percent (its user and system time over the minute). Run by hand: it takes
//   about 70 s.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "bench/BenchMain.h"
#include "support/SimProcess.h"
#include "watch/Broker.h"

namespace {

struct Usage {
    double cpuSeconds = 0;
    long long switches = 0;
};

// The process's CPU time and the context switches of all its threads.
Usage Read(qint64 pid) {
    Usage u;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // utime and stime are fields 14 and 15 of the file, 12 and 13 after the name.
        if (fields.size() > 13)
            u.cpuSeconds = static_cast<double>(fields[11].toLongLong() + fields[12].toLongLong()) /
                           static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:"))
                u.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return u;
}

void BM_WatchIdle(benchmark::State& state) {
    QTemporaryDir dir;
    QFile network(dir.filePath(QStringLiteral("network.txt")));
    network.open(QIODevice::WriteOnly);
    network.write(
        "adapter ieee=00124b0001000000 pan=1234 channel=11 type=0 baud=9600 mode=8,N,1\n");
    // Five routers on the adapter's list, four end devices under each.
    QStringList routers;
    for (int r = 0; r < 5; ++r) {
        const QString router = QStringLiteral("%1").arg(0x2000 + r, 4, 16, QLatin1Char('0'));
        QStringList children;
        for (int c = 0; c < 4; ++c) {
            const int i = r * 4 + c;
            const QString s = QStringLiteral("%1").arg(0x1000 + i, 4, 16, QLatin1Char('0'));
            children << s;
            network.write(QStringLiteral("node short=%1 ieee=00124b00010100%2 type=2 adc=0100\n")
                              .arg(s)
                              .arg(i, 2, 16, QLatin1Char('0'))
                              .toUtf8());
        }
        network.write(QStringLiteral("node short=%1 ieee=00124b00010200%2 type=1 adc=0100 "
                                     "children=%3\n")
                          .arg(router)
                          .arg(r, 2, 16, QLatin1Char('0'))
                          .arg(children.join(','))
                          .toUtf8());
        routers << router;
    }
    network.write(("list " + routers.join(' ') + "\n").toUtf8());
    network.close();

    pellicor::test::Broker broker;
    if (!broker.start()) {
        state.SkipWithError("mosquitto is not installed (scripts/setup installs it)");
        return;
    }
    pellicor::test::SimProcess sim(QStringLiteral(PELLICOR_SIM_PATH));
    if (!sim.start({"--network", network.fileName(), "--delay", "2"})) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    for (auto _ : state) {
        QProcess watch;
        watch.start(QStringLiteral(PELLICOR_CLI_PATH),
                    {"watch", "-p", sim.devicePath(), "--every", "60", "--mqtt", broker.url(),
                     "--history", dir.filePath(QStringLiteral("history.sqlite"))});
        QByteArray err;
        const bool polling = pellicor::test::WaitUntil(
            [&] {
                err += watch.readAllStandardError();
                return err.contains("polling 20 every 60 s");
            },
            60000);
        if (!polling) {
            state.SkipWithError(("the watch did not start polling: " + err).constData());
            return;
        }
        // The first round (20 requests, 2 s) is over; then a minute.
        pellicor::test::WaitUntil([] { return false; }, 3000);
        const Usage before = Read(watch.processId());
        pellicor::test::WaitUntil([] { return false; }, 60000);
        const Usage after = Read(watch.processId());
        ::kill(static_cast<pid_t>(watch.processId()), SIGTERM);
        watch.waitForFinished(10000);
        state.counters["wakeups_per_s"] =
            static_cast<double>(after.switches - before.switches) / 60.0;
        state.counters["cpu_percent"] = (after.cpuSeconds - before.cpuSeconds) / 60.0 * 100.0;
    }
}
BENCHMARK(BM_WatchIdle)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return pellicor::bench::RunBenchmarks<QCoreApplication>(argc, argv);
}
