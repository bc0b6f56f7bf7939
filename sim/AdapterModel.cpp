/*
 * Simulates a serial host adapter and its ZigBee nodes on a timeline of millisecond stamps that
 * the caller passes in. Incoming bytes run through receive() into a byte-by-byte parser; a
 * complete request with a good check byte reaches handleRequest(), which changes the network
 * state, opens a file or schedules a reply. While a file is open, heard bytes bypass the parser
 * and are stored as file content. Replies and unsolicited frames meet in enqueue(), whose one
 * queue, sorted by due time, feeds the taking methods. Nothing runs by itself: delayed settings
 * changes and file ends take effect when tick() is called, directly or through receive() and
 * takeBytesDueBy().
 */
#include "sim/AdapterModel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "link/Frame.h"
#include "protocol/Tables.h"

namespace pellicor {

namespace {

// True when time a has come by now (32-bit wrap-around safe).
bool dueBy(std::uint32_t a, std::uint32_t now) {
    // The unsigned difference is read as signed, so the order survives the counter's wrap: a =
    // 0xFFFFFFFE and now = 3 differ by -5, which counts as due. This holds while the two times lie
    // less than 2^31 ms (about 24 days) apart. Equal times are due.
    return static_cast<std::int32_t>(a - now) <= 0;
}

std::vector<std::uint8_t> addressBytes(const ShortAddress& a) {
    return {a[0], a[1]};
}

}  // namespace

LineState LineStateFor(const AdapterSerial& serial) {
    LineState line;
    line.baudRate = BaudRateForIndex(serial.baudIndex);
    const auto& mode =
        kDataModeTable[static_cast<std::size_t>(std::clamp(serial.dataModeIndex, 0, 5))];
    line.parity = mode.parity;
    line.stopBits = mode.stopBits;
    return line;
}

std::vector<std::uint8_t> RecordedRequest::payload() const {
    // Five bytes are the smallest whole frame: start, direction, command, length and check. Below
    // that the iterator range that follows would run backwards. A 7-byte frame gives its bytes 4
    // and 5 as payload.
    if (bytes.size() < 5) {
        return {};
    }
    return {bytes.begin() + 4, bytes.end() - 1};
}

std::vector<std::uint8_t> ReceivedFile::data() const {
    std::vector<std::uint8_t> all;
    for (const auto& chunk : chunks) {
        all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
    return all;
}

// ---- Network --------------------------------------------------------------------------------

std::uint16_t SimWave::valueAt(std::uint32_t atMs, std::size_t step) const {
    // Steps goes by the reply counter and ignores the time. With values 10, 20, 30, step 4 gives
    // 20. An empty list gives 0 and so avoids a modulo by zero.
    if (shape == Shape::Steps)
        return steps.empty() ? 0 : steps[step % steps.size()];
    // A period of 0 is taken as 1, which avoids dividing by zero; the phase is then 0 at every
    // time.
    const std::uint32_t period = std::max<std::uint32_t>(periodMs, 1);
    const double phase = static_cast<double>(atMs % period) / period;  // 0 .. 1
    double level = 0.0;                                                // 0 low .. 1 high
    switch (shape) {
        case Shape::Sine:
            level = (1.0 - std::cos(2.0 * std::numbers::pi * phase)) / 2.0;
            break;
        case Shape::Triangle:
            level = phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase;
            break;
        case Shape::Sawtooth:
            level = phase;
            break;
        case Shape::Square:
            level = phase < 0.5 ? 0.0 : 1.0;
            break;
        case Shape::Steps:
            break;
    }
    // The shapes share this scaling. With low 100, high 300 and period 1000, time 250 gives 200
    // for sine and triangle, 150 for sawtooth and 100 for square. The subtraction is done in int,
    // so a high below low simply turns the wave upside down.
    return static_cast<std::uint16_t>(std::lround(low + (high - low) * level));
}

std::array<std::uint8_t, 2> AdapterModel::takeAdcValue(SimNode& node, std::uint32_t nowMs) {
    if (!node.wave)
        return node.adc;
    // The counter moves on with each value taken from a wave, whatever its shape, so switching a
    // node to Steps later continues from the current count. A fixed value leaves it alone. The
    // high byte goes first: 500 (0x01F4) becomes 01 F4.
    const std::uint16_t value = node.wave->valueAt(nowMs, node.adcReplies++);
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)};
}

