#pragma once
// A serial device connected to the simulated adapter in memory, running in virtual time, and a
// port provider made of such devices. Plain C++.
//
// Time belongs to the test: a blocking read moves the VirtualClock forward (as a sleep does, no
// timers run); the arrival handler runs only when the test calls pump() or advance(), which play
// the event loop.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/Clock.h"
#include "link/PortDevice.h"
#include "sim/AdapterModel.h"

namespace pellicor {

class FakePortProvider;

// Writes that are made to fail. Calls and bytes are counted from the moment the device opens.
struct WriteFaults {
    static WriteFaults Call(std::uint64_t n) { return {n, std::nullopt}; }
    static WriteFaults FromByte(std::uint64_t offset) { return {std::nullopt, offset}; }

    // The n-th write call after opening fails (1: the first).
    std::optional<std::uint64_t> failCall;
    // Every write that would carry the byte at this offset (0: the first byte written after
    // opening) or a later one fails; a write of no bytes still succeeds.
    std::optional<std::uint64_t> failFromByte;
};

// One write call as the device saw it.
struct WriteRecord {
    std::uint32_t atMs = 0;
    std::vector<std::uint8_t> bytes;
    bool ok = true;
};

class FakeLink final : public PortDevice {
  public:
    // A device on its own: every name opens onto model (nothing: a port that opens and never
    // answers).
    FakeLink(VirtualClock& clock, AdapterModel* model);
    // A device of a provider: open(name) looks the name up there.
    FakeLink(VirtualClock& clock, FakePortProvider& provider);
    ~FakeLink() override;
    FakeLink(const FakeLink&) = delete;
    FakeLink& operator=(const FakeLink&) = delete;

    // ---- PortDevice ------------------------------------------------------------------------
    bool open(const std::string& name) override;
    int lastError() const override { return lastError_; }
    void configure(const LineSettings& settings) override;
    void close() override;
    void setArrivalHandler(std::function<void()> handler) override;
    void setLostHandler(std::function<void()> handler) override;

    bool isOpen() const override { return open_; }
    // Hands the bytes to the model at the clock's time; fails when closed, when the line is gone
    // or when a WriteFaults rule says so (then nothing reaches the model).
    bool write(std::span<const std::uint8_t> bytes) override;
    // A byte due by now; else, when the next byte falls due within waitMs, the clock moves to it
    // and that byte is returned; else the clock moves by waitMs and nothing is returned.
    std::optional<std::uint8_t> readByte(std::uint32_t waitMs) override;

    // ---- Test controls ---------------------------------------------------------------------
    // The next open() fails with this code (the port is in use elsewhere: EBUSY).
    void failNextOpen(int errorCode);
    // Faults for the writes of the current opening (they are also taken from the provider's
    // per-port faults at each open).
    void setWriteFaults(const WriteFaults& faults) { faults_ = faults; }

    // Plays the event loop once: runs the lost handler if the line has gone away (the device is
    // closed first), and the arrival handler while bytes are due and it takes some. Returns true
    // when a handler ran.
    bool pump();
    // Moves the clock forward by ms in steps, running the clock's timers and pump() at every
    // point where something falls due.
    void advance(std::uint32_t ms);
    // The same until done() holds (checked at every step), for at most limitMs. Returns whether
    // it holds.
    bool advanceUntil(const std::function<bool()>& done, std::uint32_t limitMs);

    // ---- Observation -----------------------------------------------------------------------
    AdapterModel* model() const { return model_; }
    const std::string& portName() const { return name_; }
    // The settings the line runs at now (carried over from the last configure()).
    const LineState& line() const { return line_; }
    bool rtsOn() const { return rtsOn_; }
    int openCount() const { return openCount_; }
    const std::vector<WriteRecord>& writes() const { return writes_; }
    // Every byte written successfully, in order.
    std::vector<std::uint8_t> writtenBytes() const;
    // Bytes due by now that nobody has read yet.
    std::size_t pendingBytes() const;
    // The time the next event falls due for this device: output or the line going away.
    std::optional<std::uint32_t> nextEventMs() const;

  private:
    friend class FakePortProvider;
    bool lineGoneNow() const;
    void noticeLoss();

    VirtualClock& clock_;
    FakePortProvider* provider_ = nullptr;
    AdapterModel* fixedModel_ = nullptr;
    AdapterModel* model_ = nullptr;
    std::string name_;
    bool open_ = false;
    int lastError_ = 0;
    std::optional<int> failNextOpen_;
    LineState line_;
    bool rtsOn_ = false;
    int openCount_ = 0;
    WriteFaults faults_;
    std::uint64_t callsSinceOpen_ = 0;
    std::uint64_t bytesSinceOpen_ = 0;
    std::vector<WriteRecord> writes_;
    bool lostPending_ = false;
    std::function<void()> arrival_;
    std::function<void()> lost_;
};

// A system whose serial ports are fakes: each name maps to a model, to nothing (opens, never
// answers) or to "cannot be opened". A port is open by one device at a time.
class FakePortProvider final : public PortProvider {
  public:
    explicit FakePortProvider(VirtualClock& clock) : clock_(clock) {}
    ~FakePortProvider() override;

    // Adds a port to the list (the list keeps the order of the calls; a name may come twice).
    void addPort(const std::string& name, AdapterModel* model);
    void addUnopenablePort(const std::string& name, int errorCode);
    // Faults for every device that opens this port from now on.
    void setWriteFaults(const std::string& name, const WriteFaults& faults);

    std::vector<std::string> listPorts() override { return names_; }
    std::unique_ptr<PortDevice> createDevice() override;

    // The devices made and still alive, oldest first.
    const std::vector<FakeLink*>& devices() const { return devices_; }
    FakeLink* lastDevice() const { return devices_.empty() ? nullptr : devices_.back(); }
    // The device that has this port open, if any.
    FakeLink* openDevice(const std::string& name) const;

    // pump() on every live device; true when any handler ran.
    bool pump();
    // Moves the clock forward by ms, running timers and every device's handlers where things
    // fall due.
    void advance(std::uint32_t ms);
    // The same until done() holds (checked at every step), for at most limitMs. Returns whether
    // it holds.
    bool advanceUntil(const std::function<bool()>& done, std::uint32_t limitMs);

    VirtualClock& clock() { return clock_; }

  private:
    friend class FakeLink;
    struct Port {
        AdapterModel* model = nullptr;
        std::optional<int> openError;
        WriteFaults faults;
    };
    const Port* find(const std::string& name) const;
    void forget(FakeLink* device);

    VirtualClock& clock_;
    std::vector<std::string> names_;
    std::map<std::string, Port> ports_;
    std::vector<FakeLink*> devices_;
};

}  // namespace pellicor
