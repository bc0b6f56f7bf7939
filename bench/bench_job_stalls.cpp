// How long the window's event loop stalls while a long job runs: the real program on the real
// clock, against pellicor-adapter-sim on a pseudo-terminal with its sample network. A 5 ms timer
// records the largest gap between its ticks from the job's start to its end; the goal is 20 ms at
// most. (When these operations blocked the window, the stall was the whole job.)
//
// BM_DiscoveryStall: Open Port's discovery of the sample network (five nodes, two of them
//   children; about 1.7 s).
// BM_ScanStall: "Scan" on the simulator's port, which answers at 9600 "8,N,1": six unanswered
//   attempts of 1075 ms, then the seventh (about 6.5 s).
// BM_SendStall: "Send" of a 2,000-byte file to an end device: 40 chunks, 377 ms apart (about 15 s).
//
// Reported: longest_stall_ms (the goal), job_s (how long the job ran) and ticks.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "app/ConfigDialog.h"
#include "app/ListRows.h"
#include "app/MainWindow.h"
#include "bench/BenchMain.h"
#include "link/Clock.h"
#include "link/QSerialDevice.h"
#include "session/AdapterSession.h"
#include "support/RecordingPrompts.h"
#include "support/SimProcess.h"

namespace {

using namespace pellicor;

constexpr double kGoalMs = 20.0;

// Ticks every 5 ms on the event loop and keeps the largest gap between two ticks.
class StallMeter {
  public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longestNs_ = std::max(longestNs_, now - lastNs_);
            lastNs_ = now;
            ++ticks_;
        });
    }
    void start() {
        clock_.start();
        lastNs_ = 0;
        longestNs_ = 0;
        ticks_ = 0;
        timer_.start();
    }
    void stop() {
        timer_.stop();
        longestNs_ = std::max(longestNs_, clock_.nsecsElapsed() - lastNs_);
    }
    double longestMs() const { return static_cast<double>(longestNs_) / 1e6; }
    double elapsedS() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }
    int ticks() const { return ticks_; }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
    int ticks_ = 0;
};

// Runs the event loop until done() holds (checked on every tick of the meter and every event).
bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
    return test::WaitUntil(done, timeoutMs);
}

// Lets a window that has just been shown lay itself out and paint before the meter starts.
void Settle() {
    QElapsedTimer waited;
    waited.start();
    RunUntil([&] { return waited.elapsed() >= 200; }, 1'000);
}

void Report(benchmark::State& state, const StallMeter& meter, bool ended) {
    state.counters["longest_stall_ms"] = meter.longestMs();
    state.counters["job_s"] = meter.elapsedS();
    state.counters["ticks"] = meter.ticks();
    state.SetIterationTime(meter.elapsedS());
    if (!ended) {
        state.SkipWithError("the job did not end");
    } else if (meter.longestMs() > kGoalMs) {
        state.SkipWithError("the event loop stalled for more than 20 ms");
    }
}

struct Setup {
    test::SimProcess sim{QStringLiteral(PELLICOR_SIM_PATH)};
    QTemporaryDir exeDir;
    QtPortProvider ports;
    RealClock clock;
    test::RecordingPrompts prompts;
    Environment env{&ports, &clock, &prompts, exeDir.path()};
};

void BM_DiscoveryStall(benchmark::State& state) {
    Setup s;
    if (!s.sim.start()) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    for (auto _ : state) {
        MainWindow dlg(s.env);
        dlg.show();
        dlg.PreselectPort(s.sim.devicePath());
        Settle();
        StallMeter meter;
        meter.start();
        dlg.OnOpenPort();
        const bool ended = RunUntil([&] { return !dlg.jobRunning(); }, 60'000);
        meter.stop();
        Report(state, meter, ended && dlg.portOpen());
        RunUntil([&] { return RowCount(dlg.routerList()) + RowCount(dlg.endDeviceList()) == 5; },
                 5'000);
        dlg.OnOpenPort();  // Close Port
    }
    s.sim.stop();
}
BENCHMARK(BM_DiscoveryStall)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ScanStall(benchmark::State& state) {
    Setup s;
    if (!s.sim.start()) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    for (auto _ : state) {
        // The dialog reaches the adapter through a session, as the main window gives it its own.
        AdapterSession session(s.ports, s.clock, s.env.files);
        ConfigDialog dialog(s.env, session);
        dialog.show();
        QCoreApplication::processEvents();  // the lists are filled
        auto* ports = dialog.item<QComboBox>(cfgid::kComPort);
        // Only the simulator's port, so that no real serial device of this machine is touched.
        ports->clear();
        ports->addItem(s.sim.devicePath());
        Settle();
        StallMeter meter;
        meter.start();
        dialog.OnScan();
        const bool ended = RunUntil([&] { return !dialog.scanRunning(); }, 120'000);
        meter.stop();
        Report(state, meter, ended && dialog.deviceDetected());
    }
    s.sim.stop();
}
BENCHMARK(BM_ScanStall)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_SendStall(benchmark::State& state) {
    Setup s;
    if (!s.sim.start()) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    const QString path = s.exeDir.filePath(QStringLiteral("report.txt"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        for (int i = 0; i < 2000; ++i)
            file.putChar(static_cast<char>('a' + i % 26));
    }
    for (auto _ : state) {
        MainWindow dlg(s.env);
        dlg.show();
        dlg.PreselectPort(s.sim.devicePath());
        dlg.OnOpenPort();
        RunUntil([&] { return RowCount(dlg.endDeviceList()) == 3; }, 60'000);
        SelectRow(dlg.endDeviceList(), 0);
        dlg.item<QLineEdit>(idc::kFilePath)->setText(path);
        Settle();
        StallMeter meter;
        meter.start();
        dlg.fileTransfer().OnSend();
        const bool ended = RunUntil([&] { return !dlg.jobRunning(); }, 120'000);
        meter.stop();
        Report(state, meter, ended && s.prompts.messages.isEmpty());
        dlg.OnOpenPort();  // Close Port
    }
    s.sim.stop();
}
BENCHMARK(BM_SendStall)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return pellicor::bench::RunBenchmarks<QApplication>(argc, argv);
}
