// A flood of addresses: what a garbled or hostile adapter can send, ADC replies from ever new short
// addresses and announcements of ever new nodes.
//
// BM_FloodThroughSession: 65,536 ADC replies from different short addresses, then 65,536
//   announcements of different nodes (each its own short and IEEE address, routers and end devices
//   in turn), received by the session from a simulated line (4,096 bytes a millisecond) and
//   dispatched in its turns of the event loop. Reported: the mean cost a frame (receiving and
//   dispatching, wall clock), the longest turn, and resident memory before and after (growth).
//   Goals: under 20 µs a frame, no turn over 20 ms, under 64 MB growth.
//
// BM_FloodIntoWindow: the main window (offscreen), its port a pseudo-terminal, fed 20,000 ADC
//   replies from different short addresses and 3,000 announcements of different nodes, written
//   by another thread as fast as the terminal takes them. Reported: how long after the last byte
//   the window has dispatched every frame (goal: 5 s), the largest gap between the ticks of a 5 ms
//   timer on the window's event loop from the first byte until then (what a screen reader waiting
//   for an answer sees; goal: 0.5 s), and the growth of resident memory (goal: under 150 MB).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "app/MainWindow.h"
#include "bench/BenchMain.h"
#include "bench/BenchMemory.h"
#include "link/Clock.h"
#include "link/QSerialDevice.h"
#include "protocol/Commands.h"
#include "session/AdapterSession.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "ui/Prompts.h"
#ifdef PELLICOR_SIM_PATH
#include "support/SimProcess.h"
#endif

