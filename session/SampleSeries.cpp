#include "session/SampleSeries.h"

#include <algorithm>

namespace pellicor {

void SampleSeries::append(std::int64_t timeMs, std::uint16_t raw) {
    if (size_ > 0)
        timeMs = std::max(timeMs, timeAt(size_ - 1));
    if (size_ == blocks_.size() * kBlock)
        blocks_.push_back(std::make_unique<Block>());
    Block& block = *blocks_[size_ / kBlock];
    block.times[size_ % kBlock] = timeMs;
    block.raws[size_ % kBlock] = raw;
    ++size_;
}

void SampleSeries::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = 0;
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
    const auto* times = blocks_[block]->times.data();
    return block * kBlock +
           static_cast<std::size_t>(std::lower_bound(times, times + count, timeMs) - times);
}

std::size_t SampleSeries::memoryBytes() const {
    return blocks_.size() * sizeof(Block) + blocks_.capacity() * sizeof(blocks_[0]);
}

void DecimateMinMax(const SampleSeries& series, std::int64_t fromMs, std::int64_t toMs, int columns,
                    std::vector<Sample>& out) {
    out.clear();
    if (series.empty() || toMs < fromMs)
        return;
    const std::size_t first = series.lowerBound(fromMs);
    const std::size_t last = series.lowerBound(toMs + 1);  // one past the range
    if (first > 0)
        out.push_back(series.at(first - 1));
    const std::size_t inRange = last - first;
    const std::int64_t span = toMs - fromMs + 1;
    if (columns <= 0 || inRange <= 2 * static_cast<std::size_t>(columns)) {
        series.forEach(first, last, [&out](std::int64_t t, std::uint16_t raw) {
            out.push_back({t, raw});
        });
    } else {
        // One column after the other: its smallest and largest value, in the order they came.
        std::int64_t column = -1;
        Sample low{};
        Sample high{};
        const auto flush = [&out, &low, &high] {
            if (low.timeMs == high.timeMs && low.raw == high.raw) {
                out.push_back(low);
            } else if (low.timeMs <= high.timeMs) {
                out.push_back(low);
                out.push_back(high);
            } else {
                out.push_back(high);
                out.push_back(low);
            }
        };
        series.forEach(first, last, [&](std::int64_t t, std::uint16_t raw) {
            const std::int64_t c = (t - fromMs) * columns / span;
            if (c != column) {
                if (column >= 0)
                    flush();
                column = c;
                low = high = {t, raw};
                return;
            }
            // The first of equal values stays, so a flat column gives one point.
            if (raw < low.raw)
                low = {t, raw};
            if (raw > high.raw)
                high = {t, raw};
        });
        if (column >= 0)
            flush();
    }
    if (last < series.size())
        out.push_back(series.at(last));
}

}  // namespace pellicor
