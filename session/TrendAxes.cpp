#include "session/TrendAxes.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>

namespace pellicor {

namespace {

// A little room for rounding in the divisions below.
constexpr double kSlack = 1e-9;

// 1, 2, 5 or 10 times a power of ten, at least value (> 0).
double RoundStep(double value) {
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    const double fraction = value / power;
    const double round = fraction <= 1 + kSlack   ? 1
                         : fraction <= 2 + kSlack ? 2
                         : fraction <= 5 + kSlack ? 5
                                                  : 10;
    return round * power;
}

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// The round steps of the time axis, smallest first.
constexpr std::array<std::int64_t, 30> kTimeSteps{1,
                                                  2,
                                                  5,
                                                  10,
                                                  20,
                                                  50,
                                                  100,
                                                  200,
                                                  500,
                                                  kSecond,
                                                  2 * kSecond,
                                                  5 * kSecond,
                                                  10 * kSecond,
                                                  15 * kSecond,
                                                  30 * kSecond,
                                                  kMinute,
                                                  2 * kMinute,
                                                  5 * kMinute,
                                                  10 * kMinute,
                                                  15 * kMinute,
                                                  30 * kMinute,
                                                  kHour,
                                                  2 * kHour,
                                                  3 * kHour,
                                                  6 * kHour,
                                                  12 * kHour,
                                                  kDay,
                                                  2 * kDay,
                                                  7 * kDay,
                                                  14 * kDay};

QString FormatFor(std::int64_t stepMs, bool oneDay) {
    if (stepMs >= kDay)
        return QStringLiteral("yyyy-MM-dd");
    const QString date = oneDay ? QString() : QStringLiteral("MM-dd ");
    if (stepMs < kSecond)
        return date + QStringLiteral("HH:mm:ss.zzz");
    if (stepMs < kMinute)
        return date + QStringLiteral("HH:mm:ss");
    return date + QStringLiteral("HH:mm");
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

ValueScale ValueScaleFor(double low, double high, bool whole, int steps) {
    if (!std::isfinite(low) || !std::isfinite(high))
        return {};
    if (high < low)
        std::swap(low, high);
    const bool nonNegative = low >= 0;
    if (high == low) {
        // A flat line in the middle of a range a tenth of its value each side (one unit at 0).
        const double margin = low == 0 ? 1 : std::abs(low) * 0.1;
        low -= margin;
        high += margin;
        if (nonNegative)
            low = std::max(low, 0.0);
    }
    double step = RoundStep((high - low) / std::max(steps, 1));
    if (whole)
        step = std::max(step, 1.0);
    double roundLow = std::floor(low / step + kSlack) * step;
    double roundHigh = std::ceil(high / step - kSlack) * step;
    if (nonNegative)
        roundLow = std::max(roundLow, 0.0);
    roundLow += 0.0;  // no "-0"
    const int ticks = static_cast<int>(std::lround((roundHigh - roundLow) / step)) + 1;
    const int decimals =
        step >= 1 - kSlack ? 0 : static_cast<int>(std::ceil(-std::log10(step) - kSlack));
    return {roundLow, roundHigh, step, ticks, decimals};
}

TimeScale TimeScaleFor(std::int64_t fromMs, std::int64_t toMs, double plotPixels,
                       const std::function<double(const QString& format)>& labelPixels) {
    TimeScale scale;
    toMs = std::max(toMs, fromMs + 1);
    const auto span = static_cast<double>(toMs - fromMs);
    plotPixels = std::max(plotPixels, 1.0);
    const bool oneDay = QDateTime::fromMSecsSinceEpoch(fromMs).date() ==
                        QDateTime::fromMSecsSinceEpoch(toMs).date();
    // The smallest round step whose labels, a space apart, fit between the ticks.
    double width = 0;
    scale.stepMs = kTimeSteps.back();
    for (const std::int64_t step : kTimeSteps) {
        width = labelPixels(FormatFor(step, oneDay));
        const double room = width * 1.5;
        if (static_cast<double>(step) * plotPixels / span >= room) {
            scale.stepMs = step;
            break;
        }
    }
    while (static_cast<double>(scale.stepMs) * plotPixels / span < width * 1.5)
        scale.stepMs *= 2;  // beyond the steps: longer than four weeks
    scale.format = FormatFor(scale.stepMs, oneDay);
    width = labelPixels(scale.format);
    // Round in local time: the offset from UTC at the range's start.
    const std::int64_t offset =
        static_cast<std::int64_t>(QDateTime::fromMSecsSinceEpoch(fromMs).offsetFromUtc()) * 1000;
    // Weeks begin on Mondays (the first of January 1970 was a Thursday).
    const std::int64_t origin = scale.stepMs % (7 * kDay) == 0 ? 4 * kDay : 0;
    std::int64_t tick =
        (FloorDiv(fromMs + offset - origin - 1, scale.stepMs) + 1) * scale.stepMs + origin - offset;
    for (; tick <= toMs; tick += scale.stepMs) {
        const double x = static_cast<double>(tick - fromMs) * plotPixels / span;
        if (x + width / 2 > plotPixels)
            break;
        scale.ticksMs.push_back(tick);
    }
    return scale;
}

}  // namespace pellicor
