#pragma once
// The simulated host adapter and the ZigBee network behind it. Plain C++ (no Qt), driven by time
// stamps the caller supplies: FakeLink runs it on a VirtualClock, pellicor-adapter-sim in real
// time.
//
// Request bytes go in with receive(bytes, nowMs). The model parses request frames (direction
// 0x00, check byte verified), records them, and schedules its reply frames replyDelayMs later.
// Output, replies and queued unsolicited frames alike, waits in one queue ordered by due time; a
// link takes the bytes that are due with takeBytesDueBy(nowMs) and learns from nextDueMs() when
// the next one falls due.
//
// The adapter hears the line only when the line settings the link reports (setLine) match its own
// serial settings; otherwise every byte is garbage to it and it stays silent.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "link/PortDevice.h"
#include "protocol/Commands.h"

namespace pellicor {

// How a node's ADC value changes over time. The shapes run between low and high over the period,
// counted from the model's time 0: a sine starts at low and peaks at high half a period later; a
// triangle rises from low to high and falls back; a sawtooth rises from low to high and drops; a
// square wave is low for the first half of each period and high for the second. Steps gives the
// values of the node's replies in turn, one value a reply, from the first again after the last.
struct SimWave {
    enum class Shape { Sine, Triangle, Sawtooth, Square, Steps };
    Shape shape = Shape::Sine;
    std::uint16_t low = 0;
    std::uint16_t high = 0;
    std::uint32_t periodMs = 1000;
    std::vector<std::uint16_t> steps;

    // The value at atMs for the shapes; the step-th value for Steps.
    std::uint16_t valueAt(std::uint32_t atMs, std::size_t step) const;
};

// One node of the simulated network.
struct SimNode {
    SimNode() = default;
    SimNode(ShortAddress address, IeeeAddress ieeeAddress, std::uint8_t type)
        : shortAddress(address), ieee(ieeeAddress), deviceType(type) {}

    ShortAddress shortAddress{};
    IeeeAddress ieee{};  // least significant byte first, as on the line
    std::uint8_t deviceType = kTypeRouter;
    std::vector<ShortAddress> children;         // in reply order; any number, loops allowed
    std::array<std::uint8_t, 2> adc{};          // the ADC reply's two value bytes
    std::optional<SimWave> wave;                // when set, the ADC value follows it instead
    std::size_t adcReplies = 0;                 // ADC values given so far (the wave's step)
    bool answers = true;                        // false: a silent node, it answers nothing
    bool answersNodeInfo = true;                // false: answers 0x15 (and the rest) but not 0x11
    std::optional<std::uint32_t> replyDelayMs;  // overrides the model's delay for this node
};

// What the adapter reports about itself in its identity reply.
struct AdapterIdentity {
    IeeeAddress ieee{};
    std::uint16_t panId = 0x1234;
    std::uint32_t channelMask = 0x00000800;  // channel 11
    std::uint8_t deviceType = kTypeCoordinator;
};

// The serial settings at which the adapter answers, as indices into the baud-rate table (0..5,
// 4800 .. 115200) and the data-mode table (0..5, "8,N,1" .. "8,O,2").
struct AdapterSerial {
    int baudIndex = 1;
    int dataModeIndex = 0;
    bool operator==(const AdapterSerial&) const = default;
};

// The settings a line actually runs at (data bits are always 8).
struct LineState {
    std::int32_t baudRate = 9600;
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    bool operator==(const LineState&) const = default;
};

// The line state that matches a pair of table indices.
LineState LineStateFor(const AdapterSerial& serial);

struct SimNetwork {
    AdapterIdentity identity;
    AdapterSerial serial;
    // The adapter's own list of top-level nodes, in the order its address-list reply gives them.
    std::vector<ShortAddress> topLevel;
    std::vector<SimNode> nodes;
    // The count byte of the address-list reply; nothing means the number of top-level nodes.
    std::optional<std::uint8_t> addressListCount;
    std::uint32_t replyDelayMs = 5;
};

// Faults applied to the model's reply frames (not to frames queued explicitly).
struct ReplyFaults {
    std::vector<std::uint8_t> garbageBefore;     // sent before each reply frame
    bool wrongCheckByte = false;                 // the check byte is inverted
    std::optional<std::size_t> truncateTo;       // only the first n bytes of the frame go out
    std::optional<std::uint8_t> lengthOverride;  // the length byte claims this (payload as is)
    // How many of the coming replies the faults touch; nothing: all of them.
    std::optional<int> count;
};

// A request frame as the adapter received it.
struct RecordedRequest {
    std::uint32_t atMs = 0;           // time its last byte arrived
    std::vector<std::uint8_t> bytes;  // the whole frame, 02 00 command N payload check
    bool checkOk = true;              // false: the check byte was wrong and it was ignored

