#pragma once
// Long operations - discovery, the adapter scan, the file send - run as jobs: coroutines on the
// event loop of the window's thread. A job waits for time and for input through the waits of
// link/JobWaits.h instead of sleeping, so between its steps the window repaints, moves and
// answers. Its body reads top to bottom like the steps it performs and writes exactly the bytes,
// in exactly the writes and with exactly the pauses and time-outs of a blocking run; on the
// VirtualClock its timing is exact to the millisecond.
//
// Stopping: cancel() (the user's Cancel) and portLost() (the port went away) end the wait that is
// running at once; the body sees stopped() and ends without writing anything more. So a job stops
// between writes, never inside one.
//
// Ending: the body's last statement is finish(), which runs the finished handler. Neither the
// body after it nor the handler may destroy the job; its owner replaces a finished job when it
// starts the next one. A job class holds its JobRunner as its last member, so that destroying a
// running job stops its body (without the finished handler) while the rest of the job still
// exists.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <utility>

namespace pellicor {

// How a job ended.
enum class JobEnd {
    Completed,  // ran to its end (also when it gave up on an error it reported itself)
    Cancelled,  // the user stopped it
    PortLost,   // its port went away
};

// A job's progress, as the window shows it: a line and how far it has got. A total of 0 means
// that the amount of work is not known yet.
struct JobProgress {
    QString line;
    int done = 0;
    int total = 0;
};

// The stop switch that a job's waits share.
class JobStop {
  public:
    bool stopped() const { return end_ != JobEnd::Completed; }
    JobEnd reason() const { return end_; }
    // The first stop counts. The wait that is running ends at once.
    void stop(JobEnd why);

    // For the waits: how to end the running wait early; cleared when it ends.
    void setWaker(std::function<void()> waker) { waker_ = std::move(waker); }
    void clearWaker() { waker_ = nullptr; }

  private:
    JobEnd end_ = JobEnd::Completed;
    std::function<void()> waker_;
};

class JobRunner {
  public:
    using FinishedHandler = std::function<void(JobEnd)>;

    JobRunner() = default;
    // A body still running is stopped; its finished handler does not run.
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Runs the body (a coroutine of the job) until its first wait. Once only.
    void start(const std::function<QCoro::Task<>()>& body);
    bool running() const { return running_; }
    void setFinishedHandler(FinishedHandler handler) { finished_ = std::move(handler); }

    void cancel() { stop_.stop(JobEnd::Cancelled); }
    void portLost() { stop_.stop(JobEnd::PortLost); }

    JobStop& stopSwitch() { return stop_; }
    bool stopped() const { return stop_.stopped(); }
    // The body's last statement.
    void finish();

  private:
    JobStop stop_;
    bool running_ = false;
    bool started_ = false;
    FinishedHandler finished_;
    QCoro::Task<> task_;
};

// A job: its owner starts it, stops it and learns how it ended. A job class writes its body
// (Run, ending in runner().finish()) and gives its JobRunner through runner().
class Job {
  public:
    virtual ~Job() = default;

    // Runs the body until its first wait. Once only.
    void start() {
        runner().start([this] { return Run(); });
    }
    bool running() const { return runner().running(); }
    // Stops the job at its next wait (at once when it is waiting); it then ends Cancelled.
    void cancel() { runner().cancel(); }
    // The job's port went away: it ends PortLost at once.
    void portLost() { runner().portLost(); }
    // Runs once, when the job has ended.
    void setFinishedHandler(JobRunner::FinishedHandler handler) {
        runner().setFinishedHandler(std::move(handler));
    }

  protected:
    virtual QCoro::Task<> Run() = 0;
    virtual JobRunner& runner() = 0;
    const JobRunner& runner() const { return const_cast<Job*>(this)->runner(); }
};

}  // namespace pellicor
