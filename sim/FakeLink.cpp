/*
 * Plays a serial adapter in memory: bytes written go to an AdapterModel at the virtual time of the
 * call, and its replies become readable when the clock reaches their due time. A read moves the
 * clock itself, while the advance functions step it from event to event and pump the devices,
 * which is where handlers run. A lost line closes the device at the moment it is noticed, in a
 * write, a read or a pump, and a later pump reports it. Devices and their provider hold raw
 * pointers to each other, and each side's destructor unhooks the other.
 */
#include "sim/FakeLink.h"

#include <algorithm>
#include <cerrno>

namespace pellicor {

namespace {

// Compares across the wrap of the 32-bit clock, for times less than 2^31 ms apart. With a = 5 and
// now = 0xFFFFFFFE the difference is 7, so a is still to come, although it is the smaller number.
bool dueBy(std::uint32_t a, std::uint32_t now) {
    return static_cast<std::int32_t>(a - now) <= 0;
}

// Moves the clock forward by ms, or until done() holds. It stops wherever a timer of the clock or
// a device's output or line loss falls due, runs the timers due there and pumps the devices, so
// that everything - bytes written by a timer, and the answers to them - happens at its moment.
template <typename Devices, typename Pump>
bool AdvanceDevices(VirtualClock& clock, const Devices& devices, const Pump& pumpAll,
                    std::uint32_t ms, const std::function<bool()>& done = {}) {
    const std::uint32_t end = clock.nowMs() + ms;
    // Handles what is already due before done() is first asked and before any time passes.
    pumpAll();
    for (;;) {
        if (done && done())
            return true;
        const std::uint32_t now = clock.nowMs();
        // At the end a plain advance returns true; with a condition the result is false, since
        // done() was found false just above.
        if (static_cast<std::int32_t>(end - now) <= 0)
            return !done;
        std::uint32_t step = end - now;
        // An overdue timer gives a step of 0, so it is handled without time passing.
        if (auto timer = clock.nextTimerMs()) {
            step = std::min(step, dueBy(*timer, now) ? 0u : *timer - now);
        }
        for (FakeLink* device : devices()) {
            // Events already due do not shorten the step. Bytes that a handler declined stay due,
            // and a step of 0 for them would hold the loop at the same time forever.
            if (auto next = device->nextEventMs(); next && !dueBy(*next, now)) {
                step = std::min(step, *next - now);
            }
        }
        clock.advance(step);
        pumpAll();
    }
}

}  // namespace

// ---- FakeLink -------------------------------------------------------------------------------

FakeLink::FakeLink(VirtualClock& clock, AdapterModel* model) : clock_(clock), fixedModel_(model) {}

FakeLink::FakeLink(VirtualClock& clock, FakePortProvider& provider)
    : clock_(clock), provider_(&provider) {
    provider.devices_.push_back(this);
}

FakeLink::~FakeLink() {
    // Null for a device on its own, and for one whose provider was destroyed first.
    if (provider_ != nullptr) {
        provider_->forget(this);
    }
}

bool FakeLink::open(const std::string& name) {
    if (open_) {
        lastError_ = EBUSY;
        return false;
    }
    // Used up by one attempt, before the port is looked up; a call refused because this device is
    // already open leaves it in place.
    if (failNextOpen_) {
        lastError_ = *failNextOpen_;
        failNextOpen_.reset();
        return false;
    }
    AdapterModel* model = fixedModel_;
    // Each attempt that gets this far drops the old faults, so faults for a device on its own have
    // to be set after it opens.
    faults_ = {};
    if (provider_ != nullptr) {
        const FakePortProvider::Port* port = provider_->find(name);
        if (port == nullptr) {
            lastError_ = ENOENT;
            return false;
        }
        if (port->openError) {
            lastError_ = *port->openError;
            return false;
        }
        if (provider_->openDevice(name) != nullptr) {
            lastError_ = EBUSY;
            return false;
        }
        model = port->model;
        faults_ = port->faults;
    }
    if (model != nullptr && model->lineGone(clock_.nowMs())) {
        lastError_ = ENOENT;  // the adapter is unplugged: its port is not there
        return false;
    }
    // Reached only when every check has passed: a failed open leaves the previous model, name and
    // counters as they were.
    model_ = model;
    name_ = name;
    open_ = true;
    lastError_ = 0;
    lostPending_ = false;
    callsSinceOpen_ = 0;
    bytesSinceOpen_ = 0;
    ++openCount_;
    if (model_ != nullptr) {
        model_->setLine(line_);
    }
    return true;
}

// Parity and stop bits keep their old values when not given, and RTS is only ever switched on
// here. Settings made while closed are kept and reach the model at the next open.
void FakeLink::configure(const LineSettings& settings) {
    line_.baudRate = settings.baudRate;
    if (settings.parity) {
        line_.parity = *settings.parity;
    }
    if (settings.stopBits) {
        line_.stopBits = *settings.stopBits;
    }
    if (settings.rtsOn) {
        rtsOn_ = true;
    }
    if (open_ && model_ != nullptr) {
        model_->setLine(line_);
    }
}

void FakeLink::close() {
    // As with a real port, a loss noted but not yet reported is not reported once the owner has
    // closed the port.
    open_ = false;
    lostPending_ = false;
}

void FakeLink::setArrivalHandler(std::function<void()> handler) {
    arrival_ = std::move(handler);
}

void FakeLink::setLostHandler(std::function<void()> handler) {
    lost_ = std::move(handler);
}

bool FakeLink::lineGoneNow() const {
    return model_ != nullptr && model_->lineGone(clock_.nowMs());
}

void FakeLink::noticeLoss() {
    // As with a real port, the device closes at once; the owner hears of it from the event loop.
    if (open_) {
        open_ = false;
        lostPending_ = true;
    }
}

bool FakeLink::write(std::span<const std::uint8_t> bytes) {
    WriteRecord record{clock_.nowMs(), {bytes.begin(), bytes.end()}, false};
    if (open_ && lineGoneNow()) {
        noticeLoss();
    }
    if (!open_) {
        writes_.push_back(std::move(record));
        return false;
    }
    ++callsSinceOpen_;
    bool fail = faults_.failCall && *faults_.failCall == callsSinceOpen_;
    // With failFromByte = 10 and 8 bytes written, a write of 2 succeeds (bytes 8 and 9) and one of
    // 3 fails. A failed write adds nothing to the byte count but does count as a call.
    if (faults_.failFromByte && !bytes.empty() &&
        bytesSinceOpen_ + bytes.size() > *faults_.failFromByte) {
        fail = true;
    }
    if (!fail) {
        bytesSinceOpen_ += bytes.size();
        record.ok = true;
        if (model_ != nullptr && !bytes.empty()) {
            model_->receive(record.bytes, clock_.nowMs());
        }
    }
    writes_.push_back(std::move(record));
    return !fail;
}

std::optional<std::uint8_t> FakeLink::readByte(std::uint32_t waitMs) {
    if (!open_) {
        return std::nullopt;
    }
    const std::uint32_t now = clock_.nowMs();
    std::optional<std::uint32_t> wake;
    if (model_ != nullptr) {
        // Checked before any byte is taken, so bytes still unread when the line goes are not
        // delivered.
        if (model_->lineGone(now)) {
            noticeLoss();
            return std::nullopt;
        }
        if (auto byte = model_->takeByteDueBy(now)) {
            return byte;
        }
        wake = model_->nextDueMs();
        // Wakes at the earlier of the next byte and the loss; on a tie the loss wins.
        if (auto gone = model_->lineGoneAt(); gone && (!wake || dueBy(*gone, *wake))) {
            wake = gone;
        }
    }
    // Nothing is due at this point, so the difference is the time still to wait. With now = 100
    // and waitMs = 50, a byte due at 150 is returned, but for one due at 151 the clock stops at
    // 150 and nothing is returned.
    if (!wake || *wake - now > waitMs) {
        clock_.sleepMs(waitMs);
        return std::nullopt;
    }
    clock_.sleepMs(*wake - now);
    if (model_->lineGone(clock_.nowMs())) {
        noticeLoss();
        return std::nullopt;
    }
    return model_->takeByteDueBy(clock_.nowMs());
}

void FakeLink::failNextOpen(int errorCode) {
    failNextOpen_ = errorCode;
}

bool FakeLink::pump() {
    if (open_ && lineGoneNow()) {
        noticeLoss();
    }
    if (lostPending_) {
        // Cleared before the handler runs, so that a handler which pumps again does not get the
        // same loss twice.
        lostPending_ = false;
        if (lost_) {
            auto handler = lost_;  // the handler may replace itself
            handler();
        }
        return true;
    }
    bool ran = false;
    // The conditions are read afresh after each call, so a handler can stop the loop by closing
    // the port or removing itself. It must leave this device alive.
    while (open_ && arrival_ && pendingBytes() > 0) {
        const std::size_t before = pendingBytes();
        auto handler = arrival_;
        handler();
        ran = true;
        if (pendingBytes() >= before) {
            break;  // the handler took nothing: it runs again when more bytes come
        }
    }
    return ran;
}

void FakeLink::advance(std::uint32_t ms) {
    // Steps to and pumps this device alone; other devices on the same clock are not pumped
    // meanwhile.
    AdvanceDevices(
        clock_, [this] { return std::vector<FakeLink*>{this}; }, [this] { pump(); }, ms);
}

bool FakeLink::advanceUntil(const std::function<bool()>& done, std::uint32_t limitMs) {
    return AdvanceDevices(
        clock_, [this] { return std::vector<FakeLink*>{this}; }, [this] { pump(); }, limitMs, done);
}

std::vector<std::uint8_t> FakeLink::writtenBytes() const {
    std::vector<std::uint8_t> all;
    for (const auto& record : writes_) {
        if (record.ok) {
            all.insert(all.end(), record.bytes.begin(), record.bytes.end());
        }
    }
    return all;
}

std::size_t FakeLink::pendingBytes() const {
    if (!open_ || model_ == nullptr) {
        return 0;
    }
    return model_->pendingBytesDueBy(clock_.nowMs());
}

std::optional<std::uint32_t> FakeLink::nextEventMs() const {
    if (!open_ || model_ == nullptr) {
        return std::nullopt;
    }
    std::optional<std::uint32_t> next = model_->nextDueMs();
    if (auto gone = model_->lineGoneAt(); gone && (!next || dueBy(*gone, *next))) {
        next = gone;
    }
    return next;
}

// ---- FakePortProvider -----------------------------------------------------------------------

FakePortProvider::~FakePortProvider() {
    // Devices may outlive the provider. They then no longer call forget(), and open any name
    // without a model.
    for (FakeLink* device : devices_) {
        device->provider_ = nullptr;
    }
}

void FakePortProvider::addPort(const std::string& name, AdapterModel* model) {
    names_.push_back(name);
    // An existing entry is updated, not replaced, so faults set before the port was added survive.
    ports_.try_emplace(name).first->second.model = model;
}

void FakePortProvider::addUnopenablePort(const std::string& name, int errorCode) {
    names_.push_back(name);
    ports_.try_emplace(name).first->second.openError = errorCode;
}

void FakePortProvider::setWriteFaults(const std::string& name, const WriteFaults& faults) {
    ports_.try_emplace(name).first->second.faults = faults;
}

std::unique_ptr<PortDevice> FakePortProvider::createDevice() {
    return std::make_unique<FakeLink>(clock_, *this);
}

FakeLink* FakePortProvider::openDevice(const std::string& name) const {
    for (FakeLink* device : devices_) {
        if (device->isOpen() && device->portName() == name) {
            return device;
        }
    }
    return nullptr;
}

const FakePortProvider::Port* FakePortProvider::find(const std::string& name) const {
    auto it = ports_.find(name);
    // setWriteFaults() can create an entry for a name that was never added; only a listed name
    // counts as a port.
    if (it == ports_.end() || std::find(names_.begin(), names_.end(), name) == names_.end()) {
        return nullptr;
    }
    return &it->second;
}

void FakePortProvider::forget(FakeLink* device) {
    devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end());
}

bool FakePortProvider::pump() {
    bool ran = false;
    // By index: a handler may create or destroy devices.
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        // pump() stands first so that it runs for each device, even after an earlier one returned
        // true.
        ran = devices_[i]->pump() || ran;
    }
    return ran;
}

void FakePortProvider::advance(std::uint32_t ms) {
    AdvanceDevices(
        clock_, [this] { return devices_; }, [this] { pump(); }, ms);
}

bool FakePortProvider::advanceUntil(const std::function<bool()>& done, std::uint32_t limitMs) {
    return AdvanceDevices(
        clock_, [this] { return devices_; }, [this] { pump(); }, limitMs, done);
}

}  // namespace pellicor
