// The trends with a day at 1 Hz from 20 nodes: 1,728,000 samples in the session's trends, all
// ticked, in a shown Trends window (offscreen, 1000 × 560).
//
// BM_MemoryPerSample: the heap the samples take (malloc's count before and after adding them),
// per sample. The goal is 16 bytes at most.
// BM_Repaint: one refresh of the plot as it follows the newest values, from the samples to the
// pixels, as the window does it: every line decimated for the plot's width and given to the
// chart, then the chart's queued updates, which paint the plot once (the scene asks its view for
// the paint at once). The paints are counted: one a refresh (counter paints_per_repaint). The
// goal is under 16 ms. BM_RepaintParts splits it (CPU time of the refresh: decimation and the
// chart's new lines; of the queued updates with the paint; and, apart, of one more paint alone,
// which is not part of a refresh), BM_DecimateOnly is the decimation of
// the 20 lines alone. BM_RepaintZoomed is BM_Repaint zoomed to an hour in the middle of the day.
// BM_AppendSample: one sample more (the session's trends, the window told of it). The goal is
// under 50 µs.
// BM_ExportCsv: every sample to a CSV file (for the record; no goal).
// BM_RepaintWithGaps/N: BM_Repaint over a day in which every node misses a reply every N
// minutes (one at a different second for each node), so each line breaks into runs, each run a
// series of its own (Qt Charts draws no break within one series).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QEvent>
#include <QGraphicsView>
#include <QTemporaryDir>
#include <ctime>
#include <map>
#include <memory>

#include "app/TrendChart.h"
#include "app/TrendsWindow.h"
#include "bench/BenchMain.h"
#include "link/Clock.h"
#include "session/AdapterSession.h"
#include "session/TrendCsv.h"
#include "sim/FakeLink.h"

namespace {

using namespace pellicor;

constexpr int kNodes = 20;
constexpr std::int64_t kSamplesPerNode = 86'400;  // a day at 1 Hz
constexpr std::int64_t kDayEnd = 1714600000000;   // 2024-05-01 21:46:40 UTC
constexpr std::int64_t kDayStart = kDayEnd - kSamplesPerNode * 1000;

double ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// Counts the paint events of a widget.
class PaintCounter final : public QObject {
  public:
    long paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A session whose trends hold the day, and its window.
struct Fixture {
    PaintCounter paintCounter;
    long unpaintedRefreshes = 0;  // refreshes whose queued updates did not paint the plot
    QTemporaryDir dir;
    VirtualClock clock;
    FakePortProvider ports{clock};
    std::unique_ptr<AdapterSession> session;
    std::unique_ptr<TrendsWindow> window;
    std::size_t sampleBytes = 0;

    // missEveryS: every node misses a reply this often (0: never).
    explicit Fixture(std::int64_t missEveryS = 0) {
        clock.setWallMs(kDayEnd);
        session = std::make_unique<AdapterSession>(ports, clock, FileLocations(dir.path()));
        TrendNodes& trends = session->trends();
        for (int n = 0; n < kNodes; ++n)
            trends.ensure({static_cast<std::uint8_t>(0x10 + n), 0x01});
        const std::size_t before = HeapInUse();
        for (std::int64_t k = 0; k < kSamplesPerNode; ++k) {
            for (int n = 0; n < kNodes; ++n) {
                // A slow wave with some noise, so every column has a minimum and a maximum.
                const auto raw = static_cast<std::uint16_t>(2000 + (k * (n + 1) / 97) % 1000 +
                                                            static_cast<int>((k * 7919 + n) % 13));
                if (missEveryS > 0 && (k + 37 * n) % missEveryS == 0) {
                    trends.addMiss({static_cast<std::uint8_t>(0x10 + n), 0x01},
                                   kDayStart + k * 1000 + n * 10);
                    continue;
                }
                trends.addSample({static_cast<std::uint8_t>(0x10 + n), 0x01},
                                 kDayStart + k * 1000 + n * 10, raw);
            }
        }
        sampleBytes = HeapInUse() - before;
        for (int n = 0; n < kNodes; ++n)
            trends.setTicked(n, true);
        window = std::make_unique<TrendsWindow>(*session, clock, nullptr);
        window->resize(1000, 560);
        window->show();
        QCoreApplication::processEvents();
        plot()->installEventFilter(&paintCounter);
    }

    QWidget* plot() { return window->chart().findChild<QGraphicsView*>()->viewport(); }

