// The frame console's recording.
//
// BM_RecorderAndModel: ADC replies read from an in-memory line through the event-driven receiver
// and the recorder into the console's model (its rows taken in every 4,096 records, as the
// model's commit timer does), alone: records per second of the thread's CPU time (the machine is
// shared; the wall-clock rate is reported beside it). Goal: 1,000,000 or more.
//
// BM_MemoryAfterMillionRecords: 1,000,000 records through the recorder into the capture's spool
// and the console's model, as the session sends them. Reported: heap in use and resident set
// after 100,000 and after 1,000,000 records (growth over the start). The model keeps the most
// recent 100,000 records and the spool is on disk, so the growth after 100,000 stays flat; every
// record is checked to be in the saved capture.
//
// BM_FloodWithConsole: pellicor-adapter-sim floods 200,000 ADC replies onto its pseudo-terminal;
// the program receives them through the serial port into the log and the console's model, once
// with the console's window closed and once with it open (shown, following the new rows).
// Frames per second from the flood command until the last record shows in the model and the log;
// every frame checked in the capture. Goal: open at least 0.9 of closed. Each is run three times
// and the median taken, since the machine is shared.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>

#include "app/MainWindow.h"
#include "bench/BenchMain.h"
#include "bench/BenchMemory.h"
#include "capture/CaptureSpool.h"
#include "capture/FrameConsoleModel.h"
#include "capture/Pcapng.h"
#include "link/Clock.h"
#include "link/FrameRecorder.h"
#include "link/QSerialDevice.h"
#include "link/ReceiveThreadProc.h"
#include "protocol/Commands.h"
#include "ui/MessageLog.h"
#include "ui/Prompts.h"
#ifdef PELLICOR_SIM_PATH
#include "support/SimProcess.h"
#endif

namespace {

using namespace pellicor;

constexpr int kRecords = 1'000'000;
constexpr int kFloodFrames = 200'000;

// A line holding bytes that have arrived.
class MemoryLink final : public ByteLink {
  public:
    bool isOpen() const override { return true; }
    bool write(std::span<const std::uint8_t>) override { return true; }
    std::optional<std::uint8_t> readByte(std::uint32_t) override {
        if (at_ == bytes_.size())
            return std::nullopt;
        return bytes_[at_++];
    }
    void arrive(const Bytes& bytes) {
        bytes_ = bytes;
        at_ = 0;
    }