namespace {

using namespace pellicor;

double ResidentMb() {
    return bench::ResidentKb() / 1024;
}

ShortAddress Short(int n) {
    return {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}

// A node's IEEE address made from its number.
IeeeAddress Ieee(int n) {
    return {static_cast<std::uint8_t>(n),
            static_cast<std::uint8_t>(n >> 8),
            0x5A,
            0xA5,
            0x00,
            0x4b,
            0x12,
            0x00};
}

std::uint8_t TypeOf(int n) {
    return n % 2 == 0 ? kTypeRouter : kTypeEndDevice;
}

// An ADC reply of node n, and an announcement of node n, as the adapter sends them.
Bytes AdcFrame(int n) {
    const std::uint8_t payload[] = {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n),
                                    0x01, 0x02};
    return BuildFrame(0x10, CMD_ADC, payload);
}

Bytes AnnounceFrame(int n) {
    const ShortAddress address = Short(n);
    const IeeeAddress ieee = Ieee(n);
    std::vector<std::uint8_t> payload{address[0], address[1]};
    payload.insert(payload.end(), ieee.begin(), ieee.end());
    payload.push_back(TypeOf(n));
    return BuildFrame(0x10, CMD_NODE_ANNOUNCE, payload);
}

void BM_FloodThroughSession(benchmark::State& state) {
    constexpr int kEach = 65'536;
    for (auto _ : state) {
        QTemporaryDir dir;
        VirtualClock clock;
        FakePortProvider ports(clock);
        AdapterModel model;
        ports.addPort("COM3", &model);
        AdapterSession session(ports, clock, FileLocations(dir.path()));
        if (session.openPort("COM3", 1, 0, false)) {
            state.SkipWithError("the port did not open");
            return;
        }
        session.startReceiver();
        Bytes bytes;
        for (int n = 0; n < kEach; ++n) {
            const Bytes frame = AdcFrame(n);
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        for (int n = 0; n < kEach; ++n) {
            const Bytes frame = AnnounceFrame(n);
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        int dispatched = 0;
        double rssAfterReplies = 0;
        QObject::connect(&session, &AdapterSession::frameReceived, [&](const Frame&, qint64) {
            if (++dispatched == kEach)
                rssAfterReplies = ResidentMb();
        });
        QElapsedTimer turn;
        qint64 longestTurnNs = 0;
        int turns = 0;
        QObject::connect(&session, &AdapterSession::batchBegins, [&turn] { turn.start(); });
        QObject::connect(&session, &AdapterSession::batchEnds, [&] {
            longestTurnNs = std::max(longestTurnNs, turn.nsecsElapsed());
            ++turns;
        });
        QCoreApplication::processEvents();
        malloc_trim(0);  // what an earlier run freed does not count as this one's
        const double rssBefore = ResidentMb();

        // The line brings 4,096 bytes a millisecond of the virtual clock, far more than a serial
        // line can, and the event loop turns once a millisecond.
        constexpr std::size_t kBurst = 4096;
        const std::uint32_t start = clock.nowMs();
        for (std::size_t at = 0; at < bytes.size(); at += kBurst) {
            const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
            model.queueRaw(start + static_cast<std::uint32_t>(at / kBurst) + 1,
                           Bytes(from, from + static_cast<std::ptrdiff_t>(
                                                  std::min(kBurst, bytes.size() - at))));
        }
        QElapsedTimer all;
        all.start();
        while (dispatched < 2 * kEach && all.elapsed() < 600'000) {
            ports.advance(1);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        const double totalUs = static_cast<double>(all.nsecsElapsed()) / 1e3;
        const double rssAfter = ResidentMb();

        const double perFrameUs = totalUs / (2 * kEach);
        const double longestMs = static_cast<double>(longestTurnNs) / 1e6;
        const double growthMb = rssAfter - rssBefore;
        state.counters["us_per_frame"] = perFrameUs;
        state.counters["longest_turn_ms"] = longestMs;
        state.counters["rss_growth_mb"] = growthMb;
        state.counters["turns"] = turns;
        std::fprintf(stderr,
                     "session, %d ADC replies + %d announcements: %.2f us a frame, longest turn "
                     "%.2f ms (%d turns), resident %.1f MB before, %.1f MB after the replies, "
                     "%.1f MB after all (+%.1f MB); %d trend rows, %d + %d list rows\n",
                     kEach, kEach, perFrameUs, longestMs, turns, rssBefore, rssAfterReplies,
                     rssAfter, growthMb, session.trends().count(), session.routers().rows(),
                     session.endDevices().rows());
        if (dispatched != 2 * kEach) {
            state.SkipWithError("not every frame was dispatched");
        } else if (perFrameUs >= 20) {
            state.SkipWithError("20 us a frame or more");
        } else if (longestMs > 20) {
            state.SkipWithError("a turn took more than 20 ms");
        } else if (growthMb >= 64) {
            state.SkipWithError("resident memory grew by 64 MB or more");
        }
    }
}
BENCHMARK(BM_FloodThroughSession)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef PELLICOR_SIM_PATH
// A pseudo-terminal whose master end this side writes the flood to and reads (and drops) what the
// program writes.
class FloodPty {
  public:
    FloodPty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        path_ = QString::fromLocal8Bit(ptsname(master_));
        keeper_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~FloodPty() {
        if (keeper_ >= 0)
            close(keeper_);
        if (master_ >= 0)
            close(master_);
    }
    bool ok() const { return keeper_ >= 0; }
    const QString& path() const { return path_; }
    void drain() {
        char buffer[4096];
        while (read(master_, buffer, sizeof buffer) > 0) {
        }
    }
    // Writes every byte, waiting while the terminal is full.
    void writeAll(const Bytes& bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            drain();
            const ssize_t n =
                write(master_, bytes.data() + at, std::min<std::size_t>(4096, bytes.size() - at));
            if (n > 0)
                at += static_cast<std::size_t>(n);
            else
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

  private:
    int master_ = -1;
    int keeper_ = -1;
    QString path_;
};

void BM_FloodIntoWindow(benchmark::State& state) {
    constexpr int kReplies = 20'000;
    constexpr int kAnnouncements = 3'000;
    constexpr int kFrames = kReplies + kAnnouncements;
    FloodPty pty;
    if (!pty.ok()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    QTemporaryDir exeDir;
    QtPortProvider ports;
    RealClock clock;
    QtPrompts prompts;
    Environment env{&ports, &clock, &prompts, exeDir.path()};
    // The replies and the announcements mixed, one announcement after every 6 or 7 replies.
    Bytes bytes;
    for (int n = 0, announced = 0; n < kReplies; ++n) {
        const Bytes reply = AdcFrame(0x4000 + n);
        bytes.insert(bytes.end(), reply.begin(), reply.end());
        if ((n + 1) * kAnnouncements / kReplies > announced) {
            const Bytes announcement = AnnounceFrame(announced++);
            bytes.insert(bytes.end(), announcement.begin(), announcement.end());
        }
    }

    for (auto _ : state) {
        MainWindow dlg(env);
        dlg.show();
        dlg.PreselectPort(pty.path());
        dlg.OnOpenPort();
        std::atomic<bool> draining{true};
        std::thread drainer([&] {
            while (draining) {
                pty.drain();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        test::WaitUntil([&] { return !dlg.jobRunning(); }, 120'000);
        draining = false;
        drainer.join();
        QApplication::processEvents();
        if (!dlg.portOpen()) {
            state.SkipWithError("the port did not open");
            return;
        }
        int dispatched = 0;
        QObject::connect(&dlg.session(), &AdapterSession::frameReceived,
                         [&dispatched](const Frame&, qint64) { ++dispatched; });

        // The largest gap between two ticks of a 5 ms timer.
        QElapsedTimer since;
        qint64 lastTickNs = 0;
        qint64 longestGapNs = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = since.nsecsElapsed();
            longestGapNs = std::max(longestGapNs, now - lastTickNs);
            lastTickNs = now;
        });
        malloc_trim(0);
        const double rssBefore = ResidentMb();
        std::atomic<qint64> lastByteNs{-1};
        since.start();
        ticker.start();
        std::thread writer([&] {
            pty.writeAll(bytes);
            lastByteNs = since.nsecsElapsed();
        });
        const bool caughtUp = test::WaitUntil([&] { return dispatched >= kFrames; }, 120'000);
        const qint64 doneNs = since.nsecsElapsed();
        ticker.stop();
        longestGapNs = std::max(longestGapNs, doneNs - lastTickNs);
        writer.join();
        const double rssAfter = ResidentMb();
        const double catchUpS = static_cast<double>(doneNs - lastByteNs) / 1e9;
        const double feedS = static_cast<double>(lastByteNs) / 1e9;
        const double gapMs = static_cast<double>(longestGapNs) / 1e6;
        const double growthMb = rssAfter - rssBefore;
        state.counters["catch_up_s"] = catchUpS;
        state.counters["longest_gap_ms"] = gapMs;
        state.counters["rss_growth_mb"] = growthMb;
        std::fprintf(stderr,
                     "window, %d ADC replies + %d announcements over a pseudo-terminal: written "
                     "in %.2f s, every frame dispatched %.2f s after the last byte, longest gap "
                     "of the event loop %.0f ms, resident %.1f MB before, %.1f MB after (+%.1f "
                     "MB); %d frames dispatched\n",
                     kReplies, kAnnouncements, feedS, catchUpS, gapMs, rssBefore, rssAfter,
                     growthMb, dispatched);
        if (!caughtUp) {
            state.SkipWithError("the window did not dispatch every frame");
        } else if (catchUpS > 5) {
            state.SkipWithError("caught up more than 5 s after the last byte");
        } else if (gapMs > 500) {
            state.SkipWithError("the event loop did not answer for more than 0.5 s");
        } else if (growthMb >= 150) {
            state.SkipWithError("resident memory grew by 150 MB or more");
        }
        dlg.OnOpenPort();  // Close Port
    }
}
BENCHMARK(BM_FloodIntoWindow)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
    return pellicor::bench::RunBenchmarks<QApplication>(argc, argv);
}
