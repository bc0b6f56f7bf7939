// A hostile adapter against a real discovery run. The input is what the adapter answers, in
// order: each request the discovery writes takes the next answer, which arrives some time after
// the write, before or after the 2700 ms the discovery waits for it. The run plays the event loop
// on a virtual clock over a scripted link, so a run costs microseconds whatever its virtual time.
//
// An answer is a header byte and its bytes:
//   bits 0-1  0: a frame (command, length N, N payload bytes: 02 10 command N payload check)
//             1: raw bytes (count, then the bytes: noise, broken or several frames)
//             2: nothing
//             3: a frame as 0, whose payload starts with the short address asked
//   bit 2     late: it arrives after the wait's time-out
//   bit 3     the next answer goes to the same request (a burst)
//   bits 4-7  when: 179 ms per step after the write (plus 2700 ms when late)
// Once the input is used up the adapter is silent.
//
// Checked after each run: it ended, within the time its requests allow, and wrote only the
// documented requests; the node table holds at most its capacity and no short address twice;
// every entry's fields come from replies for its short address; the address list holds at most
// its capacity. The sanitizers check every read and write.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "link/Clock.h"
#include "network/DiscoveryJob.h"
#include "protocol/Commands.h"
#include "sim/ScriptedLink.h"

using namespace pellicor;

namespace {

constexpr std::uint32_t kReplyBoundMs = 2700;
constexpr std::uint32_t kLongestPauseMs = 500 + 1;  // the child walk's pause, then 1 ms
constexpr std::uint32_t kStepMs = 179;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// The adapter's answers, taken from the input as requests come.
class Answers {
  public:
    explicit Answers(std::span<const std::uint8_t> input) : in_(input) {}

    // Schedules the answers to one request written at nowMs.
    void answer(ScriptedLink& link, std::uint32_t nowMs, std::span<const std::uint8_t> request) {
        bool more = true;
        while (more && pos_ < in_.size()) {
            const std::uint8_t header = in_[pos_++];
            more = (header & 0x08) != 0;
            const bool late = (header & 0x04) != 0;
            const std::uint32_t at = nowMs + (late ? kReplyBoundMs : 0) +
                                     kStepMs * static_cast<std::uint32_t>(header >> 4);
            switch (header & 0x03) {
                case 0:
                case 3: {
                    const std::uint8_t command = next();
                    const std::uint8_t length = next();
                    Bytes payload = take(length);
                    payload.resize(length);  // an input that ends early: zeros
                    if ((header & 0x03) == 3 && request.size() == 7) {
                        for (std::size_t k = 0; k < 2 && k < payload.size(); ++k)
                            payload[k] = request[4 + k];
                    }
                    link.arriveAt(at, BuildFrame(kDirectionFromAdapter, command, payload));
                    break;
                }
                case 1:
                    link.arriveAt(at, take(next()));
                    break;
                default:
                    break;
            }
        }
    }

