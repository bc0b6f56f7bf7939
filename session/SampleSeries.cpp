#include "session/SampleSeries.h"

#include <algorithm>

namespace pellicor {

namespace {

// The bytes of a block's arrays: per sample a time and a value, per run of 64 samples (the
// series' kRun) a first time, a lowest and a highest value.
std::size_t StorageBytes(std::size_t capacity) {
    const std::size_t runs = capacity / 64;
    return capacity * (sizeof(std::int64_t) + sizeof(std::uint16_t)) +
           runs * (sizeof(std::int64_t) + 2 * sizeof(std::uint16_t));
}

}  // namespace

SampleSeries::Block::Block(std::size_t room)
    : capacity(room), storage(std::make_unique_for_overwrite<std::byte[]>(StorageBytes(room))) {
    // The 8-byte arrays first, so every array is aligned.
    std::byte* at = storage.get();
    times = reinterpret_cast<std::int64_t*>(at);
    at += capacity * sizeof(std::int64_t);
    firsts = reinterpret_cast<std::int64_t*>(at);
    at += capacity / kRun * sizeof(std::int64_t);
    raws = reinterpret_cast<std::uint16_t*>(at);
    at += capacity * sizeof(std::uint16_t);
    lows = reinterpret_cast<std::uint16_t*>(at);
    at += capacity / kRun * sizeof(std::uint16_t);
    highs = reinterpret_cast<std::uint16_t*>(at);
}

std::size_t SampleSeries::Block::bytes() const {
    return sizeof(Block) + StorageBytes(capacity);
}

void SampleSeries::GrowFirstBlock() {
    const Block& old = *blocks_[0];
    auto grown = std::make_unique<Block>(old.capacity * 2);
    const std::size_t runs = size_ / kRun;  // the block is full: its runs are whole
    std::copy_n(old.times, size_, grown->times);
    std::copy_n(old.raws, size_, grown->raws);
    std::copy_n(old.firsts, runs, grown->firsts);
    std::copy_n(old.lows, runs, grown->lows);
    std::copy_n(old.highs, runs, grown->highs);
    blocks_[0] = std::move(grown);
}

void SampleSeries::append(std::int64_t timeMs, std::uint16_t raw) {
    if (size_ > 0)
        timeMs = std::max(timeMs, timeAt(size_ - 1));
    if (!gaps_.empty() && gaps_.back().before == size_)
        timeMs = std::max(timeMs, gaps_.back().timeMs);
    if (blocks_.empty())
        blocks_.push_back(std::make_unique<Block>(kFirstBlock));
    else if (size_ < kBlock && size_ == blocks_[0]->capacity)
        GrowFirstBlock();
    else if (size_ == blocks_.size() * kBlock)
        blocks_.push_back(std::make_unique<Block>(kBlock));
    Block& block = *blocks_[size_ / kBlock];
    const std::size_t k = size_ % kBlock;
    block.times[k] = timeMs;
    block.raws[k] = raw;
    if (k % kRun == 0) {
        block.firsts[k / kRun] = timeMs;
        block.lows[k / kRun] = raw;
        block.highs[k / kRun] = raw;
    } else {
        block.lows[k / kRun] = std::min(block.lows[k / kRun], raw);
        block.highs[k / kRun] = std::max(block.highs[k / kRun], raw);
    }
    ++size_;
}

void SampleSeries::appendGap(std::int64_t timeMs) {
    if (!gaps_.empty() && gaps_.back().before == size_)
        return;  // the gap goes on
    if (size_ > 0)
        timeMs = std::max(timeMs, timeAt(size_ - 1));
    gaps_.push_back({size_, timeMs});
}

std::optional<std::int64_t> SampleSeries::silentSince() const {
    if (gaps_.empty() || gaps_.back().before != size_)
        return std::nullopt;
    return gaps_.back().timeMs;
}

void SampleSeries::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = 0;
    gaps_.clear();
    gaps_.shrink_to_fit();
}

std::size_t SampleSeries::lowerBound(std::int64_t timeMs) const {
    if (size_ == 0)
        return 0;
    // The block first, by the time of its first sample, then within it.
    const std::size_t used = (size_ + kBlock - 1) / kBlock;
    std::size_t lo = 0;
    std::size_t hi = used;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (blocks_[mid]->times[0] < timeMs)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return 0;
    const std::size_t block = lo - 1;  // its first sample is before timeMs
    const std::size_t count = std::min(kBlock, size_ - block * kBlock);
    const auto* times = blocks_[block]->times;
    return block * kBlock +
           static_cast<std::size_t>(std::lower_bound(times, times + count, timeMs) - times);
}

std::size_t SampleSeries::memoryBytes() const {
    std::size_t bytes = blocks_.capacity() * sizeof(blocks_[0]) + gaps_.capacity() * sizeof(Gap);
    for (const auto& block : blocks_)
        bytes += block->bytes();
    return bytes;
}

std::size_t SampleSeries::lowerBoundFrom(std::int64_t timeMs, std::size_t from) const {
    if (from >= size_ || timeAt(from) >= timeMs)
        return from;
    // The run of 64 that holds the answer, by the runs' first times (steps that double, then
    // halving), then the answer within it.
    std::size_t below = from / kRun;  // a run whose first time is before timeMs (or from's run)
    std::size_t step = 1;
    const std::size_t runs = (size_ + kRun - 1) / kRun;
    std::size_t above = below + step;  // a run whose first time is at or after timeMs, or runs
    while (above < runs && RunFirstTime(above) < timeMs) {
        below = above;
        step *= 2;
        above = below + step;
    }
    above = std::min(above, runs);
    while (above - below > 1) {
        const std::size_t middle = below + (above - below) / 2;
        if (RunFirstTime(middle) < timeMs)
            below = middle;
        else
            above = middle;
    }
    const std::size_t begin = std::max(from, below * kRun);
    const std::size_t end = std::min(size_, (below + 1) * kRun);
    const std::int64_t* times = blocks_[begin / kBlock]->times;
    const std::size_t base = begin / kBlock * kBlock;
    return base +
           static_cast<std::size_t>(
               std::lower_bound(times + (begin - base), times + (end - base), timeMs) - times);
}