// Returns the first match, or null for an unknown address. The pointer leads into the node vector,
// so adding a new node may invalidate it.
SimNode* AdapterModel::findNode(const ShortAddress& address) {
    for (auto& node : network_.nodes) {
        if (node.shortAddress == address) {
            return &node;
        }
    }
    return nullptr;
}

const SimNode* AdapterModel::findNode(const ShortAddress& address) const {
    // Casting const away is harmless here because the other overload only searches and changes
    // nothing.
    return const_cast<AdapterModel*>(this)->findNode(address);
}

// The returned reference stays good only until another new node makes the vector grow. Replacing a
// node overwrites its whole state, including its count of ADC replies, but keeps its place in the
// vector.
SimNode& AdapterModel::addNode(const SimNode& node, bool topLevel) {
    if (topLevel) {
        network_.topLevel.push_back(node.shortAddress);
    }
    if (SimNode* existing = findNode(node.shortAddress)) {
        *existing = node;
        return *existing;
    }
    network_.nodes.push_back(node);
    return network_.nodes.back();
}

// ---- Receiving ------------------------------------------------------------------------------

void AdapterModel::receive(const std::vector<std::uint8_t>& bytes, std::uint32_t nowMs) {
    // Time is brought up to date first, so that a settings change or file end already due applies
    // before these bytes are judged. An empty run therefore still acts as a tick.
    tick(nowMs);
    if (bytes.empty()) {
        return;
    }
    // Decided once for the whole run: the settings in force at its start hold for all of its
    // bytes.
    const bool heard = !lineGone(nowMs) && hears();
    // Recorded before the test below, so unheard runs show up too. File bytes are thus kept twice,
    // here and in their file.
    received_.push_back({nowMs, bytes, heard});
    if (!heard) {
        // Bytes at the wrong settings are noise: whatever was half parsed is lost with them.
        resetParser();
        return;
    }
    // Opened at the first file byte, so each call adds at most one chunk to a file. The pointer
    // stays valid through the loop: once a file is open no byte reaches feed(), and so nothing can
    // add another file.
    ReceivedChunk* fileChunk = nullptr;
    for (std::uint8_t byte : bytes) {
        // Checked for every byte because feed() may open a file in the middle of a run: bytes
        // after the request in the same run already belong to the file.
        if (fileOpen_) {
            if (fileChunk == nullptr) {
                files_.back().chunks.push_back({nowMs, {}, true});
                fileChunk = &files_.back().chunks.back();
            }
            fileChunk->bytes.push_back(byte);
            lastFileByteMs_ = nowMs;
            continue;
        }
        feed(byte, nowMs);
    }
}

void AdapterModel::tick(std::uint32_t nowMs) {
    endFileIfIdle(nowMs);
    // Changes are applied in the order they were queued, so when several are due at once the last
    // one stays in force.
    for (auto it = pendingSerial_.begin(); it != pendingSerial_.end();) {
        if (dueBy(it->atMs, nowMs)) {
            network_.serial = it->serial;
            it = pendingSerial_.erase(it);
        } else {
            ++it;
        }
    }
}

void AdapterModel::endFileIfIdle(std::uint32_t nowMs) {
    // The unsigned difference stays right across a counter wrap. The test is strict: after a pause
    // of exactly 1000 ms the file is still open, after 1001 ms it ends. Unheard bytes do not renew
    // the time, so they count as pause.
    if (fileOpen_ && nowMs - lastFileByteMs_ > kFileEndPauseMs) {
        fileOpen_ = false;
        files_.back().complete = true;
    }
}

void AdapterModel::resetParser() {
    parse_ = ParseState::WaitStart;
    frame_.clear();
    length_ = 0;
}