    // One refresh as the window makes it; the plot painted once.
    void repaint() {
        const long before = paintCounter.paints;
        window->refreshNow();
        QCoreApplication::sendPostedEvents();  // the chart's queued updates, and their paint
        if (paintCounter.paints == before)
            plot()
                ->repaint();  // not seen so far; kept so that a refresh is never measured unpainted
    }
};

Fixture& Day() {
    static Fixture* fixture = new Fixture;
    return *fixture;
}

void BM_MemoryPerSample(benchmark::State& state) {
    Fixture& day = Day();
    const auto samples = static_cast<double>(day.session->trends().sampleCount());
    for (auto _ : state)
        benchmark::DoNotOptimize(day.session->trends().sampleCount());
    std::size_t counted = 0;
    for (int n = 0; n < kNodes; ++n)
        counted += day.session->trends().node(n).samples.memoryBytes();
    state.counters["samples"] = samples;
    state.counters["heap_bytes_per_sample"] = static_cast<double>(day.sampleBytes) / samples;
    state.counters["held_bytes_per_sample"] = static_cast<double>(counted) / samples;
}
BENCHMARK(BM_MemoryPerSample)->Iterations(1);

void BM_Repaint(benchmark::State& state) {
    Fixture& day = Day();
    day.window->resetZoom();
    day.repaint();
    const long paintsBefore = day.paintCounter.paints;
    const long unpaintedBefore = day.unpaintedRefreshes;
    for (auto _ : state)
        day.repaint();
    state.counters["unpainted_by_the_queue"] =
        static_cast<double>(day.unpaintedRefreshes - unpaintedBefore);
    state.counters["paints_per_repaint"] =
        static_cast<double>(day.paintCounter.paints - paintsBefore) /
        static_cast<double>(state.iterations());
    int points = 0;
    for (int n = 0; n < kNodes; ++n)
        points += static_cast<int>(day.window->chart().linePoints(n).size());
    state.counters["points_drawn"] = points;
    state.counters["columns"] = day.window->chart().plotColumns();
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RepaintParts(benchmark::State& state) {
    Fixture& day = Day();
    day.window->resetZoom();
    day.repaint();
    double a = 0, b = 0, c = 0;
    int n = 0;
    for (auto _ : state) {
        const double t0 = ThreadCpuNs();
        day.window->refreshNow();
        const double t1 = ThreadCpuNs();
        QCoreApplication::sendPostedEvents();
        const double t2 = ThreadCpuNs();
        day.plot()->repaint();  // a second paint, not part of a refresh: what a paint alone costs
        const double t3 = ThreadCpuNs();
        a += t1 - t0;
        b += t2 - t1;
        c += t3 - t2;
        ++n;
    }
    state.counters["refresh_ms"] = a / n / 1e6;
    state.counters["queued_and_paint_ms"] = b / n / 1e6;
    state.counters["paint_alone_ms"] = c / n / 1e6;
}
BENCHMARK(BM_RepaintParts)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DecimateOnly(benchmark::State& state) {
    Fixture& day = Day();
    std::vector<Sample> out;
    for (auto _ : state) {
        for (int n = 0; n < kNodes; ++n)
            DecimateMinMax(day.session->trends().node(n).samples, kDayStart, kDayEnd, 470, out);
    }
}
BENCHMARK(BM_DecimateOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RepaintZoomed(benchmark::State& state) {
    Fixture& day = Day();
    day.window->showRange(kDayStart + 12 * 3'600'000, kDayStart + 13 * 3'600'000);
    day.repaint();
    for (auto _ : state)
        day.repaint();
    day.window->resetZoom();
}
BENCHMARK(BM_RepaintZoomed)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RepaintWithGaps(benchmark::State& state) {
    const std::int64_t everyS = state.range(0) * 60;
    // Kept to the end, as Day() is (a window outlives no QApplication).
    static std::map<std::int64_t, Fixture*> days;
    Fixture*& fixture = days[everyS];
    if (fixture == nullptr)
        fixture = new Fixture(everyS);
    Fixture& day = *fixture;
    day.window->resetZoom();
    day.repaint();
    for (auto _ : state)
        day.repaint();
    std::size_t runs = 0;
    for (int n = 0; n < kNodes; ++n)
        runs += day.window->chart().lineRuns(n).size();
    state.counters["runs_drawn"] = static_cast<double>(runs);
}
BENCHMARK(BM_RepaintWithGaps)->Arg(60)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_AppendSample(benchmark::State& state) {
    Fixture& day = Day();
    TrendNodes& trends = day.session->trends();
    std::int64_t t = kDayEnd;
    std::uint16_t raw = 0;
    for (auto _ : state) {
        trends.addSample({0x10, 0x01}, ++t, ++raw);
    }
}
BENCHMARK(BM_AppendSample)->Unit(benchmark::kMicrosecond);

void BM_ExportCsv(benchmark::State& state) {
    Fixture& day = Day();
    const QString path = day.dir.filePath("day.csv");
    for (auto _ : state) {
        QString error;
        if (!WriteTrendCsv(day.session->trends(), path, std::nullopt, &error))
            state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["samples"] = static_cast<double>(day.session->trends().sampleCount());
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return pellicor::bench::RunBenchmarks<QApplication>(argc, argv);
}
