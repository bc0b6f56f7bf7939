// pellicor-cli as a script runs it: a process from start to end.
//
// BM_CliDiscover: `pellicor-cli discover -p PORT` on pellicor-adapter-sim's sample network (three
//   listed nodes, two children) against the protocol's own time: the discovery's pauses (200 ms
//   after each listed node's type request, 500 ms after each child's, 1 ms after every node) and
//   the replies' arrival (the simulator's reply delay for each of the eleven requests). Goal: the
//   whole run takes at most 1.05 times that.
// BM_CliVersionStart: `pellicor-cli --version`, start to exit. Goal: under 20 ms.
//
// Reported: mean_ms and worst_ms (wall time from the spawn to the end), cpu_ms (the process's user
// and system time), for discover protocol_ms and ratio, for --version bin_true_ms (the same
// measure for /bin/true: what starting any process costs on this machine). The label says whether
// the goal was met.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "support/SimProcess.h"

extern char** environ;

namespace {

constexpr int kReplyDelayMs = 5;
// Three listed nodes with 200 ms, two children with 500 ms, 1 ms after each of the five.
constexpr int kPausesMs = 3 * 200 + 2 * 500 + 5 * 1;
// The address list, then node type and node info for each of the five nodes.
constexpr int kRequests = 1 + 5 * 2;
constexpr double kDiscoverGoal = 1.05;
constexpr double kStartGoalMs = 20.0;

struct ProgramRun {
    int exit = -1;      // -1 when it did not run or end normally
    double wallMs = 0;  // from the spawn to the end
    double cpuMs = 0;   // user and system time of the process
};

// Runs the program with the arguments, its output thrown away.
ProgramRun RunProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ProgramRun run;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status))
        return run;
    run.wallMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    run.cpuMs = (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3) +
                (static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    run.exit = WEXITSTATUS(status);
    return run;
}

// Runs the program as often as the state asks; the mean and worst wall time and the mean CPU time.
struct Figures {
    int runs = 0;
    double meanMs = 0;
    double worstMs = 0;
    double cpuMs = 0;
};

Figures Measure(benchmark::State& state, const std::vector<std::string>& command) {
    Figures f;
    double totalMs = 0;
    double totalCpuMs = 0;
    for (auto _ : state) {
        const ProgramRun run = RunProgram(command);
        state.SetIterationTime(run.wallMs / 1000.0);
        if (run.exit != 0) {
            state.SkipWithError("the program failed");
            return {};
        }
        totalMs += run.wallMs;
        totalCpuMs += run.cpuMs;
        f.worstMs = std::max(f.worstMs, run.wallMs);
        ++f.runs;
    }
    if (f.runs > 0) {
        f.meanMs = totalMs / f.runs;
        f.cpuMs = totalCpuMs / f.runs;
    }
    return f;
}

// The machine's own cost of starting a process: /bin/true.
double BaselineMs() {
    double total = 0;
    constexpr int kRuns = 20;
    for (int i = 0; i < kRuns; ++i)
        total += RunProgram({"/bin/true"}).wallMs;
    return total / kRuns;
}

void BM_CliDiscover(benchmark::State& state) {
    pellicor::test::SimProcess sim(QStringLiteral(PELLICOR_SIM_PATH));
    if (!sim.start({"--delay", QString::number(kReplyDelayMs)})) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    const double protocolMs = kPausesMs + kRequests * kReplyDelayMs;
    const Figures f =
        Measure(state, {PELLICOR_CLI_PATH, "discover", "-p", sim.devicePath().toStdString()});
    sim.stop();
    if (f.runs == 0)
        return;
    state.counters["protocol_ms"] = protocolMs;
    state.counters["mean_ms"] = f.meanMs;
    state.counters["worst_ms"] = f.worstMs;
    state.counters["cpu_ms"] = f.cpuMs;
    state.counters["ratio"] = f.meanMs / protocolMs;
    state.counters["worst_ratio"] = f.worstMs / protocolMs;
    state.SetLabel(f.worstMs / protocolMs <= kDiscoverGoal ? "goal met (1.05x)"
                                                           : "GOAL MISSED (1.05x)");
}
BENCHMARK(BM_CliDiscover)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CliVersionStart(benchmark::State& state) {
    const double baselineMs = BaselineMs();
    const Figures f = Measure(state, {PELLICOR_CLI_PATH, "--version"});
    if (f.runs == 0)
        return;
    state.counters["mean_ms"] = f.meanMs;
    state.counters["worst_ms"] = f.worstMs;
    state.counters["cpu_ms"] = f.cpuMs;
    state.counters["bin_true_ms"] = baselineMs;
    state.SetLabel(f.meanMs < kStartGoalMs ? "goal met (< 20 ms)" : "GOAL MISSED (< 20 ms)");
}
BENCHMARK(BM_CliVersionStart)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A core application: the simulator's process and the waits need its event loop.
    return pellicor::bench::RunBenchmarks<QCoreApplication>(argc, argv);
}
