// How long "Scan" takes over several ports side by side, on the real clock and real serial ports
// (pseudo-terminals):
//
// - the floor: one port on which nothing answers, so all 36 attempts of 1075 ms (about 38.7 s);
// - five ports: four on which nothing answers, then pellicor-adapter-sim at 115200 baud with two
//   stop bits, which answers late in the sequence (at "8,N,2", the 32nd attempt: a Linux
//   pseudo-terminal keeps no parity, so the simulator matches on the rate and the stop bits).
//
// The four silent ports come before the simulator, so the scan waits for all their attempts: the
// goal is that the five ports take at most 1.1 times the floor. One port after the other they took
// the sum, about 4 x 38.7 s + 34 s, some five times the floor.
//
// Reported: floor_s, five_ports_s and ratio. The scans run the job as the window does (the
// first-answer mode), without the window.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "config/ScanJob.h"
#include "link/Clock.h"
#include "link/QSerialDevice.h"
#include "support/SilentPty.h"
#include "support/SimProcess.h"

namespace {

using namespace pellicor;

constexpr double kGoalRatio = 1.1;

struct ScanRun {
    double seconds = 0;
    bool ended = false;
    std::optional<std::size_t> winner;
    int baudIndex = -1;
    int dataModeIndex = -1;
    int portsOpen = 0;
};

ScanRun RunScan(const std::vector<std::string>& names) {
    QtPortProvider ports;
    RealClock clock;
    ScanJob job(ScanContext{.ports = ports,
                            .clock = clock,
                            .portNames = names,
                            .flowControl = false,
                            .mode = ScanMode::First,
                            .progress = {}});
    QElapsedTimer timer;
    ScanRun run;
    job.setFinishedHandler([&](JobEnd end) {
        run.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        run.ended = end == JobEnd::Completed;
    });
    timer.start();
    job.start();
    test::WaitUntil([&] { return !job.running(); }, 120'000);
    run.winner = job.winner();
    if (run.winner) {
        run.baudIndex = job.ports()[*run.winner].baudIndex;
        run.dataModeIndex = job.ports()[*run.winner].dataModeIndex;
    }
    run.portsOpen = job.portsOpen();
    return run;
}

void BM_ScanPorts(benchmark::State& state) {
    test::SimProcess sim{QStringLiteral(PELLICOR_SIM_PATH)};
    if (!sim.start({"--baud", "115200", "--mode", "8,O,2", "--delay", "2"})) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    std::vector<std::unique_ptr<test::SilentPty>> silent;
    for (int i = 0; i < 4; ++i) {
        silent.push_back(std::make_unique<test::SilentPty>());
        if (!silent.back()->ok()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
    }
    std::vector<std::string> five;
    for (const auto& pty : silent)
        five.push_back(pty->devicePath().toStdString());
    five.push_back(sim.devicePath().toStdString());

    for (auto _ : state) {
        const ScanRun floor = RunScan({five.front()});
        const ScanRun all = RunScan(five);
        const double ratio = all.seconds / floor.seconds;
        state.counters["floor_s"] = floor.seconds;
        state.counters["five_ports_s"] = all.seconds;
        state.counters["ratio"] = ratio;
        state.SetIterationTime(floor.seconds + all.seconds);
        if (!floor.ended || floor.winner || floor.portsOpen != 1) {
            state.SkipWithError("the one silent port was not scanned to its end");
        } else if (!all.ended || all.winner != 4u || all.portsOpen != 5 || all.baudIndex != 5) {
            state.SkipWithError("the five ports did not end with the simulator at 115200");
        } else if (ratio > kGoalRatio) {
            state.SkipWithError("five ports took more than 1.1 times one port's scan");
        }
    }
    sim.stop();
}
BENCHMARK(BM_ScanPorts)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return pellicor::bench::RunBenchmarks<QCoreApplication>(argc, argv);
}