std::pair<std::size_t, std::size_t> SampleSeries::minMaxIn(std::size_t first,
                                                           std::size_t last) const {
    std::uint16_t low = 0xFFFF;
    std::uint16_t high = 0;
    std::size_t at = first;
    while (at < last) {
        const Block& block = *blocks_[at / kBlock];
        const std::size_t k = at % kBlock;
        if (k % kRun == 0 && last - at >= kRun) {
            // Whole runs of 64 from their summaries.
            const std::size_t runs = std::min((kBlock - k) / kRun, (last - at) / kRun);
            for (std::size_t r = k / kRun; r < k / kRun + runs; ++r) {
                low = std::min(low, block.lows[r]);
                high = std::max(high, block.highs[r]);
            }
            at += runs * kRun;
        } else {
            // Single samples up to the next run or the end.
            const std::size_t end = std::min({last - at, kRun - k % kRun, kBlock - k}) + k;
            for (std::size_t j = k; j < end; ++j) {
                low = std::min(low, block.raws[j]);
                high = std::max(high, block.raws[j]);
            }
            at += end - k;
        }
    }
    return {Find(first, last, low, true), Find(first, last, high, false)};
}

std::size_t SampleSeries::Find(std::size_t first, std::size_t last, std::uint16_t value,
                               bool low) const {
    std::size_t at = first;
    while (at < last) {
        const Block& block = *blocks_[at / kBlock];
        const std::size_t k = at % kBlock;
        if (k % kRun == 0 && last - at >= kRun) {
            // A whole run that cannot hold the value is passed by.
            const std::uint16_t extreme = low ? block.lows[k / kRun] : block.highs[k / kRun];
            if (extreme != value) {
                at += kRun;
                continue;
            }
        }
        const std::size_t end = std::min({last - at, kRun - k % kRun, kBlock - k}) + k;
        for (std::size_t j = k; j < end; ++j) {
            if (block.raws[j] == value)
                return at + (j - k);
        }
        at += end - k;
    }
    return last;
}

void DecimateMinMax(const SampleSeries& series, std::int64_t fromMs, std::int64_t toMs, int columns,
                    std::vector<Sample>& out) {
    out.clear();
    if (series.empty() || toMs < fromMs)
        return;
    const std::size_t first = series.lowerBound(fromMs);
    const std::size_t last = series.lowerBound(toMs + 1);  // one past the range
    // The gaps from the one before the first sample in the range on; a gap is marked only
    // between points (or after the newest sample), never first.
    using Gap = SampleSeries::Gap;
    const std::vector<Gap>& gaps = series.gaps();
    auto gap = std::lower_bound(gaps.begin(), gaps.end(), first,
                                [](const Gap& g, std::size_t index) { return g.before < index; });
    const auto mark = [&out](const Gap& g) {
        if (!out.empty() && !out.back().gap)
            out.push_back({g.timeMs, 0, true});
    };
    // The gaps that lie before the sample at index upTo.
    const auto markUpTo = [&](std::size_t upTo) {
        for (; gap != gaps.end() && gap->before <= upTo; ++gap)
            mark(*gap);
    };
    // The smallest and largest value of [begin, end), in the order they came; one point when
    // they are the same sample or value.
    const auto extremes = [&](std::size_t begin, std::size_t end) {
        if (end == begin)
            return;
        const auto [low, high] = series.minMaxIn(begin, end);
        out.push_back(series.at(std::min(low, high)));
        if (low != high && series.rawAt(low) != series.rawAt(high))
            out.push_back(series.at(std::max(low, high)));
    };

    if (first > 0)
        out.push_back(series.at(first - 1));
    const std::size_t inRange = last - first;
    if (columns <= 0 || inRange <= 2 * static_cast<std::size_t>(columns)) {
        for (std::size_t i = first; i < last; ++i) {
            markUpTo(i);
            out.push_back(series.at(i));
        }
    } else {
        // Column c holds the times t with (t - from) × columns / span = c: it ends before
        // from + ceil((c + 1) × span / columns). Each column: its smallest and largest value, in
        // the order they came; one point when they are the same sample. A column with gaps keeps
        // its extremes before the first gap, between the first and the last, and after the last.
        const std::int64_t span = toMs - fromMs + 1;
        std::size_t begin = first;
        for (std::int64_t c = 0; c < columns && begin < last; ++c) {
            const std::int64_t next = fromMs + ((c + 1) * span + columns - 1) / columns;
            const std::size_t end =
                c + 1 == columns ? last : std::min(last, series.lowerBoundFrom(next, begin));
            if (end == begin)
                continue;
            if (gap == gaps.end() || gap->before >= end) {
                extremes(begin, end);
            } else {
                const Gap& firstGap = *gap;
                while (gap + 1 != gaps.end() && (gap + 1)->before < end)
                    ++gap;
                const Gap& lastGap = *gap++;
                extremes(begin, firstGap.before);
                mark(firstGap);
                if (lastGap.before > firstGap.before) {
                    extremes(firstGap.before, lastGap.before);
                    mark(lastGap);
                }
                extremes(lastGap.before, end);
            }
            begin = end;
        }
    }
    markUpTo(last);
    if (last < series.size())
        out.push_back(series.at(last));
}

}  // namespace pellicor
