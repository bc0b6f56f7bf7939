// The watch's history and its MQTT client, in the release build.
//
// BM_HistorySamples: samples into the SQLite history as the watch adds them (batched: one
//   transaction per 1,000), to the file on disk and closed. Goal: at least 100,000 samples a
//   second (the line's own limit is 1,280 ADC replies a second at 115200 baud).
// BM_MqttPublish: QoS 1 messages (an ADC payload each) to a mosquitto on the loopback, from the
//   first publish to the broker's last acknowledgement. Goal: at least 20,000 a second.
//
// Reported: items_per_second; the label says whether the goal was met.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "bench/BenchMain.h"
#include "link/Clock.h"
#include "support/SimProcess.h"
#include "watch/Broker.h"
#include "watch/HistoryStore.h"
#include "watch/MqttClient.h"
#include "watch/WatchTopics.h"

namespace {

using pellicor::HistoryStore;
using pellicor::MqttClient;
using pellicor::MqttOptions;
using pellicor::RealClock;

void BM_HistorySamples(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        RealClock clock;
        QElapsedTimer timer;
        timer.start();
        {
            HistoryStore store(clock);
            QString error;
            if (!store.open(dir.filePath("history.sqlite"), &error)) {
                state.SkipWithError(error.toStdString().c_str());
                return;
            }
            for (int i = 0; i < count; ++i) {
                store.addSample({1714557600000 + i, QStringLiteral("796f"),
                                 QStringLiteral("00124b0001020304"),
                                 static_cast<std::uint16_t>(i & 0x3ff)});
            }
        }  // the last batch and the close
        const double s = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        seconds += s;
        state.SetIterationTime(s);
    }
    const double rate =
        static_cast<double>(count) * static_cast<double>(state.iterations()) / seconds;
    state.SetItemsProcessed(count * static_cast<std::int64_t>(state.iterations()));
    state.SetLabel(rate >= 100000 ? "goal met (>= 100,000/s)" : "GOAL MISSED (< 100,000/s)");
}
BENCHMARK(BM_HistorySamples)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MqttPublish(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    pellicor::test::Broker broker;
    if (!broker.start()) {
        state.SkipWithError("mosquitto is not installed (scripts/setup installs it)");
        return;
    }
    RealClock clock;
    MqttOptions options;
    options.host = QStringLiteral("127.0.0.1");
    options.port = broker.port();
    options.clientId = QStringLiteral("pellicor-bench");
    options.queueLimit = static_cast<std::size_t>(count) + 1;
    MqttClient client(clock, options);
    client.start();
    if (!pellicor::test::WaitUntil([&] { return client.connected(); }, 10000)) {
        state.SkipWithError("no connection to the broker");
        return;
    }
    const QByteArray payload = pellicor::AdcPayload(
        1714557600005, 511, pellicor::TrendScale{0.01, 0, QStringLiteral("V")});
    const QString topic = QStringLiteral("pellicor/bench/00124b0001020304/adc");
    double seconds = 0;
    for (auto _ : state) {
        const std::uint64_t before = client.acknowledged();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i)
            client.publish(topic, payload, false);
        pellicor::test::WaitUntil([&] { return client.acknowledged() >= before + count; }, 120000);
        const double s = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        seconds += s;
        state.SetIterationTime(s);
    }
    client.stop(2000);
    const double rate =
        static_cast<double>(count) * static_cast<double>(state.iterations()) / seconds;
    state.SetItemsProcessed(count * static_cast<std::int64_t>(state.iterations()));
    state.SetLabel(rate >= 20000 ? "goal met (>= 20,000/s)" : "GOAL MISSED (< 20,000/s)");
}
BENCHMARK(BM_MqttPublish)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return pellicor::bench::RunBenchmarks<QCoreApplication>(argc, argv);
}
