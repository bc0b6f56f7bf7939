// The "Message receive" log over a long run, on a real main window (offscreen, shown).
//
// BM_DispatchMillionLines: 1,000,000 ADC replies from the simulated adapter (in memory, on a
// virtual clock) go the whole way in the program: the receiver, the queued hand-off, the
// dispatch, the log's journal and its view, in bursts of 100 frames with a turn of the event loop
// (hand-off, layout, painting) after each burst. Reported:
//   - memory growth over the window with the port just opened, after 100,000, 200,000 and
//     1,000,000 lines: the heap in use (what the program holds) and the resident set (RSS), each
//     less the trends' samples (every reply's value is kept, 10 bytes each, until the next Open
//     Port: reported apart, they are the trends' and not the log's).
//     The heap after 1,000,000 lines may exceed the heap after 100,000 by 10 % at most. The
//     resident set is compared from 200,000 lines on: the view's document keeps the text of
//     removed lines until that garbage is about as large as the live text, then compacts it,
//     and the C library keeps the memory of that peak for reuse, so the resident set rises
//     once while the first 100,000 lines leave the view and stays flat after;
//   - the cost per line over the first and over the last 20,000 lines (the median burst, in
//     thread CPU time, so other processes on the machine do not blur it): flat, the end at most
//     twice the start;
//   - that the view holds the most recent 100,000 lines and the journal all 1,000,000.
//
// BM_SimulatorFlood: pellicor-adapter-sim floods 200,000 ADC replies onto its pseudo-terminal at
// once; the program receives them through the serial port. Frames per second from the flood
// command until the last line shows in the view, with every frame checked in the journal (in
// order, none lost). The goal is 100,000 a second or more.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "app/MainWindow.h"
#include "bench/BenchMain.h"
#include "bench/BenchMemory.h"
#include "link/Clock.h"
#include "link/QSerialDevice.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "trends/TrendNodes.h"
#include "ui/MessageLog.h"
#include "ui/Prompts.h"
#ifdef PELLICOR_SIM_PATH
#include "support/SimProcess.h"
#endif

namespace {

using namespace pellicor;

constexpr int kLines = 1'000'000;
constexpr int kFirstCheck = 100'000;
constexpr int kSecondCheck = 200'000;
constexpr int kBurst = 100;
constexpr int kWindow = 20'000;
constexpr int kViewLines = 100'000;
constexpr int kFloodFrames = 200'000;

double ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
}

struct Memory {
    double rssKb = 0;
    double heapKb = 0;
    double trendsKb = 0;  // the trends' samples: every reply's value, kept until the next opening
};

Memory MemoryNow(AdapterSession& session) {
    Memory m;
    std::size_t trendBytes = 0;
    const TrendNodes& trends = session.trends();  // read-only here
    for (int row = 0; row < trends.count(); ++row)
        trendBytes += trends.node(row).samples.memoryBytes();
    m.trendsKb = static_cast<double>(trendBytes) / 1024;
    m.rssKb = bench::ResidentKb();
    m.heapKb = bench::HeapKb();
    return m;
}

// The text of an ADC line with value n, as the journal holds it after its time and tab.
QByteArray AdcText(int n) {
    return QByteArray("796f P0_0 ADC value:") +
           QByteArray::number(n & 0xffff, 16).rightJustified(4, '0');
}

// Saves the log's lines to path (from its journal) and reads them back line by line: every line
// carries the next value, none is missing.
bool JournalHasEveryLine(AdapterSession& session, const QString& path, int lines) {
    if (!session.log().saveTo(path, session.logSnapshot()).isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    int n = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.endsWith("\t" + AdcText(n) + "\n"))
            return false;
        ++n;
    }
    return n == lines;
}

// Open Port, and its discovery played to its end by runJob (the event loop of its clock).
void OpenPort(MainWindow& dlg, const QString& port, const std::function<void()>& runJob) {
    dlg.PreselectPort(port);
    dlg.OnOpenPort();
    runJob();
    QApplication::processEvents();
}

