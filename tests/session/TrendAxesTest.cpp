// The plot's axes: the value axis from the data with round ticks, the time axis on round local
// times with its last label inside the plot.

#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdlib>
#include <ctime>

#include "session/TrendAxes.h"

namespace pellicor {
namespace {

TEST(ValueScaleFor, RoundTicksFromTheDataNeverBelowZeroForValuesThatAreNot) {
    struct Case {
        double low;
        double high;
        ValueScale scale;
        bool whole = false;
    };
    const Case cases[] = {
        {24, 966, {0, 1000, 200, 6, 0}},  // raw ADC values: 0 to 1000, not -500 to 1500
        {0, 65535, {0, 80000, 20000, 5, 0}},
        {3, 3.5, {3, 3.5, 0.1, 6, 1}},
        {-3.2, 4.1, {-4, 6, 2, 6, 0}},
        {100.5, 101.5, {100.4, 101.6, 0.2, 7, 1}},
        {0.001, 0.0042, {0.001, 0.005, 0.001, 5, 3}},
        {66, 66, {55, 75, 5, 5, 0}},  // a flat line: in the middle
        {2, 2, {1.8, 2.2, 0.1, 5, 1}},
        {0, 0, {0, 1, 0.2, 6, 1}},
        {-50, -50, {-56, -44, 2, 7, 0}},
        {966, 24, {0, 1000, 200, 6, 0}},  // either order
        // Whole values (raw ones): whole ticks, integer labels.
        {24, 966, {0, 1000, 200, 6, 0}, true},
        {1, 3, {1, 3, 1, 3, 0}, true},
        {2, 2, {1, 3, 1, 3, 0}, true},
        {0, 0, {0, 1, 1, 2, 0}, true},
    };
    for (const Case& c : cases) {
        const ValueScale got = ValueScaleFor(c.low, c.high, c.whole);
        const std::string what =
            std::to_string(c.low) + ".." + std::to_string(c.high) + (c.whole ? " whole" : "");
        EXPECT_NEAR(got.low, c.scale.low, 1e-9) << what;
        EXPECT_NEAR(got.high, c.scale.high, 1e-9) << what;
        EXPECT_NEAR(got.step, c.scale.step, 1e-12) << what;
        EXPECT_EQ(got.ticks, c.scale.ticks) << what;
        EXPECT_EQ(got.decimals, c.scale.decimals) << what;
        if (c.scale.low == 0) {
            EXPECT_FALSE(std::signbit(got.low)) << what << " (no -0)";
        }
    }
}

// In India (UTC+05:30), so ticks on whole local hours are not on whole UTC hours.
class TimeScaleTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("TZ", "Asia/Kolkata", 1);
        tzset();
    }
    static void TearDownTestSuite() {
        unsetenv("TZ");
        tzset();
    }
    static std::int64_t Local(const char* text) {
        return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs)
            .toMSecsSinceEpoch();
    }
};

TEST_F(TimeScaleTest, TicksOnRoundLocalTimesAndTheLastLabelInsideThePlot) {
    struct Case {
        const char* from;
        const char* to;
        std::int64_t stepMs;
        std::vector<const char*> ticks;
        const char* format;
    };
    const Case cases[] = {
        // 10 s on 500 px: a second is 50 px, less than a label and a half (8 × 7 px × 1.5); the
        // label of 12:00:10 would run 13 px past the end.
        {"2024-05-01T12:00:00.300",
         "2024-05-01T12:00:10.300",
         2000,
         {"2024-05-01T12:00:02.000", "2024-05-01T12:00:04.000", "2024-05-01T12:00:06.000",
          "2024-05-01T12:00:08.000"},
         "HH:mm:ss"},
        {"2024-05-01T12:00:00.050",
         "2024-05-01T12:00:00.550",
         200,
         {"2024-05-01T12:00:00.200", "2024-05-01T12:00:00.400"},
         "HH:mm:ss.zzz"},
        {"2024-05-01T12:00:00.000",
         "2024-05-01T13:00:00.000",
         600'000,
         {"2024-05-01T12:00:00.000", "2024-05-01T12:10:00.000", "2024-05-01T12:20:00.000",
          "2024-05-01T12:30:00.000", "2024-05-01T12:40:00.000", "2024-05-01T12:50:00.000"},
         "HH:mm"},
        // A day from midnight to midnight: the labels carry the date; whole local hours.
        {"2024-05-01T00:00:00.000",
         "2024-05-02T00:00:00.000",
         6 * 3'600'000,
         {"2024-05-01T00:00:00.000", "2024-05-01T06:00:00.000", "2024-05-01T12:00:00.000",
          "2024-05-01T18:00:00.000"},
         "MM-dd HH:mm"},
        // Weeks begin on Mondays.
        {"2024-05-01T07:13:00.000",
         "2024-05-21T07:13:00.000",
         7 * 86'400'000,
         {"2024-05-06T00:00:00.000", "2024-05-13T00:00:00.000"},
         "yyyy-MM-dd"},
    };
    const auto labelPixels = [](const QString& format) {
        return 7.0 * static_cast<double>(format.size());
    };
    for (const Case& c : cases) {
        const TimeScale got = TimeScaleFor(Local(c.from), Local(c.to), 500, labelPixels);
        std::vector<std::int64_t> ticks;
        for (const char* t : c.ticks)
            ticks.push_back(Local(t));
        EXPECT_EQ(got.stepMs, c.stepMs) << c.from;
        EXPECT_EQ(got.ticksMs, ticks) << c.from;
        EXPECT_EQ(got.format, QString::fromLatin1(c.format)) << c.from;
    }
}

}  // namespace
}  // namespace pellicor