void AdapterModel::feed(std::uint8_t byte, std::uint32_t nowMs) {
    switch (parse_) {
        case ParseState::WaitStart:
            if (byte == kFrameStart) {
                frame_.assign(1, byte);
                parse_ = ParseState::Direction;
            }
            return;
        case ParseState::Direction:
            if (byte != kDirectionToAdapter) {
                // Not a request: hunt for the next start byte (which this byte may be).
                resetParser();
                if (byte == kFrameStart) {
                    // The parser is back in WaitStart, so this call goes just one level deep. In
                    // 02 02 00 the second 02 thus becomes the start of the frame.
                    feed(byte, nowMs);
                }
                return;
            }
            frame_.push_back(byte);
            parse_ = ParseState::Command;
            return;
        case ParseState::Command:
            frame_.push_back(byte);
            parse_ = ParseState::Length;
            return;
        case ParseState::Length:
            frame_.push_back(byte);
            length_ = byte;
            // An empty payload must skip the Payload state: the size test there is made after a
            // byte is added, so the frame would already hold 5 bytes and never match 4 + 0.
            parse_ = length_ == 0 ? ParseState::Check : ParseState::Payload;
            return;
        case ParseState::Payload:
            frame_.push_back(byte);
            // Four header bytes come before the payload, so a length of 2 is complete at 6 bytes.
            if (frame_.size() == 4u + length_) {
                parse_ = ParseState::Check;
            }
            return;
        case ParseState::Check: {
            frame_.push_back(byte);
            std::uint8_t check = 0;
            // The check is the XOR of everything between the start byte and the check byte. For 02
            // 00 4A 02 01 02 it is 00 ^ 4A ^ 02 ^ 01 ^ 02 = 4B.
            for (std::size_t i = 1; i + 1 < frame_.size(); ++i) {
                check = static_cast<std::uint8_t>(check ^ frame_[i]);
            }
            RecordedRequest request{nowMs, frame_, check == byte};
            // A frame with a wrong check byte is recorded as well, but has no effect and gets no
            // reply.
            requests_.push_back(request);
            resetParser();
            if (request.checkOk) {
                handleRequest(request, nowMs);
            }
            return;
        }
    }
}

std::uint32_t AdapterModel::delayFor(const SimNode* node) const {
    if (node != nullptr && node->replyDelayMs) {
        return *node->replyDelayMs;
    }
    return network_.replyDelayMs;
}