void BM_DispatchMillionLines(benchmark::State& state) {
    QTemporaryDir exeDir;
    VirtualClock clock;
    FakePortProvider ports{clock};
    AdapterModel model;
    ports.addPort("COM1", &model);
    QtPrompts prompts;
    Environment env{&ports, &clock, &prompts, exeDir.path()};

    for (auto _ : state) {
        MainWindow dlg(env);
        dlg.show();
        OpenPort(dlg, QStringLiteral("COM1"),
                 [&] { ports.advanceUntil([&] { return !dlg.jobRunning(); }, 60'000); });
        if (!dlg.portOpen()) {
            state.SkipWithError("the port did not open");
            return;
        }
        auto* view = dlg.item<QPlainTextEdit>(idc::kLog);
        malloc_trim(0);
        const Memory base = MemoryNow(dlg.session());
        Memory at100k;
        Memory at200k;
        std::vector<double> startBursts;
        std::vector<double> endBursts;

        double burstStart = ThreadCpuNs();
        for (int sent = 0; sent < kLines;) {
            for (int n = 0; n < kBurst; ++n, ++sent) {
                model.queueAdc(
                    clock.nowMs() + 1, {0x79, 0x6f},
                    {static_cast<std::uint8_t>(sent >> 8), static_cast<std::uint8_t>(sent)});
            }
            ports.advance(1);               // the receiver takes the burst
            QApplication::processEvents();  // hand-off, dispatch, view, layout and painting
            const double now = ThreadCpuNs();
            if (sent <= kWindow)
                startBursts.push_back((now - burstStart) / kBurst);
            if (sent > kLines - kWindow)
                endBursts.push_back((now - burstStart) / kBurst);
            burstStart = now;
            if (sent == kFirstCheck)
                at100k = MemoryNow(dlg.session());
            if (sent == kSecondCheck)
                at200k = MemoryNow(dlg.session());
        }
        const Memory at1m = MemoryNow(dlg.session());

        const double startNs = Median(startBursts);
        const double endNs = Median(endBursts);
        // The growth less the trends' samples, which the program keeps on purpose (10 bytes a
        // reply, reported apart): what is left is the log's, and that must stay flat.
        const auto less = [&](const Memory& at, double Memory::*field) {
            return (at.*field - base.*field) - (at.trendsKb - base.trendsKb);
        };
        const double rss100k = less(at100k, &Memory::rssKb);
        const double rss200k = less(at200k, &Memory::rssKb);
        const double rss1m = less(at1m, &Memory::rssKb);
        const double heap100k = less(at100k, &Memory::heapKb);
        const double heap1m = less(at1m, &Memory::heapKb);
        const double trends1m = at1m.trendsKb - base.trendsKb;
        state.counters["start_ns_per_line"] = startNs;
        state.counters["end_ns_per_line"] = endNs;
        state.counters["end_over_start"] = startNs > 0 ? endNs / startNs : 0;
        state.counters["trends_kb_1m"] = trends1m;
        state.counters["rss_kb_100k"] = rss100k;
        state.counters["rss_kb_200k"] = rss200k;
        state.counters["rss_kb_1m"] = rss1m;
        state.counters["heap_kb_100k"] = heap100k;
        state.counters["heap_kb_1m"] = heap1m;
        state.counters["rss_1m_over_100k"] = rss100k > 0 ? rss1m / rss100k : 0;
        state.counters["rss_1m_over_200k"] = rss200k > 0 ? rss1m / rss200k : 0;
        state.counters["heap_1m_over_100k"] = heap100k > 0 ? heap1m / heap100k : 0;

        // Also on the error stream: a failed check hides the counters.
        std::fprintf(stderr,
                     "per line: start %.0f ns, end %.0f ns; growth after 100,000 / 200,000 / "
                     "1,000,000 lines, less the trends' samples (%.0f KB after 1,000,000): heap "
                     "%.0f / %.0f / %.0f KB, RSS %.0f / %.0f / %.0f KB\n",
                     startNs, endNs, trends1m, heap100k, less(at200k, &Memory::heapKb), heap1m,
                     rss100k, rss200k, rss1m);
        const QTextDocument* doc = view->document();
        const bool viewRight =
            doc->blockCount() == kViewLines &&
            doc->lastBlock().text() == QString::fromLatin1(AdcText(kLines - 1)) &&
            doc->firstBlock().text() == QString::fromLatin1(AdcText(kLines - kViewLines));
        if (!viewRight) {
            state.SkipWithError("the view does not hold the most recent 100,000 lines");
        } else if (!JournalHasEveryLine(dlg.session(),
                                        exeDir.filePath(QStringLiteral("journal.txt")), kLines)) {
            state.SkipWithError("the journal lost lines");
        } else if (heap1m > 1.10 * heap100k) {
            state.SkipWithError("the heap grew by more than 10 % after 100,000 lines");
        } else if (rss1m > 1.10 * rss200k) {
            state.SkipWithError("the resident set grew by more than 10 % after 200,000 lines");
        } else if (endNs > 2 * startNs) {
            state.SkipWithError("a line at the end costs more than twice a line at the start");
        }
    }
}
BENCHMARK(BM_DispatchMillionLines)->Iterations(1)->Unit(benchmark::kSecond);

#ifdef PELLICOR_SIM_PATH
void BM_SimulatorFlood(benchmark::State& state) {
    test::SimProcess sim(QStringLiteral(PELLICOR_SIM_PATH));
    if (!sim.start()) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    QTemporaryDir exeDir;
    QtPortProvider ports;
    RealClock clock;
    QtPrompts prompts;
    Environment env{&ports, &clock, &prompts, exeDir.path()};

    for (auto _ : state) {
        MainWindow dlg(env);
        dlg.show();
        OpenPort(dlg, sim.devicePath(),
                 [&] { test::WaitUntil([&] { return !dlg.jobRunning(); }, 60'000); });
        if (!dlg.portOpen()) {
            state.SkipWithError("the port did not open");
            return;
        }
        auto* view = dlg.item<QPlainTextEdit>(idc::kLog);
        const QString last = QString::fromLatin1(AdcText(kFloodFrames - 1));

        QElapsedTimer timer;
        timer.start();
        sim.command(QStringLiteral("flood 796f %1").arg(kFloodFrames));
        const bool arrived = test::WaitUntil(
            [&] {
                return view->document()->lastBlock().text() == last &&
                       view->document()->blockCount() >= std::min(kFloodFrames, kViewLines);
            },
            120'000);
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;

        state.counters["frames"] = kFloodFrames;
        state.counters["frames_per_s"] = arrived ? kFloodFrames / seconds : 0;
        if (!arrived) {
            state.SkipWithError("the last frame did not reach the view");
        } else if (!JournalHasEveryLine(dlg.session(),
                                        exeDir.filePath(QStringLiteral("journal.txt")),
                                        kFloodFrames)) {
            state.SkipWithError("frames were lost");
        } else if (kFloodFrames / seconds < 100'000) {
            state.SkipWithError("fewer than 100,000 frames a second");
        }
        dlg.OnOpenPort();  // Close Port
    }
    sim.stop();
}
BENCHMARK(BM_SimulatorFlood)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
    return pellicor::bench::RunBenchmarks<QApplication>(argc, argv);
}
