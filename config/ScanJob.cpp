/*
 * Looks for the adapter on several ports at once, trying the baud rate and data mode pairs on each
 * until a reply decodes as an identity. Run opens the ports, starts one ScanPort coroutine per
 * open port and waits for them; the coroutines share ports_ for results and lines_ for devices and
 * stop switches, paired by index. Cancelling the runner stops the ports through StopPorts, and so
 * does a find, for later ports, in ScanMode::First. winner() reads the result from the outcomes.
 */
#include "config/ScanJob.h"

#include <algorithm>

#include "link/Request.h"
#include "protocol/Commands.h"
#include "protocol/Identity.h"
#include "protocol/Tables.h"

namespace pellicor {

namespace {

constexpr std::uint32_t kSettleMs = 75;  // pause after each identity request
constexpr std::uint32_t kReadMs = 1000;  // bound of each reply read
constexpr int kModes = static_cast<int>(kDataModeTable.size());
// ScanPort derives the pair from a running number, so the limit must be the product of both table
// sizes.
static_assert(kScanSettings == static_cast<int>(kBaudRateTable.size()) * kModes);

}  // namespace

JobProgress ScanProgressLine(const ScanProgress& progress) {
    return JobProgress{
        QStringLiteral("Scanning %1 %2: setting %3 of %4")
            .arg(progress.portsOpen)
            .arg(progress.portsOpen == 1 ? QStringLiteral("port") : QStringLiteral("ports"))
            .arg(progress.setting)
            .arg(progress.settings),
        std::max(progress.setting - 1, 0), progress.settings};
}

// Sized once for good: Run and ScanPort hold references to elements of lines_ across waits, and
// the lost handlers do too.
ScanJob::ScanJob(ScanContext ctx) : ctx_(std::move(ctx)), lines_(ctx_.portNames.size()) {
    ports_.reserve(ctx_.portNames.size());
    for (const std::string& name : ctx_.portNames) {
        PortScan port;
        port.name = name;
        ports_.push_back(std::move(port));
    }
}

// List order decides, not time. With port 0 at NoAnswer and port 1 at Found the answer is 1; with
// port 0 still Scanning there is none yet.
std::optional<std::size_t> ScanJob::winner() const {
    for (std::size_t i = 0; i < ports_.size(); ++i) {
        switch (ports_[i].outcome) {
            case PortScan::Outcome::Found:
                return i;
            case PortScan::Outcome::NotOpened:
            case PortScan::Outcome::NoAnswer:
            case PortScan::Outcome::Lost:
                break;  // holds no adapter: the next one decides
            case PortScan::Outcome::Scanning:
            case PortScan::Outcome::Stopped:
                return std::nullopt;  // might still have held the adapter
        }
    }
    return std::nullopt;
}

QCoro::Task<> ScanJob::Run() {
    if (runner_.stopped()) {
        // Stopped before it began: nothing is opened.
        for (PortScan& port : ports_)
            port.outcome = PortScan::Outcome::Stopped;
        runner_.finish();
        co_return;
    }

    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < ports_.size(); ++i) {
        Line& line = lines_[i];
        line.device = ctx_.ports.createDevice();
        if (!line.device->open(ports_[i].name)) {
            // Skipped without a word; the reason stays with the port.
            ports_[i].outcome = PortScan::Outcome::NotOpened;
            ports_[i].openError = line.device->lastError();
            line.device.reset();
            continue;
        }
        line.device->setLostHandler([&line] { line.stop.stop(JobEnd::PortLost); });
        open.push_back(i);
    }
    portsOpen_ = static_cast<int>(open.size());

    // Cancel stops every port at once.
    runner_.stopSwitch().setWaker([this] { StopPorts(0, runner_.stopSwitch().reason()); });
    std::vector<QCoro::Task<>> scans;
    scans.reserve(open.size());
    for (std::size_t index : open)
        scans.push_back(ScanPort(index));  // runs up to its first wait
    ReportProgress();
    for (QCoro::Task<>& scan : scans)
        co_await scan;
    runner_.stopSwitch().clearWaker();
    runner_.finish();
}

