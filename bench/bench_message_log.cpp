// The "Message receive" log over a long session: 100,000 lines appended to the log of a real main
// window (offscreen), with the event loop running between lines as it does between frames. The
// cost per line is taken over the first and over the last 2,000 lines; a line must cost about the
// same however long the log has grown: the end may take at most twice the start.
//
// Each window is cut into blocks of 100 lines and its cost is the median block, in thread CPU
// time, so other processes on the machine do not blur the figures.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <vector>

#include "app/CPellicorDlg.h"
#include "app/Prompts.h"
#include "link/Clock.h"
#include "link/QSerialDevice.h"

namespace {

using namespace pellicor;

constexpr int kLines = 100'000;
constexpr int kWindow = 2'000;
constexpr int kBlock = 100;

double ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

double MedianPerLine(std::vector<double> blocks) {
    if (blocks.empty())
        return 0;
    std::nth_element(blocks.begin(), blocks.begin() + static_cast<long>(blocks.size() / 2),
                     blocks.end());
    return blocks[blocks.size() / 2] / kBlock;
}

void BM_MessageLogAppend(benchmark::State& state) {
    QTemporaryDir exeDir;
    QtPortProvider ports;
    RealClock clock;
    QtPrompts prompts;
    Environment env{&ports, &clock, &prompts, exeDir.path()};
    CPellicorDlg dlg(env);
    dlg.show();
    auto* log = dlg.item<QPlainTextEdit>(idc::kLog);

    std::vector<double> startBlocks;
    std::vector<double> endBlocks;
    for (auto _ : state) {
        log->clear();
        startBlocks.clear();
        endBlocks.clear();
        QApplication::processEvents();
        double blockStart = ThreadCpuNs();
        for (int i = 0; i < kLines; ++i) {
            dlg.AppendLog(QString::asprintf("\r\n%02x%02x P0_0 ADC value:%02x%02x", 0x79, 0x6f,
                                            (i >> 8) & 0xff, i & 0xff));
            if (i % kBlock == kBlock - 1) {
                QApplication::processEvents();  // layout and painting, once per block
                const double now = ThreadCpuNs();
                if (i < kWindow)
                    startBlocks.push_back(now - blockStart);
                if (i >= kLines - kWindow)
                    endBlocks.push_back(now - blockStart);
                blockStart = now;
            }
        }
    }
    const double startNs = MedianPerLine(startBlocks);
    const double endNs = MedianPerLine(endBlocks);
    state.counters["start_ns_per_line"] = startNs;
    state.counters["end_ns_per_line"] = endNs;
    state.counters["end_over_start"] = startNs > 0 ? endNs / startNs : 0;
    state.counters["lines"] = log->document()->blockCount() - 1;  // the first line stays empty
    if (log->document()->blockCount() != kLines + 1) {
        state.SkipWithError("the log lost lines");
    } else if (endNs > 2 * startNs) {
        state.SkipWithError("a line at the end costs more than twice a line at the start");
    }
}
BENCHMARK(BM_MessageLogAppend)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
