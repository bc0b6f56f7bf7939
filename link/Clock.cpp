#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "link/Clock.h"

namespace pellicor {

// The pending timers. A timer that fires looks itself up here and runs only if it is still
// pending, so a timer cancelled (or a clock destroyed) from another thread never runs late.
struct RealClock::Timers {
    struct Pending {
        std::mutex mutex;
        std::unordered_map<TimerId, QTimer*> timers;
        TimerId lastId = 0;
    };
    std::shared_ptr<Pending> pending = std::make_shared<Pending>();
};

namespace {
// A timer is deleted on its own thread: at once when that is the caller's, else by its event
// loop.
void DisposeTimer(QTimer* timer) {
    if (timer->thread() == QThread::currentThread()) {
        delete timer;
    } else {
        timer->deleteLater();
    }
}
}  // namespace

RealClock::RealClock() : timers_(new Timers) {}

RealClock::~RealClock() {
    std::unordered_map<TimerId, QTimer*> left;
    {
        std::lock_guard lock(timers_->pending->mutex);
        left.swap(timers_->pending->timers);
    }
    for (auto& [id, timer] : left)
        DisposeTimer(timer);
    delete timers_;
}

std::uint32_t RealClock::nowMs() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // A tick count that wraps around every 2^32 ms, like the system's.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count()));
}

std::int64_t RealClock::wallMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void RealClock::sleepMs(std::uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Clock::TimerId RealClock::callAfter(std::uint32_t ms, std::function<void()> fn) {
    auto pending = timers_->pending;
    auto* timer = new QTimer;  // lives on the calling thread and fires from its event loop
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);

    TimerId id;
    {
        std::lock_guard lock(pending->mutex);
        id = ++pending->lastId;
        pending->timers.emplace(id, timer);
    }

    std::weak_ptr<Timers::Pending> weak = pending;
    QObject::connect(timer, &QTimer::timeout, timer, [weak, id, timer, fn = std::move(fn)]() {
        const auto owner = weak.lock();
        if (!owner)
            return;  // the clock is gone; its destructor disposes of the timer
        {
            std::lock_guard lock(owner->mutex);
            if (owner->timers.erase(id) == 0)
                return;  // cancelled meanwhile
        }
        timer->deleteLater();
        fn();
    });
    timer->start(static_cast<int>(std::min<std::uint32_t>(ms, INT32_MAX)));
    return id;
}

void RealClock::cancel(TimerId id) {
    QTimer* timer = nullptr;
    {
        std::lock_guard lock(timers_->pending->mutex);
        const auto it = timers_->pending->timers.find(id);
        if (it == timers_->pending->timers.end())
            return;
        timer = it->second;
        timers_->pending->timers.erase(it);
    }
    DisposeTimer(timer);
}

}  // namespace pellicor