QCoro::Task<> ScanJob::ScanPort(std::size_t index) {
    Line& line = lines_[index];
    PortScan& port = ports_[index];
    const Bytes request = IdentifyRequest();

    while (port.attempts < kScanSettings && !line.stop.stopped()) {
        // Modes change fastest. If there were three modes, attempt 4 would be baud 1 (4 / 3) and
        // mode 1 (4 % 3).
        const int baud = port.attempts / kModes;
        const int mode = port.attempts % kModes;
        line.device->configure(LineSettingsFor(baud, mode, ctx_.flowControl));
        // Keeps bytes of the previous setting from standing behind a shorter reply and being
        // decoded with it.
        line.reply.fill(0);
        DiscardPendingInput(*line.device);
        // Counted before the request, but after baud and mode were taken from it; 0 therefore
        // means not started yet.
        ++port.attempts;
        ReportProgress();
        // A failed write shows as no answer: the reply is read all the same.
        const Answer answer =
            co_await Request(RequestLink{*line.device, ctx_.clock, line.stop}, request,
                             ReplyMatch::RawBytes(kScanReplyBytes, kSettleMs), kReadMs);
        std::copy(answer.raw.begin(), answer.raw.end(), line.reply.begin());
        if (line.stop.stopped())
            break;
        if (DecodeIdentity(line.reply)) {
            port.outcome = PortScan::Outcome::Found;
            port.baudIndex = baud;
            port.dataModeIndex = mode;
            break;
        }
    }

    port.reply.assign(line.reply.begin(), line.reply.end());
    if (port.outcome != PortScan::Outcome::Found) {
        if (!line.stop.stopped())
            port.outcome = PortScan::Outcome::NoAnswer;
        else if (line.stop.reason() == JobEnd::PortLost)
            port.outcome = PortScan::Outcome::Lost;
        else
            port.outcome = PortScan::Outcome::Stopped;
    }
    Close(line);
    // Ports with a lower index go on, because winner() prefers them: a find on port 2 stops port 3
    // onwards, while 0 and 1 finish.
    if (port.outcome == PortScan::Outcome::Found && ctx_.mode == ScanMode::First)
        StopPorts(index + 1, JobEnd::Cancelled);  // their answers could no longer be the result
    ReportProgress();
}

void ScanJob::StopPorts(std::size_t from, JobEnd why) {
    // A stopped port's scan ends inside stop(); the ports before it are not waited for here.
    for (std::size_t i = from; i < lines_.size(); ++i) {
        // Ports with a final outcome are left alone. One not started yet gets its switch thrown
        // too, and its ScanPort then ends without an attempt.
        if (ports_[i].outcome == PortScan::Outcome::Scanning)
            lines_[i].stop.stop(why);
    }
}

void ScanJob::Close(Line& line) {
    if (line.device) {
        line.device->setLostHandler({});
        line.device->setArrivalHandler({});
        line.device->close();
    }
}

void ScanJob::ReportProgress() {
    if (!ctx_.progress || runner_.stopped())
        return;  // a cancelled scan's ports report nothing while they stop
    // The port furthest behind sets the figure: attempts of 5, 3 and 7 report 3. Attempts only
    // grow and finished ports drop out, so it does not go back.
    int slowest = 0;
    for (std::size_t i = 0; i < ports_.size(); ++i) {
        if (ports_[i].outcome != PortScan::Outcome::Scanning || !lines_[i].device)
            continue;
        if (ports_[i].attempts == 0)
            return;  // the ports are still being started
        if (slowest == 0 || ports_[i].attempts < slowest)
            slowest = ports_[i].attempts;
    }
    // 0 here means no port is scanning any more.
    if (slowest == 0 || slowest == lastSetting_)
        return;
    lastSetting_ = slowest;
    ctx_.progress(ScanProgress{portsOpen_, slowest, kScanSettings});
}

}  // namespace pellicor
