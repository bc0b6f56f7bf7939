#pragma once
// The simulated adapter (pellicor-adapter-sim) as a child process for end-to-end tests: starts
// it, reads the device path of its pseudo-terminal, sends it control commands and reads their
// answers, and stops it. Every wait has a deadline; nothing sleeps.
//
//   SimProcess sim(PELLICOR_SIM_PATH);
//   ASSERT_TRUE(sim.start({"--delay", "5"}));
//   port.OpenPort(sim.devicePath().toStdString());
//   sim.command("announce 796f");
//   EXPECT_EQ(sim.requests(), QStringList{"0200130013"});

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace pellicor::test {

class SimProcess {
  public:
    explicit SimProcess(QString program);
    ~SimProcess();  // stops the simulator if it still runs
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts it with these options (see sim/README.md; --exit-on-eof is always added) and waits
    // for the device path. False when it does not start or print the path in time.
    bool start(const QStringList& arguments = {}, int timeoutMs = 10000);
    // The pseudo-terminal the simulator serves, as it printed it.
    const QString& devicePath() const { return devicePath_; }
    bool running() const { return process_.state() != QProcess::NotRunning; }

    // Sends one control line and returns the lines it printed in answer, without the closing
    // "ok"; on "error ..." or a time-out the result holds that text (or "timeout") last and
    // lastCommandOk() is false.
    QStringList command(const QString& line, int timeoutMs = 5000);
    bool lastCommandOk() const { return lastOk_; }

    // The requests the adapter has heard, as hex ("0200130013"), in order.
    QStringList requests();
    // The files sent to the adapter: "<short> <complete|open> <chunks> <hex data>" each.
    QStringList files();

    // Ends it as a user would: "quit" (or the end of its input), waiting for it to end; then
    // SIGKILL if it has not within the time.
    void stop(int timeoutMs = 5000);
    // Ends it at once with SIGKILL (an adapter that goes away).
    void kill(int timeoutMs = 5000);
    // SIGTERM and a bounded wait; true when it ended on its own with status 0.
    bool terminate(int timeoutMs = 5000);

    QProcess& process() { return process_; }
    // What it wrote to its standard error so far.
    QString errorOutput();

  private:
    bool readLine(QString* line, int timeoutMs);

    QString program_;
    QProcess process_;
    QString devicePath_;
    QByteArray stdoutBuffer_;
    QByteArray stderrText_;
    bool lastOk_ = false;
};

// Runs the Qt event loop until condition() holds or timeoutMs have passed; returns whether it
// holds. Waits in short slices of event processing, never in a blind sleep.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

}  // namespace pellicor::test
