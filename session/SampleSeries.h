#pragma once
// The ADC values of one node over time, and the decimation the plot draws from. Plain C++.
//
// A sample is its arrival time (wall-clock milliseconds) and its raw value (0 to 65535). The
// series keeps them in blocks of 4,096, times and values apart: 10 bytes a sample. The first block
// starts with room for 64 samples and doubles until it holds 4,096 (a node with one sample costs
// well under 1 KB); the blocks after it are never copied or grown, so appending costs the same at
// the millionth sample as at the first and the memory stays within one block of the samples
// held. Each block also keeps the smallest and largest value of every 64 samples and the time of
// the first (3/16 byte a sample), so the extremes of a long stretch and a time are found without
// reading every sample. Times never go backwards: a sample whose clock reads earlier than the one
// before it (the wall clock was set back) keeps the time of the one before, so the order of
// arrival is the order of the times.
//
// A request that got no reply is a gap: the series holds it between the samples before and after
// it, at the request's time, so the plot breaks its line there instead of joining the two sides.
// Several misses in a row make one gap (the first one's time). Gaps are few beside the samples
// and are kept apart from them.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pellicor {

struct Sample {
    std::int64_t timeMs = 0;
    std::uint16_t raw = 0;
    // A gap marker in the decimated samples (raw is 0 then): the line breaks at timeMs.
    bool gap = false;
    bool operator==(const Sample&) const = default;
};

class SampleSeries {
  public:
    static constexpr std::size_t kBlock = 4096;

    void append(std::int64_t timeMs, std::uint16_t raw);
    // A request at timeMs got no reply: a gap after the newest sample (joined to a gap already
    // there, which keeps its time).
    void appendGap(std::int64_t timeMs);
    void clear();

    // The gaps in order: each lies before the sample at index `before` (size() for a gap after
    // the newest sample).
    struct Gap {
        std::size_t before = 0;
        std::int64_t timeMs = 0;
        bool operator==(const Gap&) const = default;
    };
    const std::vector<Gap>& gaps() const { return gaps_; }
    // The time of the first unanswered request when no reply has come since; nothing when the
    // newest entry is a sample (or there is none).
    std::optional<std::int64_t> silentSince() const;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::int64_t timeAt(std::size_t i) const { return blocks_[i / kBlock]->times[i % kBlock]; }
    std::uint16_t rawAt(std::size_t i) const { return blocks_[i / kBlock]->raws[i % kBlock]; }
    Sample at(std::size_t i) const { return {timeAt(i), rawAt(i)}; }
    Sample back() const { return at(size_ - 1); }
    // The first sample at or after timeMs (size() when none).
    std::size_t lowerBound(std::int64_t timeMs) const;
    // The same, searching onward from index from (which is known to be at most the answer).
    std::size_t lowerBoundFrom(std::int64_t timeMs, std::size_t from) const;
    // The bytes the series holds on the heap.
    std::size_t memoryBytes() const;

    // The positions of the smallest and the largest value among the samples from index first up
    // to (not including) last, the first of equal values; first < last.
    std::pair<std::size_t, std::size_t> minMaxIn(std::size_t first, std::size_t last) const;

    // Calls fn(time, raw) for the samples from index first up to (not including) last, block by
    // block.
    template <typename Fn>
    void forEach(std::size_t first, std::size_t last, Fn&& fn) const {
        while (first < last) {
            const Block& block = *blocks_[first / kBlock];
            const std::size_t offset = first % kBlock;
            const std::size_t end = std::min(kBlock, offset + (last - first));
            for (std::size_t k = offset; k < end; ++k)
                fn(block.times[k], block.raws[k]);
            first += end - offset;
        }
    }

  private:
    static constexpr std::size_t kRun = 64;         // samples a summary covers
    static constexpr std::size_t kFirstBlock = 64;  // the first block's room at first
    // Room for `capacity` samples (a multiple of kRun, at most kBlock) in one allocation.
    struct Block {
        explicit Block(std::size_t capacity);
        std::size_t capacity;
        std::unique_ptr<std::byte[]> storage;
        std::int64_t* times;
        // The time of each run's first sample, together, so a search by time reads few lines.
        std::int64_t* firsts;
        std::uint16_t* raws;
        std::uint16_t* lows;
        std::uint16_t* highs;
        std::size_t bytes() const;
    };
    // The first block, full and smaller than kBlock, takes twice the room.
    void GrowFirstBlock();
    std::int64_t RunFirstTime(std::size_t run) const {
        return blocks_[run * kRun / kBlock]->firsts[run % (kBlock / kRun)];
    }
    // The first position from first to last (not included) that holds value; last when none.
    std::size_t Find(std::size_t first, std::size_t last, std::uint16_t value, bool low) const;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::size_t size_ = 0;
    std::vector<Gap> gaps_;
};

// The samples the plot draws for a time range [fromMs, toMs] on `columns` pixel columns: where
// the range holds more samples than two a column, each column keeps its smallest and its largest
// value (at their own times, in their order), so no peak or dip is lost; otherwise every sample.
// The sample just before the range and the one just after it are added, so the line runs to both
// edges. A gap between two samples drawn is a gap marker between them (a column that holds gaps
// keeps its extremes on either side of them), and a gap after the newest sample ends the result
// when the range reaches it; the plot breaks its line at each. The result is in time order.
void DecimateMinMax(const SampleSeries& series, std::int64_t fromMs, std::int64_t toMs, int columns,
                    std::vector<Sample>& out);

}  // namespace pellicor