// Works on a request whose check byte was right. Changes to the network happen at once, except for
// the adapter's serial settings, which wait for their reply. A request to an unknown or silent
// node leaves no trace but its record, apart from a file request, which opens a file for any
// address.
void AdapterModel::handleRequest(const RecordedRequest& request, std::uint32_t nowMs) {
    const std::vector<std::uint8_t> payload = request.payload();
    ShortAddress address{};
    if (payload.size() >= 2) {
        address = {payload[0], payload[1]};
    }
    // A payload too short for an address leaves the node null, so the node commands below stay
    // silent rather than act on address 00 00.
    SimNode* node = payload.size() >= 2 ? findNode(address) : nullptr;
    const bool nodeAnswers = node != nullptr && node->answers;
    const std::uint32_t at = nowMs + delayFor(node);

    switch (request.command()) {
        case CMD_IDENTIFY: {
            const AdapterIdentity& id = network_.identity;
            std::vector<std::uint8_t> reply(id.ieee.begin(), id.ieee.end());
            // The PAN id goes out low byte first (0x1234 as 34 12), while the channel mask after
            // it goes out high byte first (0x00000800 as 00 00 08 00). The request that sets the
            // PAN id has its high byte first.
            reply.push_back(static_cast<std::uint8_t>(id.panId & 0xFF));
            reply.push_back(static_cast<std::uint8_t>(id.panId >> 8));
            for (int shift = 24; shift >= 0; shift -= 8) {
                reply.push_back(static_cast<std::uint8_t>(id.channelMask >> shift));
            }
            reply.push_back(id.deviceType);
            this->reply(nowMs + network_.replyDelayMs, CMD_IDENTIFY, reply);
            return;
        }
        case CMD_ADDRESS_LIST: {
            std::vector<std::uint8_t> reply;
            // The override changes only the count byte; the addresses of all top-level nodes still
            // follow, so the two can be made to disagree.
            reply.push_back(network_.addressListCount.value_or(
                static_cast<std::uint8_t>(network_.topLevel.size())));
            for (const auto& top : network_.topLevel) {
                reply.push_back(top[0]);
                reply.push_back(top[1]);
            }
            this->reply(nowMs + network_.replyDelayMs, CMD_ADDRESS_LIST, reply);
            return;
        }
        case CMD_NODE_TYPE:
            if (nodeAnswers) {
                this->reply(at, CMD_NODE_TYPE, {address[0], address[1], node->deviceType});
            }
            return;
        case CMD_NODE_INFO:
            if (nodeAnswers && node->answersNodeInfo) {
                std::vector<std::uint8_t> reply = addressBytes(address);
                reply.reserve(reply.size() + node->ieee.size() + 1 + 2 * node->children.size());
                reply.insert(reply.end(), node->ieee.begin(), node->ieee.end());
                // Written before the cut below, so it still counts the children whose addresses no
                // longer fit.
                reply.push_back(static_cast<std::uint8_t>(node->children.size()));
                for (const auto& child : node->children) {
                    reply.push_back(child[0]);
                    reply.push_back(child[1]);
                }
                // A frame carries at most 255 payload bytes: children beyond that are cut off.
                if (reply.size() > 255) {
                    reply.resize(255);
                }
                this->reply(at, CMD_NODE_INFO, reply);
            }
            return;
        case CMD_ADC:
            if (nodeAnswers) {
                // The value is taken when the request arrives, not when the reply falls due, so a
                // wave is read at nowMs and a long reply delay does not shift it.
                const auto value = takeAdcValue(*node, nowMs);
                this->reply(at, CMD_ADC, {address[0], address[1], value[0], value[1]});
            }
            return;
        case CMD_SET_SERIAL: {
            if (payload.size() < 5) {
                return;
            }
            // Address 00 00 means the adapter itself. For a node only the OK is sent; no settings
            // change.
            if (address == ShortAddress{0, 0}) {
                const std::uint32_t replyAt = nowMs + network_.replyDelayMs;
                this->reply(replyAt, CMD_SET_SERIAL, {'O', 'K'});
                // The adapter switches after its reply has gone out, at the old settings. Codes
                // outside the tables leave that setting as it was.
                AdapterSerial next = network_.serial;
                // Starts from the last change still waiting, so a second request sent before the
                // first reply is due builds on the first instead of undoing it.
                for (const auto& pending : pendingSerial_) {
                    next = pending.serial;
                }
                if (payload[2] <= 5) {
                    next.baudIndex = payload[2];
                }
                // The mode is counted from 1 on the line and from 0 in the table: 6 selects entry
                // 5. The baud index is used as it comes. With 3 as baud index and 7 as mode, only
                // the baud rate changes.
                if (payload[4] >= 1 && payload[4] <= 6) {
                    next.dataModeIndex = payload[4] - 1;
                }
                pendingSerial_.push_back({replyAt, next});
            } else if (nodeAnswers) {
                this->reply(at, CMD_SET_SERIAL, {'O', 'K'});
            }
            return;
        }
        case CMD_SET_PAN_ID:
            if (payload.size() >= 2) {
                network_.identity.panId = static_cast<std::uint16_t>(payload[0] << 8 | payload[1]);
            }
            return;
        case CMD_SET_CHANNEL_MASK:
            if (payload.size() >= 4) {
                network_.identity.channelMask = static_cast<std::uint32_t>(payload[0]) << 24 |
                                                static_cast<std::uint32_t>(payload[1]) << 16 |
                                                static_cast<std::uint32_t>(payload[2]) << 8 |
                                                payload[3];
            }
            return;
        case CMD_ADD_SHORT_ADDRESS:
            if (!payload.empty()) {
                option_ = payload[0];
            }
            return;
        case CMD_FILE_SEND:
            if (payload.size() >= 2) {
                files_.push_back({address, nowMs, {}, false});
                fileOpen_ = true;
                // The pause is counted from the request, so a file that never gets a byte also
                // ends. Without this the time left from an earlier file could end the new one at
                // once.
                lastFileByteMs_ = nowMs;
            }
            return;
        default:
            // 0x9C and unknown commands: recorded, no reply.
            return;
    }
}

// ---- Sending --------------------------------------------------------------------------------

