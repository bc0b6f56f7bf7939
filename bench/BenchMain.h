#pragma once
// What every benchmark program's main() does: makes the application object, of type App (a
// QApplication draws offscreen unless QT_QPA_PLATFORM names a platform), then runs the
// benchmarks with Google Benchmark's own options.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <type_traits>

namespace pellicor::bench {

template <typename App>
int RunBenchmarks(int argc, char** argv) {
    if constexpr (!std::is_same_v<App, QCoreApplication>) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace pellicor::bench
