// The adapter's configuration through the session: Testing Port, Scan and Set All, each on a
// port of its own.

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

#include "session/AdapterSession.h"

namespace pellicor {

namespace {

// Waits for a job's end: resumes with how it ended (at once when it has already ended). Its state
// is shared, so a copy of the awaiter made by the coroutine's promise sees the end as well.
class JobEndWait {
  public:
    explicit JobEndWait(Job& job) : state_(std::make_shared<State>()) {
        job.setFinishedHandler([state = state_](JobEnd end) {
            state->end = end;
            if (const std::coroutine_handle<> handle = std::exchange(state->handle, {}))
                handle.resume();
        });
    }
    bool await_ready() const noexcept { return state_->end.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state_->handle = handle; }
    JobEnd await_resume() const noexcept { return state_->end.value_or(JobEnd::Completed); }

  private:
    struct State {
        std::optional<JobEnd> end;
        std::coroutine_handle<> handle;
    };
    std::shared_ptr<State> state_;
};

}  // namespace

QCoro::Task<IdentityReading> AdapterSession::identifyAdapter(std::string portName,
                                                             LineSettings settings,
                                                             std::size_t keep) {
    if (!identity_)
        identity_ = std::make_unique<IdentityReader>(ports_, clock_);
    return identity_->read(std::move(portName), settings, keep);
}

void AdapterSession::stopIdentify() {
    if (identity_)
        identity_->stop();
}

QCoro::Task<ScanResult> AdapterSession::scanAdapter(
    std::vector<std::string> portNames, bool flowControl, ScanMode mode,
    std::function<void(const ScanProgress&)> progress) {
    // A running scan ends at once when cancelled: its body is over before it is replaced.
    cancelAdapterScan();
    adapterScan_ = std::make_unique<ScanJob>(ScanContext{
        .ports = ports_,
        .clock = clock_,
        .portNames = std::move(portNames),
        .flowControl = flowControl,
        .mode = mode,
        .progress = std::move(progress),
    });
    ScanJob& job = *adapterScan_;
    JobEndWait ended(job);
    job.start();
    const JobEnd end = co_await ended;
    co_return job.result(end);
}

void AdapterSession::cancelAdapterScan() {
    if (adapterScanRunning())
        adapterScan_->cancel();
}

AdapterSettingsResult AdapterSession::writeAdapterSettings(const std::string& portName,
                                                           const LineSettings& reach,
                                                           const AdapterSettings& settings) {
    return WriteAdapterSettings(ports_, clock_, portName, reach, settings);
}

}  // namespace pellicor