void AdapterModel::reply(std::uint32_t atMs, std::uint8_t command,
                         const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> frame = BuildFrame(kDirectionFromAdapter, command, payload);
    // Without a count the faults apply to every reply. With a count of 2 the next two replies are
    // touched and later ones go out unchanged; each reply uses up one, even if no fault is set.
    const bool faulty = !faults_.count || *faults_.count > 0;
    if (faulty) {
        if (faults_.count) {
            --*faults_.count;
        }
        // The order of the faults matters: the length and check bytes are changed while the frame
        // is whole, then it is cut, and the garbage is put in front last, so it is not counted in
        // truncateTo. The check byte is not recalculated for a changed length.
        if (faults_.lengthOverride) {
            frame[3] = *faults_.lengthOverride;
        }
        if (faults_.wrongCheckByte) {
            frame.back() = static_cast<std::uint8_t>(~frame.back());
        }
        if (faults_.truncateTo && *faults_.truncateTo < frame.size()) {
            frame.resize(*faults_.truncateTo);
        }
        if (!faults_.garbageBefore.empty()) {
            frame.insert(frame.begin(), faults_.garbageBefore.begin(), faults_.garbageBefore.end());
        }
    }
    enqueue(atMs, frame);
}

void AdapterModel::enqueue(std::uint32_t atMs, const std::vector<std::uint8_t>& bytes) {
    // The queue must not hold an empty run, since takeByteDueBy() reads the first byte of a run
    // without a test. A reply cut to 0 bytes with no garbage before it therefore disappears here.
    if (bytes.empty()) {
        return;
    }
    // After every run due at the same time or earlier: the line keeps the queueing order. The
    // place is looked for from the back, where a run queued for now (a flood) belongs.
    auto it = output_.end();
    // Only runs due strictly later are passed. With runs due at 10, 20 and 20, a new one for 20
    // goes last and one for 15 goes between 10 and the first 20.
    while (it != output_.begin() && static_cast<std::int32_t>(std::prev(it)->dueMs - atMs) > 0) {
        --it;
    }
    output_.insert(it, OutputRun{atMs, {bytes.begin(), bytes.end()}});
}

std::size_t AdapterModel::pendingBytesDueBy(std::uint32_t nowMs) const {
    if (lineGone(nowMs)) {
        return 0;
    }
    std::size_t n = 0;
    for (const auto& run : output_) {
        if (!dueBy(run.dueMs, nowMs)) {
            // The queue is sorted, so nothing after the first run that is not yet due can be due.
            break;
        }
        n += run.bytes.size();
    }
    return n;
}

std::vector<std::uint8_t> AdapterModel::takeBytesDueBy(std::uint32_t nowMs) {
    // A settings change waiting for its reply takes effect here, as the reply is taken.
    // takeByteDueBy() does not do this, so a caller that takes single bytes has to call tick()
    // itself.
    tick(nowMs);
    std::vector<std::uint8_t> out;
    while (auto byte = takeByteDueBy(nowMs)) {
        out.push_back(*byte);
    }
    return out;
}

std::optional<std::uint8_t> AdapterModel::takeByteDueBy(std::uint32_t nowMs) {
    if (lineGone(nowMs) || output_.empty() || !dueBy(output_.front().dueMs, nowMs)) {
        return std::nullopt;
    }
    OutputRun& run = output_.front();
    // Copied out before the run is removed, because the reference to the run dies with it.
    // Removing a run as soon as it is used up keeps every queued run non-empty.
    const std::uint8_t byte = run.bytes.front();
    run.bytes.pop_front();
    if (run.bytes.empty()) {
        output_.pop_front();
    }
    return byte;
}

std::optional<std::uint32_t> AdapterModel::nextDueMs() const {
    if (output_.empty()) {
        return std::nullopt;
    }
    // A line that goes away at the very moment the output is due already blocks it, in step with
    // lineGone(). A link is thus not woken for bytes it could not take.
    if (lineGoneAt_ && dueBy(*lineGoneAt_, output_.front().dueMs)) {
        return std::nullopt;  // the line is gone before it could go out
    }
    return output_.front().dueMs;
}

void AdapterModel::dropLine(std::uint32_t atMs) {
    // The time may lie in the future; output due before it can still be taken. Waiting output
    // stays in the queue until restoreLine() clears it.
    lineGoneAt_ = atMs;
}

void AdapterModel::restoreLine() {
    lineGoneAt_.reset();
    output_.clear();
    // A settings change not yet applied is dropped with its reply, so the adapter keeps the
    // settings it has. The network, the records and an open file are left as they are.
    pendingSerial_.clear();
    resetParser();
}

