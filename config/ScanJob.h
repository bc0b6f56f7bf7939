#pragma once
// "Scan" as a job (see link/Job.h): every listed port, in list order, at every baud rate (4800 up
// to 115200) and, within each, every data mode ("8,N,1" up to "8,O,2") - 36 attempts a port -
// until the adapter answers. An attempt configures the port, drops what is waiting on it, writes
// the identity request, pauses 75 ms and reads the reply until 20 bytes are in or 1000 ms have
// passed; then the identity is shown, whatever came. A port that cannot be opened is skipped
// without a word. The scan ends at the first attempt whose reply is recognised, with the port
// closed.
//
// Cancelled, it stops after the write in progress; with its port lost it ends at once. Either
// way no port of the scan stays open.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/Clock.h"
#include "link/Job.h"
#include "link/PortDevice.h"

namespace pellicor {

struct ScanContext {
    PortProvider& ports;
    Clock& clock;
    // The COM port list's entries, in list order.
    std::vector<std::string> portNames;
    // The reply buffer: cleared before each attempt, the reply read into it from offset 0.
    std::span<std::uint8_t> reply;
    // Configures an open port at the two table indices (RTS follows "FlowControl").
    std::function<void(PortDevice&, int baudIndex, int dataModeIndex)> configure;
    // Shows the reply buffer's identity; true when it recognised an answer.
    std::function<bool()> showIdentity;
    // "Scanning ttyUSB1 at 38400, 8,E,1 (21 of 36)".
    std::function<void(const JobProgress&)> progress;
};

// Where the adapter answered.
struct ScanFind {
    int entry = -1;  // index in the port list
    int baudIndex = -1;
    int dataModeIndex = -1;
};

class ScanJob final : public Job {
  public:
    explicit ScanJob(ScanContext ctx) : ctx_(std::move(ctx)) {}

    // Set when the scan found the adapter.
    const std::optional<ScanFind>& found() const { return found_; }
    // The port the scan had open when it ended early (its name as listed).
    const std::string& portName() const { return portName_; }

  private:
    QCoro::Task<> Run() override;
    JobRunner& runner() override { return runner_; }
    void Close();

    ScanContext ctx_;
    std::unique_ptr<PortDevice> port_;
    std::string portName_;
    std::optional<ScanFind> found_;
    JobRunner runner_;  // last: destroyed first, while the rest of the job still exists
};

}  // namespace pellicor
