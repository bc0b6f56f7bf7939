#include "network/DiscoveryJob.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "link/JobWaits.h"

namespace pellicor {

namespace {

constexpr std::uint32_t kTopLevelPauseMs = 200;
constexpr std::uint32_t kChildPauseMs = 500;
constexpr std::uint32_t kAfterNodePauseMs = 1;
constexpr std::uint32_t kReplyBoundMs = 2700;

std::uint16_t Key(const ShortAddress& a) {
    return static_cast<std::uint16_t>((a[0] << 8) | a[1]);
}

int FilledEntries(const NodeTable& table) {
    return std::clamp(table.nodeCount, 0, kNodeTableCapacity);
}

}  // namespace

void DiscoveryJob::Report(const QString& line) {
    if (ctx_.progress)
        ctx_.progress(JobProgress{line, asked_, known_});
}

void DiscoveryJob::WriteFailed() {
    if (!ctx_.link.isOpen()) {
        if (ctx_.portGone)
            ctx_.portGone();
        runner_.portLost();
        return;
    }
    if (ctx_.message)
        ctx_.message(WriteFileError());
}

DiscoveryResult DiscoveryJob::result() const {
    const NodeTable& table = ctx_.table;
    const auto filled = table.entries.begin() + FilledEntries(table);
    return DiscoveryResult{
        .state = state_,
        .addressList = ctx_.addressList,
        .nodes = std::vector<NodeEntry>(table.entries.begin(), filled),
        .fillIndex = table.fillIndex,
    };
}

void DiscoveryJob::Take(const Frame& frame) {
    // The dispatch's working copy: the frame's bytes as LastFrame keeps them, zeros behind.
    std::array<std::uint8_t, kFrameCapacity> copy{};
    const std::size_t valid = std::min(frame.bytes.size(), copy.size());
    std::copy_n(frame.bytes.begin(), valid, copy.begin());
    if (TakeReply(ctx_.table, ctx_.addressList, copy, valid) && ctx_.found)
        ctx_.found(result());
}

void DiscoveryJob::End(DiscoveryResult::State state, bool ready) {
    state_ = state;
    if (ctx_.found)
        ctx_.found(result());
    if (ready && ctx_.nodesReady)
        ctx_.nodesReady();
    runner_.finish();
}

QCoro::Task<Answer> DiscoveryJob::Ask(Bytes request) {
    Answer answer = co_await Request(
        RequestLink{ctx_.link, ctx_.clock, runner_.stopSwitch(), ctx_.recorder, &ctx_.lastFrame},
        std::move(request), ReplyMatch::AnyFrame(), kReplyBoundMs);
    if (answer.end == Answer::End::NotWritten) {
        WriteFailed();
    } else if (answer.frame) {
        // Logged as it arrives, then taken: what the dispatch tells of it comes first, as for
        // every received frame.
        if (ctx_.deliver)
            ctx_.deliver(*answer.frame);
        Take(*answer.frame);
    }
    co_return answer;
}

QCoro::Task<int> DiscoveryJob::SendWithRetry(std::uint8_t command, ShortAddress address) {
    const Bytes request = BuildRequest(command, address);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const Answer answer = co_await Ask(request);
        if (answer.end == Answer::End::NotWritten)
            co_return 0;
        if (answer)
            co_return 1;
        if (runner_.stopped())
            co_return 0;
    }
    co_return 0;
}

QCoro::Task<> DiscoveryJob::QueryNode(ShortAddress address, std::uint32_t pauseMs) {
    ++asked_;
    Report(QStringLiteral("Asking node %1 of %2").arg(asked_).arg(known_));
    NodeTable& table = ctx_.table;
    const std::int32_t countBefore = table.nodeCount;

    const int typeAnswered = co_await SendWithRetry(CMD_NODE_TYPE, address);
    const bool paused = co_await Pause(ctx_.clock, runner_.stopSwitch(), pauseMs);
    int infoAnswered = 0;
    if (paused && typeAnswered == 1)
        infoAnswered = co_await SendWithRetry(CMD_NODE_INFO, address);
    if (infoAnswered == 1)
        ++table.fillIndex;
    if (runner_.stopped()) {
        // Stopped between the node's two queries: it is left out rather than kept half known.
        if (typeAnswered == 1 && infoAnswered != 1 && table.nodeCount > countBefore)
            table.nodeCount = countBefore;
        co_return;
    }
    co_await Pause(ctx_.clock, runner_.stopSwitch(), kAfterNodePauseMs);
}

QCoro::Task<> DiscoveryJob::Run() {
    if (runner_.stopped()) {  // stopped before it began: nothing is written
        End(Stopped(), false);
        co_return;
    }
    Report(QStringLiteral("Asking the adapter for its nodes"));
    // A reply replaces the run's address list; without one the list stays.
    if ((co_await Ask(AddressListRequest())).end == Answer::End::NotWritten) {
        End(runner_.stopped() ? Stopped() : DiscoveryResult::State::NotAsked, false);
        co_return;
    }

    NodeTable& table = ctx_.table;
    std::set<std::uint16_t> asked;

    table.fillIndex = 0;
    // A copy: a late address-list reply may change the run's list meanwhile.
    const AddressList topLevel = ctx_.addressList;
    const int listed = std::min<int>(topLevel.count, kAddressListCapacity);
    known_ = listed;
    for (int i = 0; i < listed && !runner_.stopped(); ++i) {
        const ShortAddress address = topLevel.addresses[static_cast<std::size_t>(i)];
        asked.insert(Key(address));
        co_await QueryNode(address, kTopLevelPauseMs);
    }
    table.fillIndex = 0;

    // The child walk: each pass queries the children reported by the entries the previous pass
    // added.
    int first = 0;
    while (!runner_.stopped()) {
        const int last = FilledEntries(table);
        if (first >= last)
            break;

        const std::size_t room = static_cast<std::size_t>(kNodeTableCapacity - last);
        std::vector<ShortAddress> children;
        for (int k = first; k < last && children.size() < room; ++k) {
            const NodeEntry& entry = table.entries[static_cast<std::size_t>(k)];
            if (entry.childCount < 1 || entry.childCount > kStoredChildren)
                continue;
            for (std::size_t i = 0; i < entry.childCount && children.size() < room; ++i) {
                const ShortAddress child = entry.children[i];
                if (asked.contains(Key(child)) || FindEntry(table, child) >= 0)
                    continue;
                asked.insert(Key(child));
                children.push_back(child);
            }
        }
        if (children.empty())
            break;

        known_ += static_cast<int>(children.size());
        table.fillIndex = last;
        for (const ShortAddress& child : children) {
            if (runner_.stopped() || FilledEntries(table) >= kNodeTableCapacity)
                break;
            co_await QueryNode(child, kChildPauseMs);
        }
        first = last;
    }

    // A cancelled run lists what it found; a lost port's rows would come after Close Port.
    const DiscoveryResult::State state =
        runner_.stopped() ? Stopped() : DiscoveryResult::State::Found;
    End(state, state != DiscoveryResult::State::PortLost);
}

DiscoveryResult::State DiscoveryJob::Stopped() {
    return runner_.stopSwitch().reason() == JobEnd::PortLost ? DiscoveryResult::State::PortLost
                                                             : DiscoveryResult::State::Cancelled;
}

}  // namespace pellicor