  private:
    Bytes bytes_;
    std::size_t at_ = 0;
};

// A burst of n ADC replies with the values from first on.
Bytes AdcBurst(int first, int n) {
    Bytes bytes;
    for (int i = first; i < first + n; ++i) {
        const std::uint8_t payload[] = {0x79, 0x6F, static_cast<std::uint8_t>(i >> 8),
                                        static_cast<std::uint8_t>(i)};
        const Bytes frame = BuildFrame(0x10, CMD_ADC, payload);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

double ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

struct Memory {
    double rssKb = 0;
    double heapKb = 0;
};

Memory MemoryNow() {
    Memory m;
    m.rssKb = bench::ResidentKb();
    m.heapKb = bench::HeapKb();
    return m;
}

void BM_RecorderAndModel(benchmark::State& state) {
    constexpr int kBurst = 4096;
    for (auto _ : state) {
        VirtualClock clock;
        FrameRecorder recorder(clock);
        FrameConsoleModel model(clock);
        recorder.setSink([&](const FrameRecord& r) { model.append(r); });
        FrameReceiver receiver(FrameReceiver::Form::Thread);
        MemoryLink link;
        std::vector<Bytes> bursts;
        for (int sent = 0; sent < kRecords; sent += kBurst)
            bursts.push_back(AdcBurst(sent, std::min(kBurst, kRecords - sent)));
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = ThreadCpuNs();
        for (const Bytes& burst : bursts) {
            link.arrive(burst);
            ReceiveThreadProc(link, receiver, {}, &recorder);
            model.commit();
        }
        recorder.receiverRestarted();
        model.commit();
        const double rate = kRecords / ((ThreadCpuNs() - cpuStart) / 1e9);
        const double wallRate = kRecords / (static_cast<double>(timer.nsecsElapsed()) / 1e9);
        state.counters["records_per_cpu_s"] = rate;
        state.counters["records_per_wall_s"] = wallRate;
        std::fprintf(stderr,
                     "recorder and model: %.0f records a second of CPU time (%.0f of wall time)\n",
                     rate, wallRate);
        if (model.rowCount() != 100'000 || model.appended() != kRecords) {
            state.SkipWithError("the model does not hold the most recent 100,000 records");
        } else if (rate < 1'000'000) {
            state.SkipWithError("fewer than 1,000,000 records a second");
        }
    }
}
BENCHMARK(BM_RecorderAndModel)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MemoryAfterMillionRecords(benchmark::State& state) {
    constexpr int kBurst = 1000;
    for (auto _ : state) {
        VirtualClock clock;
        FrameRecorder recorder(clock);
        FrameConsoleModel model(clock);
        CaptureSpool spool;
        recorder.setSink([&](const FrameRecord& r) {
            spool.append(r);
            model.append(r);
        });
        FrameReceiver receiver(FrameReceiver::Form::Thread);
        MemoryLink link;
        malloc_trim(0);
        const Memory base = MemoryNow();
        Memory at100k;
        for (int sent = 0; sent < kRecords; sent += kBurst) {
            link.arrive(AdcBurst(sent, kBurst));
            ReceiveThreadProc(link, receiver, {}, &recorder);
            clock.advance(1);  // the model's commit timer
            if (sent + kBurst == 100'000)
                at100k = MemoryNow();
        }
        recorder.receiverRestarted();
        model.commit();
        const Memory at1m = MemoryNow();
        const double heap100k = at100k.heapKb - base.heapKb;
        const double heap1m = at1m.heapKb - base.heapKb;
        const double rss100k = at100k.rssKb - base.rssKb;
        const double rss1m = at1m.rssKb - base.rssKb;
        state.counters["heap_kb_100k"] = heap100k;
        state.counters["heap_kb_1m"] = heap1m;
        state.counters["rss_kb_100k"] = rss100k;
        state.counters["rss_kb_1m"] = rss1m;
        std::fprintf(stderr,
                     "growth after 100,000 / 1,000,000 records: heap %.0f / %.0f KB, RSS %.0f / "
                     "%.0f KB\n",
                     heap100k, heap1m, rss100k, rss1m);

        QBuffer out;
        out.open(QIODevice::ReadWrite);
        const QString error = spool.writeTo(out, spool.snapshot());
        out.seek(0);
        std::int64_t n = 0;
        bool inOrder = true;
        ReadCapture(out, [&](FrameRecord&& r) {
            inOrder = inOrder && r.bytes.size() == 9 && r.bytes[6] == ((n >> 8) & 0xFF) &&
                      r.bytes[7] == (n & 0xFF);
            ++n;
        });
        if (!error.isEmpty() || n != kRecords || !inOrder) {
            state.SkipWithError("the capture does not hold every record in order");
        } else if (heap1m > 1.10 * heap100k + 1024) {
            state.SkipWithError("the heap grew after 100,000 records");
        }
    }
}
BENCHMARK(BM_MemoryAfterMillionRecords)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef PELLICOR_SIM_PATH
// Frames per second of one flood into the open window, console shown or not.
double Flood(test::SimProcess& sim, MainWindow& dlg, bool consoleOpen, bool* complete) {
    AdapterSession& session = dlg.session();
    session.clearCapture();
    session.clearLog();
    if (consoleOpen)
        dlg.ShowView(idc::kFrames);
    else if (QWidget* console = dlg.view(idc::kFrames))
        console->hide();
    QApplication::processEvents();
    auto* view = dlg.item<QPlainTextEdit>(idc::kLog);
    const QString lastLine = QStringLiteral("796f P0_0 ADC value:%1")
                                 .arg((kFloodFrames - 1) & 0xffff, 4, 16, QLatin1Char('0'));
    FrameConsoleModel& frames = session.frames();

    QElapsedTimer timer;
    timer.start();
    sim.command(QStringLiteral("flood 796f %1").arg(kFloodFrames));
    const bool arrived = test::WaitUntil(
        [&] {
            return frames.appended() == static_cast<std::uint64_t>(kFloodFrames) &&
                   frames.waiting() == 0 && view->document()->lastBlock().text() == lastLine;
        },
        120'000);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;

    // Every frame is in the capture, in order, with a right check byte.
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    session.capture().writeTo(out, session.captureSnapshot());
    out.seek(0);
    int n = 0;
    bool inOrder = true;
    ReadCapture(out, [&](FrameRecord&& r) {
        inOrder = inOrder && r.kind == RecordKind::Frame && !r.badCheck && r.bytes.size() == 9 &&
                  r.bytes[6] == ((n >> 8) & 0xFF) && r.bytes[7] == (n & 0xFF);
        ++n;
    });
    *complete = arrived && inOrder && n == kFloodFrames;
    return arrived ? kFloodFrames / seconds : 0;
}

void BM_FloodWithConsole(benchmark::State& state) {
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
        dlg.PreselectPort(sim.devicePath());
        dlg.OnOpenPort();
        test::WaitUntil([&] { return !dlg.jobRunning(); }, 60'000);
        QApplication::processEvents();
        if (!dlg.portOpen()) {
            state.SkipWithError("the port did not open");
            return;
        }
        std::vector<double> closed;
        std::vector<double> open;
        bool allComplete = true;
        for (int run = 0; run < 3; ++run) {
            bool complete = false;
            closed.push_back(Flood(sim, dlg, false, &complete));
            allComplete = allComplete && complete;
            open.push_back(Flood(sim, dlg, true, &complete));
            allComplete = allComplete && complete;
        }
        std::sort(closed.begin(), closed.end());
        std::sort(open.begin(), open.end());
        const double ratio = closed[1] > 0 ? open[1] / closed[1] : 0;
        state.counters["closed_frames_per_s"] = closed[1];
        state.counters["open_frames_per_s"] = open[1];
        state.counters["open_over_closed"] = ratio;
        std::fprintf(stderr,
                     "flood of 200,000 frames (median of 3): console closed %.0f, open %.0f "
                     "frames a second, open/closed %.2f\n",
                     closed[1], open[1], ratio);
        if (!allComplete) {
            state.SkipWithError("frames were missing from the capture or the views");
        } else if (ratio < 0.9) {
            state.SkipWithError("with the console open the flood is below 0.9 of closed");
        }
        dlg.OnOpenPort();  // Close Port
    }
    sim.stop();
}
BENCHMARK(BM_FloodWithConsole)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
    return pellicor::bench::RunBenchmarks<QApplication>(argc, argv);
}