    std::uint8_t command() const { return bytes.size() > 2 ? bytes[2] : 0; }
    std::vector<std::uint8_t> payload() const;
};

// One run of bytes handed to the model, whether it could hear it or not.
struct ReceivedChunk {
    std::uint32_t atMs = 0;
    std::vector<std::uint8_t> bytes;
    bool heard = true;  // false: the line settings did not match (garbage) or the line was gone
};

// A file sent after a 0x56 request: the unframed bytes that followed it, in the runs they came.
struct ReceivedFile {
    ShortAddress node{};
    std::uint32_t requestMs = 0;
    std::vector<ReceivedChunk> chunks;
    bool complete = false;  // a pause of more than kFileEndPauseMs has ended it

    std::vector<std::uint8_t> data() const;
};

class AdapterModel {
  public:
    // A pause longer than this after the last file byte ends the file.
    static constexpr std::uint32_t kFileEndPauseMs = 1000;

    AdapterModel() = default;
    explicit AdapterModel(SimNetwork network) : network_(std::move(network)) {}

    // ---- Network and settings -------------------------------------------------------------
    SimNetwork& network() { return network_; }
    const SimNetwork& network() const { return network_; }
    SimNode* findNode(const ShortAddress& address);
    const SimNode* findNode(const ShortAddress& address) const;
    // Adds a node (replacing one with the same short address); topLevel also lists it at the end
    // of the adapter's address list.
    SimNode& addNode(const SimNode& node, bool topLevel = false);

    void setReplyDelay(std::uint32_t ms) { network_.replyDelayMs = ms; }
    ReplyFaults& faults() { return faults_; }

    // The settings the line runs at, as the link reports them.
    void setLine(const LineState& line) { line_ = line; }
    const LineState& line() const { return line_; }
    // The adapter's own serial settings (changed by a set-serial request to 00 00 after its
    // reply has gone out).
    const AdapterSerial& serial() const { return network_.serial; }
    void setSerial(const AdapterSerial& serial) { network_.serial = serial; }
    bool hears() const { return LineStateFor(network_.serial) == line_; }

    // ---- The line ------------------------------------------------------------------------
    // Bytes from the program, arriving at nowMs.
    void receive(const std::vector<std::uint8_t>& bytes, std::uint32_t nowMs);
    // Applies what time alone changes: a pending settings change falls due, a file ends after its
    // pause. receive() and takeBytesDueBy() do this themselves.
    void tick(std::uint32_t nowMs);

    // Output that is due by nowMs, in order; taking it removes it.
    std::size_t pendingBytesDueBy(std::uint32_t nowMs) const;
    std::vector<std::uint8_t> takeBytesDueBy(std::uint32_t nowMs);
    std::optional<std::uint8_t> takeByteDueBy(std::uint32_t nowMs);
    // The time the first waiting output byte falls due, if any.
    std::optional<std::uint32_t> nextDueMs() const;
    bool hasPendingOutput() const { return !output_.empty(); }

    // The line goes away at atMs (an unplugged adapter): from then on nothing is heard or sent.
    void dropLine(std::uint32_t atMs);
    // The adapter is plugged in again, freshly started: nothing it was about to send before the
    // line went away comes out now, and a half-heard request is forgotten.
    void restoreLine();
    bool lineGone(std::uint32_t nowMs) const;
    std::optional<std::uint32_t> lineGoneAt() const { return lineGoneAt_; }

