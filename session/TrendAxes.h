#pragma once
// The scales of the trend plot's two axes, worked out from the data and the plot's size alone (no
// drawing), so every rule is a plain function of its inputs.
//
// The value axis runs from the data's smallest to its largest value widened to round ticks (1, 2
// or 5 times a power of ten apart, about five steps), never below zero when no value is (raw ADC
// values never are), and its labels show as many decimals as the step needs (none for whole
// steps, and whole values get whole steps). The time axis puts its ticks on round local times
// (whole milliseconds, seconds, minutes, hours or days as the range asks), as many as the labels
// leave room for, and keeps the last label inside the plot's width.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace pellicor {

struct ValueScale {
    double low = 0;
    double high = 1;
    double step = 0.2;
    int ticks = 6;     // low, low + step, …, high
    int decimals = 1;  // the labels' decimals
    bool operator==(const ValueScale&) const = default;
};

// The value axis for values from low to high (equal for a flat line); about `steps` steps. When
// every value is whole (raw ADC values are), so is every tick: the step is at least 1.
ValueScale ValueScaleFor(double low, double high, bool whole = false, int steps = 5);

struct TimeScale {
    std::int64_t stepMs = 1000;
    std::vector<std::int64_t> ticksMs;  // wall-clock milliseconds, in order
    QString format;                     // QDateTime's format of the labels (local time)
    bool operator==(const TimeScale&) const = default;
};

// The time axis for the range [fromMs, toMs] on a plot plotPixels wide; labelPixels(format) is
// the width of one label in that format. Ticks are at least a label and a space apart, and a label
// centred on its tick never runs past the plot's right end.
TimeScale TimeScaleFor(std::int64_t fromMs, std::int64_t toMs, double plotPixels,
                       const std::function<double(const QString& format)>& labelPixels);

}  // namespace pellicor
