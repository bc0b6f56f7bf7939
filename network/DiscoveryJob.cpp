#include "network/DiscoveryJob.h"

#include <algorithm>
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

QCoro::Task<Answer> DiscoveryJob::Ask(Bytes request) {
    Answer answer = co_await Request(
        RequestLink{ctx_.link, ctx_.clock, runner_.stopSwitch(), ctx_.recorder, &ctx_.lastFrame},
        std::move(request), ReplyMatch::AnyFrame(), kReplyBoundMs);
    if (answer.end == Answer::End::NotWritten)
        WriteFailed();
    else if (answer.frame && ctx_.deliver)
        ctx_.deliver(*answer.frame);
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
    const std::int32_t countBefore = ctx_.table.nodeCount;

    const int typeAnswered = co_await SendWithRetry(CMD_NODE_TYPE, address);
    const bool paused = co_await Pause(ctx_.clock, runner_.stopSwitch(), pauseMs);
    int infoAnswered = 0;
    if (paused && typeAnswered == 1)
        infoAnswered = co_await SendWithRetry(CMD_NODE_INFO, address);
    if (infoAnswered == 1)
        ++ctx_.table.fillIndex;
    if (runner_.stopped()) {
        // Stopped between the node's two queries: it is left out rather than kept half known.
        if (typeAnswered == 1 && infoAnswered != 1 && ctx_.table.nodeCount > countBefore)
            ctx_.table.nodeCount = countBefore;
        co_return;
    }
    co_await Pause(ctx_.clock, runner_.stopSwitch(), kAfterNodePauseMs);
}

QCoro::Task<> DiscoveryJob::Run() {
    if (runner_.stopped()) {  // stopped before it began: nothing is written
        runner_.finish();
        co_return;
    }
    Report(QStringLiteral("Asking the adapter for its nodes"));
    // A reply replaces the address list through its dispatch; without one the list stays.
    if ((co_await Ask(AddressListRequest())).end == Answer::End::NotWritten) {
        runner_.finish();
        co_return;
    }

    NodeTable& table = ctx_.table;
    std::set<std::uint16_t> asked;

    table.fillIndex = 0;
    // A copy: the dispatch of a late address-list reply may change the list meanwhile.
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

    if (runner_.stopSwitch().reason() != JobEnd::PortLost && ctx_.nodesReady)
        ctx_.nodesReady();
    runner_.finish();
}

}  // namespace pellicor
