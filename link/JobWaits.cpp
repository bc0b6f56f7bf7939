#include "link/JobWaits.h"

namespace pellicor {

// Every wait ends the same way: the timer, the waker and (where there is one) the arrival handler
// are taken away first, then the job resumes. Resuming is the last thing done: the wait itself
// lives in the job's frame and is gone once the job has moved on.

void Pause::await_suspend(std::coroutine_handle<> handle) {
    handle_ = handle;
    timer_ = clock_.callAfter(ms_, [this] {
        timer_ = 0;
        end();
    });
    stop_.setWaker([this] { end(); });
}

void Pause::end() {
    if (timer_ != 0)
        clock_.cancel(timer_);
    stop_.clearWaker();
    handle_.resume();
}

bool NextFrame::await_ready() {
    if (recorder_ != nullptr)
        recorder_->receiverRestarted();  // what an earlier wait had of a frame is lost
    if (stop_.stopped() || !link_.isOpen())
        return true;
    return drain();
}

bool NextFrame::drain() {
    while (const auto byte = link_.readByte(0)) {
        const FrameReceiver::Event event = receiver_.feed(*byte);
        if (recorder_ != nullptr)
            recorder_->received(*byte, receiver_.took());
        switch (event) {
            case FrameReceiver::Event::Completed:
                lastFrame_.assign(receiver_.frame());
                break;
            case FrameReceiver::Event::Delivered:
                frame_ = receiver_.frame();
                return true;
            case FrameReceiver::Event::None:
                break;
        }
    }
    return false;
}

bool ReadBytes::await_ready() {
    return stop_.stopped() || drain();
}

bool ReadBytes::drain() {
    while (filled_ < count_) {
        const auto byte = link_.readByte(0);
        if (!byte)
            return false;
        buffer_[filled_++] = *byte;
    }
    return true;
}

bool CollectBytes::await_ready() {
    if (stop_.stopped())
        return true;
    drain();
    return false;
}

bool CollectBytes::drain() {
    while (const auto byte = link_.readByte(0)) {
        ++received_;
        if (kept_.size() < keep_)
            kept_.push_back(*byte);
    }
    return false;
}

}  // namespace pellicor
