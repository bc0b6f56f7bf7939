#pragma once
// "Scan" as a job (see link/Job.h): it looks for the host adapter on every listed port at once,
// one coroutine per port. Each port that opens sees what a lone port would: at every baud rate
// (4800 up to 115200) and, within each, every data mode ("8,N,1" up to "8,O,2") - 36 attempts -
// the port is configured, what waits on it is dropped, the identity request is written, and after
// a 75 ms pause the reply is read into the port's own buffer until 20 bytes are in or 1000 ms have
// passed. A reply that the identity decoding recognises (protocol/Identity.h) is an answer: the
// port's scan ends there, with the port closed. A port that cannot be opened is skipped.
//
// The result is the first port in list order that answered, with the first setting at which it
// did. ScanMode::First (the window's) stops a port as soon as a port before it has answered, since
// its own answer could no longer be the result; the ports before the one that answered go on until
// they answer or end, so the scan takes about as long as the slowest of them. ScanMode::All runs
// every port until it answers or has made its 36 attempts, and reports every adapter found.
//
// Cancelled, every port stops at once (a write in progress completes) and the job ends Cancelled.
// A port that goes away ends on its own (PortScan::Outcome::Lost) while the others go on. However
// the scan ends, no port of it stays open; the devices are released with the job.
//
// The job takes everything it needs when it starts and reports values; it reads no window.

#include <QCoroTask>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/Clock.h"
#include "link/Job.h"
#include "link/PortDevice.h"

namespace pellicor {

// Attempts a port makes: six baud rates times six data modes.
inline constexpr int kScanSettings = 36;
// Bytes of an identity reply as the scan reads it.
inline constexpr std::size_t kScanReplyBytes = 20;

enum class ScanMode {
    First,  // the result only: ports after one that answered stop at once
    All,    // every port until it answers or ends
};

// How far the scan has got, for a progress line.
struct ScanProgress {
    int portsOpen = 0;  // how many of the listed ports opened
    int setting = 0;    // 1..36: the attempt of the slowest port still scanning
    int settings = kScanSettings;
};

// "Scanning 5 ports: setting 21 of 36", with the bar at the attempts the slowest port has made.
JobProgress ScanProgressLine(const ScanProgress& progress);

// One listed port's part of the scan.
struct PortScan {
    enum class Outcome {
        Scanning,   // still running
        NotOpened,  // could not be opened (openError says why); nothing was written
        NoAnswer,   // made its 36 attempts without an answer
        Found,      // answered at baudIndex and dataModeIndex
        Lost,       // went away during the scan
        Stopped,    // stopped before its end: the scan was cancelled, or a port before it answered
    };

    std::string name;
    Outcome outcome = Outcome::Scanning;
    int openError = 0;  // NotOpened: the system's error code (errno on Linux and macOS), else -1
    int attempts = 0;   // identity requests written
    int baudIndex = -1;
    int dataModeIndex = -1;
    // The last reply read (20 bytes, zero where nothing came): at Found, the identity reply.
    std::vector<std::uint8_t> reply;
};

// What a scan came to, once it has ended: how it ended, every listed port's part of it (in list
// order), the port whose answer is the result (see ScanJob::winner()) and how many ports opened.
struct ScanResult {
    JobEnd end = JobEnd::Completed;
    std::vector<PortScan> ports;
    std::optional<std::size_t> winner;
    int portsOpen = 0;
};

struct ScanContext {
    PortProvider& ports;
    Clock& clock;
    // The port list's entries, in list order.
    std::vector<std::string> portNames;
    // RTS held on at every attempt ("FlowControl" as it was when the scan started); otherwise the
    // RTS line is left as the port has it.
    bool flowControl = false;
    ScanMode mode = ScanMode::First;
    // Called when the scan starts and whenever the slowest port moves on.
    std::function<void(const ScanProgress&)> progress;
};

class ScanJob final : public Job {
  public:
    explicit ScanJob(ScanContext ctx);

    // One entry per listed port, in list order; filled in as the scan goes.
    const std::vector<PortScan>& ports() const { return ports_; }
    // The port whose answer is the scan's result: the first in list order that answered, once
    // every port before it has ended without one (not opened, no answer, gone). Nothing while
    // that is not certain, or when no port answered.
    std::optional<std::size_t> winner() const;
    // How many of the listed ports opened.
    int portsOpen() const { return portsOpen_; }
    // All of it, for a scan that ended so.
    ScanResult result(JobEnd end) const { return {end, ports_, winner(), portsOpen_}; }

  private:
    // A port's line while the scan runs: its device, its own stop switch and reply buffer.
    struct Line {
        std::unique_ptr<PortDevice> device;
        JobStop stop;
        std::array<std::uint8_t, kScanReplyBytes> reply{};
    };

    QCoro::Task<> Run() override;
    JobRunner& runner() override { return runner_; }
    QCoro::Task<> ScanPort(std::size_t index);
    // Stops every port from index on that still runs.
    void StopPorts(std::size_t from, JobEnd why);
    void Close(Line& line);
    void ReportProgress();

    ScanContext ctx_;
    std::vector<PortScan> ports_;
    std::vector<Line> lines_;  // sized once: the waits hold on to the entries
    int portsOpen_ = 0;
    int lastSetting_ = 0;  // the setting last reported
    JobRunner runner_;     // last: destroyed first, while the rest of the job still exists
};

}  // namespace pellicor