  private:
    std::uint8_t next() { return pos_ < in_.size() ? in_[pos_++] : 0; }
    Bytes take(std::size_t count) {
        const std::size_t n = std::min(count, in_.size() - pos_);
        Bytes out(in_.begin() + static_cast<std::ptrdiff_t>(pos_),
                  in_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return out;
    }

    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
};

struct Run {
    VirtualClock clock{0};
    ScriptedLink link{clock};
    NodeTable table;
    AddressList addressList;
    LastFrame lastFrame;
    std::vector<Frame> delivered;
    int nodesReady = 0;
    int messages = 0;
    int ends = 0;
    DiscoveryResult::State state = DiscoveryResult::State::Running;
};

// Each entry's short address and type come from a reply 0x15 for that address, its details from
// a reply 0x11 for it (or it has none).
void CheckEntries(const Run& run) {
    const NodeTable& table = run.table;
    Require(table.nodeCount >= 0 && table.nodeCount <= kNodeTableCapacity);
    Require(table.fillIndex >= 0 && table.fillIndex <= kNodeTableCapacity);
    Require(run.addressList.count <= kAddressListCapacity);

    using Children = std::array<ShortAddress, kStoredChildren>;
    std::set<std::pair<ShortAddress, std::uint8_t>> types;
    std::set<std::tuple<ShortAddress, IeeeAddress, std::uint8_t, Children>> details;
    for (const Frame& frame : run.delivered) {
        const PayloadReader reader(frame.bytes);
        if (reader.command() == CMD_NODE_TYPE) {
            const NodeTypeReply reply = DecodeNodeType(reader);
            types.emplace(reply.address, reply.deviceType);
        } else if (reader.command() == CMD_NODE_INFO) {
            const NodeInfoReply reply = DecodeNodeInfo(reader);
            Children children{};  // kept for counts 1 to 4 only
            if (reply.childCount >= 1 && reply.childCount <= kStoredChildren)
                std::copy(reply.children.begin(), reply.children.end(), children.begin());
            details.emplace(reply.address, reply.ieee, reply.childCount, children);
        }
    }

    std::set<ShortAddress> seen;
    for (int i = 0; i < table.nodeCount; ++i) {
        const NodeEntry& e = table.entries[static_cast<std::size_t>(i)];
        Require(seen.insert(e.shortAddress).second);
        Require(types.contains({e.shortAddress, e.deviceType}));
        if (e.detailsKnown) {
            Require(details.contains({e.shortAddress, e.ieee, e.childCount, e.children}));
        } else {
            Require(e.ieee == IeeeAddress{} && e.childCount == 0 && e.children == Children{});
        }
    }
}

// The writes are the documented requests: the address list first, then per node command 0x15
// (once or twice) and, after it, command 0x11 for the same address. Returns how many 0x15 were
// written.
std::size_t CheckRequests(const Run& run) {
    const auto& writes = run.link.writes();
    Require(!writes.empty() && writes.front() == AddressListRequest());
    std::size_t nodeTypeWrites = 0;
    ShortAddress typed{};
    bool anyTyped = false;
    for (std::size_t i = 1; i < writes.size(); ++i) {
        const auto& w = writes[i];
        Require(w.size() == 7);
        const ShortAddress address{w[4], w[5]};
        if (w == NodeTypeRequest(address)) {
            ++nodeTypeWrites;
            typed = address;
            anyTyped = true;
        } else {
            Require(w == NodeInfoRequest(address) && anyTyped && address == typed);
        }
    }
    return nodeTypeWrites;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Run run;
    Answers answers(std::span<const std::uint8_t>(data, size));
    run.link.onWrite([&](std::span<const std::uint8_t> request) {
        answers.answer(run.link, run.clock.nowMs(), request);
    });

    // Every reply the discovery dispatches is kept; its table part is the job's own.
    const auto deliver = [&run](const Frame& frame) { run.delivered.push_back(frame); };
    // What the run has found, as the network state applies it.
    const auto found = [&run](const DiscoveryResult& result) {
        Require(result.nodes.size() <= static_cast<std::size_t>(kNodeTableCapacity));
        std::copy(result.nodes.begin(), result.nodes.end(), run.table.entries.begin());
        run.table.nodeCount = static_cast<std::int32_t>(result.nodes.size());
        run.table.fillIndex = result.fillIndex;
        run.addressList = result.addressList;
        run.state = result.state;
    };

    {
        DiscoveryJob job(DiscoveryContext{
            .link = run.link,
            .clock = run.clock,
            .table = run.table,
            .addressList = run.addressList,
            .lastFrame = run.lastFrame,
            .deliver = deliver,
            .found = found,
            .message = [&run](const SessionError&) { ++run.messages; },
            .nodesReady = [&run] { ++run.nodesReady; },
            .progress = {},
        });
        job.setFinishedHandler([&run](JobEnd end) {
            Require(end == JobEnd::Completed);
            ++run.ends;
        });
        job.start();
        // Far beyond any run: 9 listed nodes and the walk's 200 entries with 4 children each,
        // every request tried twice.
        const std::uint32_t limitMs = (1 + 4 * (9 + 4 * 200)) * (kReplyBoundMs + kLongestPauseMs);
        Require(run.link.advanceUntil([&job] { return !job.running(); }, limitMs));
    }
    Require(run.ends == 1 && run.nodesReady == 1 && run.messages == 0);
    Require(run.state == DiscoveryResult::State::Found);

    // Every write waits at most 2700 ms; every node adds its pause and 1 ms.
    const std::size_t nodeTypeWrites = CheckRequests(run);
    const std::size_t writes = run.link.writes().size();
    Require(run.clock.nowMs() <= writes * kReplyBoundMs + nodeTypeWrites * kLongestPauseMs);
    Require(writes <= 1 + 4 * (9 + 4 * 200));

    CheckEntries(run);
    return 0;
}