    // The node's ADC value at nowMs (its fixed value, or its wave's; a step wave moves on to
    // its next value).
    std::array<std::uint8_t, 2> takeAdcValue(SimNode& node, std::uint32_t nowMs);

    // ---- Unsolicited frames ----------------------------------------------------------------
    // A frame from the adapter (direction 0x10, correct check byte), due at atMs.
    void queueFrame(std::uint32_t atMs, std::uint8_t command,
                    const std::vector<std::uint8_t>& payload);
    // Any bytes at all, due at atMs (broken frames, noise).
    void queueRaw(std::uint32_t atMs, const std::vector<std::uint8_t>& bytes);
    // 0xF9 for a node of the network (nothing happens for an unknown address) or given values.
    void queueAnnounce(std::uint32_t atMs, const ShortAddress& address);
    void queueAnnounce(std::uint32_t atMs, const ShortAddress& address, const IeeeAddress& ieee,
                       std::uint8_t deviceType);
    // 0x43: short address, count, data.
    void queueNodeData(std::uint32_t atMs, const ShortAddress& address,
                       const std::vector<std::uint8_t>& data);
    // 0x4D: short address and value.
    void queueAdc(std::uint32_t atMs, const ShortAddress& address,
                  std::array<std::uint8_t, 2> value);
    // 0x4A reply: two characters.
    void queueSetSerialReply(std::uint32_t atMs, char first = 'O', char second = 'K');
    // 0x46: two leading bytes, the block kind, the data.
    void queueFileBlock(std::uint32_t atMs, std::uint8_t kind,
                        const std::vector<std::uint8_t>& data,
                        std::array<std::uint8_t, 2> lead = {0, 0});

    // ---- What was received -----------------------------------------------------------------
    const std::vector<RecordedRequest>& requests() const { return requests_; }
    // Requests with the given command, in order.
    std::vector<RecordedRequest> requestsWith(std::uint8_t command) const;
    const std::vector<ReceivedChunk>& received() const { return received_; }
    const std::vector<ReceivedFile>& files() const { return files_; }
    // Every file byte sent to a node, all its files in order.
    std::vector<std::uint8_t> fileBytesFor(const ShortAddress& node) const;
    bool receivingFile() const { return fileOpen_; }
    // The last state of the "add short address" option (0x5E), if one was sent.
    std::optional<std::uint8_t> addShortAddressOption() const { return option_; }
    // Forgets everything recorded (requests, chunks, files); the network stays.
    void clearRecords();

  private:
    enum class ParseState { WaitStart, Direction, Command, Length, Payload, Check };
    struct OutputRun {
        std::uint32_t dueMs;
        std::deque<std::uint8_t> bytes;
    };

    void feed(std::uint8_t byte, std::uint32_t nowMs);
    void resetParser();
    void handleRequest(const RecordedRequest& request, std::uint32_t nowMs);
    std::uint32_t delayFor(const SimNode* node) const;
    void reply(std::uint32_t atMs, std::uint8_t command, const std::vector<std::uint8_t>& payload);
    void enqueue(std::uint32_t atMs, const std::vector<std::uint8_t>& bytes);
    void endFileIfIdle(std::uint32_t nowMs);

    SimNetwork network_;
    ReplyFaults faults_;
    LineState line_;
    std::optional<std::uint32_t> lineGoneAt_;

    ParseState parse_ = ParseState::WaitStart;
    std::vector<std::uint8_t> frame_;
    std::uint8_t length_ = 0;

    bool fileOpen_ = false;
    std::uint32_t lastFileByteMs_ = 0;

    struct PendingSerial {
        std::uint32_t atMs;
        AdapterSerial serial;
    };
    std::vector<PendingSerial> pendingSerial_;

    std::deque<OutputRun> output_;  // ordered by due time, equal times in queueing order
    std::vector<RecordedRequest> requests_;
    std::vector<ReceivedChunk> received_;
    std::vector<ReceivedFile> files_;
    std::optional<std::uint8_t> option_;
};

}  // namespace pellicor