bool AdapterModel::lineGone(std::uint32_t nowMs) const {
    return lineGoneAt_ && dueBy(*lineGoneAt_, nowMs);
}

// ---- Unsolicited frames ---------------------------------------------------------------------

void AdapterModel::queueFrame(std::uint32_t atMs, std::uint8_t command,
                              const std::vector<std::uint8_t>& payload) {
    // Goes around reply(), so a frame queued here does not use up the fault count either.
    enqueue(atMs, BuildFrame(kDirectionFromAdapter, command, payload));
}

void AdapterModel::queueRaw(std::uint32_t atMs, const std::vector<std::uint8_t>& bytes) {
    enqueue(atMs, bytes);
}

void AdapterModel::queueAnnounce(std::uint32_t atMs, const ShortAddress& address) {
    // The node's values are copied into the frame now; changing the node later does not alter a
    // waiting announcement. The answers flag is not looked at, so a silent node can still announce
    // itself.
    if (const SimNode* node = findNode(address)) {
        queueAnnounce(atMs, address, node->ieee, node->deviceType);
    }
}

void AdapterModel::queueAnnounce(std::uint32_t atMs, const ShortAddress& address,
                                 const IeeeAddress& ieee, std::uint8_t deviceType) {
    std::vector<std::uint8_t> payload = addressBytes(address);
    payload.reserve(payload.size() + ieee.size() + 1);
    payload.insert(payload.end(), ieee.begin(), ieee.end());
    payload.push_back(deviceType);
    queueFrame(atMs, CMD_NODE_ANNOUNCE, payload);
}

void AdapterModel::queueNodeData(std::uint32_t atMs, const ShortAddress& address,
                                 const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> payload = addressBytes(address);
    payload.push_back(static_cast<std::uint8_t>(data.size()));
    payload.insert(payload.end(), data.begin(), data.end());
    // Address and count take 3 of the 255 payload bytes, leaving room for 252 of data. The minimum
    // makes sure that resize() only shortens and never pads with zeros.
    payload.resize(std::min<std::size_t>(payload.size(), 255));
    queueFrame(atMs, CMD_NODE_DATA, payload);
}

void AdapterModel::queueAdc(std::uint32_t atMs, const ShortAddress& address,
                            std::array<std::uint8_t, 2> value) {
    // The value is the caller's own; the node's wave and its reply count are not touched.
    queueFrame(atMs, CMD_ADC, {address[0], address[1], value[0], value[1]});
}

void AdapterModel::queueSetSerialReply(std::uint32_t atMs, char first, char second) {
    queueFrame(atMs, CMD_SET_SERIAL,
               {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)});
}

void AdapterModel::queueFileBlock(std::uint32_t atMs, std::uint8_t kind,
                                  const std::vector<std::uint8_t>& data,
                                  std::array<std::uint8_t, 2> lead) {
    std::vector<std::uint8_t> payload{lead[0], lead[1], kind};
    payload.insert(payload.end(), data.begin(), data.end());
    payload.resize(std::min<std::size_t>(payload.size(), 255));
    queueFrame(atMs, CMD_FILE_DATA, payload);
}

// ---- Records --------------------------------------------------------------------------------

std::vector<RecordedRequest> AdapterModel::requestsWith(std::uint8_t command) const {
    std::vector<RecordedRequest> out;
    for (const auto& request : requests_) {
        // Requests with a wrong check byte are included, so a caller interested in accepted ones
        // must look at checkOk.
        if (request.command() == command) {
            out.push_back(request);
        }
    }
    return out;
}

std::vector<std::uint8_t> AdapterModel::fileBytesFor(const ShortAddress& node) const {
    std::vector<std::uint8_t> all;
    for (const auto& file : files_) {
        // A file still being received counts too, with the bytes it has so far.
        if (file.node == node) {
            const auto data = file.data();
            all.insert(all.end(), data.begin(), data.end());
        }
    }
    return all;
}

void AdapterModel::clearRecords() {
    requests_.clear();
    received_.clear();
    if (fileOpen_) {
        // Keep the open file so bytes still to come have a place.
        ReceivedFile open = files_.back();
        open.chunks.clear();
        files_.assign(1, open);
    } else {
        files_.clear();
    }
}

}  // namespace pellicor
