// The network map with the node table full (200 nodes), on a real main window (offscreen).
//
// BM_MapFirstPaint200: the "Network Map" window made over a hierarchy of 200 nodes, shown and
// painted once, synchronously (the drawing laid out, the outline filled and expanded, both views
// painted). Goal: under 50 ms.
// BM_MapAddOneNode: with the window showing 199 nodes, the 200th node's reply comes in: the
// hierarchy inserts it, the drawing is laid out again, the window repaints. Goal: under 5 ms.
// BM_MapDrawing200: the drawing alone, laid out and painted into an image at 100 % (what "Save Map
// As…" and Ctrl+C do).
//
// The network: nine routers in the adapter's list, every node's four children below it, level by
// level, until the table's 200 entries are used (five levels, 144 nodes on the widest).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

#include "app/MainWindow.h"
#include "app/MapDrawing.h"
#include "app/NetworkMapWindow.h"
#include "bench/BenchMain.h"
#include "link/Clock.h"
#include "network/HierarchyModel.h"
#include "sim/FakeLink.h"
#include "ui/Prompts.h"

namespace {

using namespace pellicor;

constexpr int kListed = 9;

ShortAddress ShortOf(int k) {
    const int value = 0x1000 + k;
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// The full table: entry k is node k; children are given out breadth first.
void FillTable(NodeTable& table, AddressList& list) {
    list.count = kListed;
    for (int k = 0; k < kListed; ++k)
        list.addresses[static_cast<std::size_t>(k)] = ShortOf(k);
    int next = kListed;
    for (int k = 0; k < kNodeTableCapacity; ++k) {
        NodeEntry& entry = table.entries[static_cast<std::size_t>(k)];
        entry.shortAddress = ShortOf(k);
        entry.ieee = {static_cast<std::uint8_t>(k),
                      static_cast<std::uint8_t>(k >> 8),
                      0,
                      0,
                      1,
                      0x4b,
                      0x12,
                      0};
        entry.detailsKnown = true;
        entry.childCount = 0;
        for (int c = 0; c < kStoredChildren && next < kNodeTableCapacity; ++c)
            entry.children[static_cast<std::size_t>(entry.childCount++)] = ShortOf(next++);
        entry.deviceType = entry.childCount > 0 ? kTypeRouter : kTypeEndDevice;
    }
    table.nodeCount = kNodeTableCapacity;
}

struct MapFixture {
    MapFixture() {
        dlg = std::make_unique<MainWindow>(Environment{&ports, &clock, &prompts, dir.path()});
        FillTable(table, list);
    }
    QTemporaryDir dir;
    VirtualClock clock;
    FakePortProvider ports{clock};
    QtPrompts prompts;
    std::unique_ptr<MainWindow> dlg;
    NodeTable table;
    AddressList list;
};

void BM_MapFirstPaint200(benchmark::State& state) {
    MapFixture fixture;
    HierarchyModel& hierarchy = fixture.dlg->session().hierarchy();
    hierarchy.update(fixture.table, fixture.list);
    if (hierarchy.nodeCount() != kNodeTableCapacity) {
        state.SkipWithError("the hierarchy does not hold 200 nodes");
        return;
    }
    for (auto _ : state) {
        auto* map = new NetworkMapWindow(*fixture.dlg);
        map->setParent(fixture.dlg.get(), Qt::Window);
        map->show();
        map->repaint();
        state.PauseTiming();
        delete map;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["nodes"] = hierarchy.nodeCount();
}
BENCHMARK(BM_MapFirstPaint200)->Unit(benchmark::kMillisecond);

void BM_MapAddOneNode(benchmark::State& state) {
    MapFixture fixture;
    HierarchyModel& hierarchy = fixture.dlg->session().hierarchy();
    fixture.table.nodeCount = kNodeTableCapacity - 1;
    hierarchy.update(fixture.table, fixture.list);
    NetworkMapWindow map(*fixture.dlg);
    map.setParent(fixture.dlg.get(), Qt::Window);
    map.show();
    map.repaint();
    for (auto _ : state) {
        fixture.table.nodeCount = kNodeTableCapacity;
        hierarchy.update(fixture.table, fixture.list);
        map.repaint();
        state.PauseTiming();
        if (hierarchy.nodeCount() != kNodeTableCapacity)
            state.SkipWithError("the node did not join");
        fixture.table.nodeCount = kNodeTableCapacity - 1;
        hierarchy.update(fixture.table, fixture.list);
        map.repaint();
        state.ResumeTiming();
    }
    map.setParent(nullptr);
}
// A fixed count: each round leaves a gone node's number behind (numbers are not reused).
BENCHMARK(BM_MapAddOneNode)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_MapDrawing200(benchmark::State& state) {
    MapFixture fixture;
    HierarchyModel& hierarchy = fixture.dlg->session().hierarchy();
    hierarchy.update(fixture.table, fixture.list);
    for (auto _ : state) {
        MapDrawing drawing(hierarchy, QApplication::font());
        QImage image(drawing.bounds().size().toSize(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        drawing.paint(painter, QRectF(), MapDrawing::kNoNode);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        state.counters["width_px"] = drawing.bounds().width();
    }
}
BENCHMARK(BM_MapDrawing200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return pellicor::bench::RunBenchmarks<QApplication>(argc, argv);
}
