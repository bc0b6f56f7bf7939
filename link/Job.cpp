#include "link/Job.h"

namespace pellicor {

void JobStop::stop(JobEnd why) {
    if (stopped() || why == JobEnd::Completed)
        return;
    end_ = why;
    // Moved out first: the waker resumes the job, which may set the next wait's waker.
    if (auto wake = std::exchange(waker_, nullptr))
        wake();
}

JobRunner::~JobRunner() {
    if (running_) {
        finished_ = nullptr;
        cancel();
    }
}

void JobRunner::start(const std::function<QCoro::Task<>()>& body) {
    if (started_)
        return;
    started_ = true;
    running_ = true;
    task_ = body();
}

void JobRunner::finish() {
    running_ = false;
    if (auto handler = finished_)
        handler(stop_.reason());
}

}  // namespace pellicor
