// The trends' data on its own: the series' storage, the decimation the plot draws from, and the
// CSV format (fields, times, the merged file).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>

#include "session/SampleSeries.h"
#include "session/TrendCsv.h"
#include "session/TrendNodes.h"
#include "support/CoreTestApp.h"

namespace pellicor {
namespace {

// The samples in order; an entry marked gap is a request that got no reply.
SampleSeries SeriesOf(const std::vector<Sample>& samples) {
    SampleSeries series;
    for (const Sample& s : samples) {
        if (s.gap)
            series.appendGap(s.timeMs);
        else
            series.append(s.timeMs, s.raw);
    }
    return series;
}

constexpr Sample Miss(std::int64_t timeMs) {
    return {timeMs, 0, true};
}

TEST(SampleSeries, HoldsSamplesAcrossBlocksAndFindsTimes) {
    SampleSeries series;
    for (std::int64_t k = 0; k < 10000; ++k)
        series.append(1000 + 10 * k, static_cast<std::uint16_t>(k));
    ASSERT_EQ(series.size(), 10000u);
    EXPECT_EQ(series.at(4095), (Sample{1000 + 40950, 4095}));
    EXPECT_EQ(series.at(4096), (Sample{1000 + 40960, 4096}));
    EXPECT_EQ(series.back(), (Sample{1000 + 99990, 9999}));
    EXPECT_EQ(series.lowerBound(0), 0u);
    EXPECT_EQ(series.lowerBound(1000), 0u);
    EXPECT_EQ(series.lowerBound(1001), 1u);
    EXPECT_EQ(series.lowerBound(1000 + 40960), 4096u);
    EXPECT_EQ(series.lowerBound(1000 + 40955), 4096u);
    EXPECT_EQ(series.lowerBound(1000 + 99990), 9999u);
    EXPECT_EQ(series.lowerBound(1000 + 99991), 10000u);
    // At most 16 bytes a sample, and 10 once the blocks are full.
    EXPECT_LE(series.memoryBytes(), 16u * series.size());
    // A wall clock set back: the sample keeps the time of the one before, so times never go
    // backwards.
    series.append(5, 7);
    EXPECT_EQ(series.back(), (Sample{1000 + 99990, 7}));
}

// A node with few samples costs little: the first block starts with room for 64 samples and
// doubles up to 4,096, keeping every sample, summary and time as it grows; the blocks after it
// are whole. Each size is checked against the samples appended.
TEST(SampleSeries, TheFirstBlockGrowsFromSixtyFourSamplesAndKeepsThemAll) {
    struct Case {
        std::size_t samples;
        std::size_t maxBytes;
    };
    for (const Case c :
         {Case{1, 1023}, Case{64, 1023}, Case{65, 2047}, Case{200, 4095}, Case{4095, 48 * 1024},
          Case{4096, 48 * 1024}, Case{4097, 96 * 1024}, Case{9000, 144 * 1024}}) {
        SCOPED_TRACE(c.samples);
        SampleSeries series;
        std::vector<Sample> kept;
        std::mt19937 random(static_cast<unsigned>(c.samples));
        for (std::size_t k = 0; k < c.samples; ++k) {
            const Sample s{1000 + static_cast<std::int64_t>(k / 3) * 7,
                           static_cast<std::uint16_t>(random() % 1000)};
            series.append(s.timeMs, s.raw);
            kept.push_back(s);
        }
        EXPECT_LE(series.memoryBytes(), c.maxBytes);
        ASSERT_EQ(series.size(), c.samples);
        for (std::size_t k = 0; k < c.samples; ++k)
            ASSERT_EQ(series.at(k), kept[k]) << k;
        // The summaries of every run, across the sizes the first block had.
        for (std::size_t first : {0u, 1u, 63u, 64u, 127u, 128u, 1000u, 4095u, 4096u}) {
            if (first >= c.samples)
                continue;
            const auto [low, high] = series.minMaxIn(first, c.samples);
            const auto begin = kept.begin() + static_cast<std::ptrdiff_t>(first);
            const auto byRaw = [](const Sample& a, const Sample& b) { return a.raw < b.raw; };
            EXPECT_EQ(low, static_cast<std::size_t>(std::min_element(begin, kept.end(), byRaw) -
                                                    kept.begin()));
            EXPECT_EQ(high, static_cast<std::size_t>(std::max_element(begin, kept.end(), byRaw) -
                                                     kept.begin()));
            const std::int64_t time = kept[first].timeMs + 1;
            const auto found =
                std::lower_bound(kept.begin(), kept.end(), time,
                                 [](const Sample& s, std::int64_t t) { return s.timeMs < t; });
            const auto expected = static_cast<std::size_t>(found - kept.begin());
            EXPECT_EQ(series.lowerBound(time), expected);
            EXPECT_EQ(series.lowerBoundFrom(time, first), expected);
        }
    }
}

// The search onward from a position finds what a search from the start finds, also where many
// samples share a time (a wall clock set back) across runs of 64 and blocks of 4,096.
TEST(SampleSeries, SearchingOnwardFindsTheFirstSampleAtOrAfterATime) {
    SampleSeries series;
    std::vector<std::int64_t> times;
    for (std::int64_t k = 0; k < 9000; ++k) {
        // Steps of 10 ms, with a stretch of one time from 4,000 to 4,200 and from 8,150 to 8,250.
        const std::int64_t t = k >= 4000 && k < 4200   ? 40000
                               : k >= 8150 && k < 8250 ? 81500
                                                       : 10 * k;
        series.append(t, 0);
        times.push_back(series.timeAt(static_cast<std::size_t>(k)));
    }
    for (const std::size_t from : {0u, 1u, 63u, 64u, 3999u, 4096u, 4150u, 8191u, 8200u, 8999u}) {
        for (const std::int64_t t : {-5L, 0L, 5L, 640L, 39990L, 40000L, 40001L, 41990L, 42000L,
                                     81490L, 81500L, 81501L, 89990L, 89991L}) {
            const auto expected = static_cast<std::size_t>(
                std::max(std::lower_bound(times.begin(), times.end(), t) - times.begin(),
                         static_cast<std::ptrdiff_t>(from)));
            EXPECT_EQ(series.lowerBoundFrom(t, from), expected) << from << " " << t;
        }
    }
}

// Each case: samples, a range and a number of columns, and what the plot gets.
TEST(DecimateMinMax, EveryColumnKeepsItsMinimumAndMaximum) {
    struct Case {
        const char* what;
        std::vector<Sample> samples;
        std::int64_t from;
        std::int64_t to;
        int columns;
        std::vector<Sample> drawn;
    };
    const Case cases[] = {
        {"no samples", {}, 0, 100, 10, {}},
        {"fewer than two a column: every one",
         {{0, 5}, {10, 6}, {20, 7}},
         0,
         20,
         2,
         {{0, 5}, {10, 6}, {20, 7}}},
        {"the neighbours just outside the range are kept, so the line reaches the edges",
         {{0, 1}, {50, 2}, {60, 3}, {200, 4}},
         40,
         100,
         10,
         {{0, 1}, {50, 2}, {60, 3}, {200, 4}}},
        {"two columns of five: each its minimum and maximum, in the order they came",
         {{0, 5}, {1, 9}, {2, 1}, {3, 5}, {4, 5}, {5, 2}, {6, 2}, {7, 8}, {8, 3}, {9, 2}},
         0,
         9,
         2,
         {{1, 9}, {2, 1}, {5, 2}, {7, 8}}},
        {"a flat column gives one point",
         {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 1}, {6, 9}, {7, 5}, {8, 5}, {9, 5}},
         0,
         9,
         2,
         {{0, 4}, {5, 1}, {6, 9}}},
        {"a column without samples gives nothing (a gap is no zero)",
         {{0, 3}, {1, 4}, {2, 3}, {3, 4}, {4, 3}, {5, 4}, {26, 7}, {27, 8}, {28, 7}, {29, 8}},
         0,
         29,
         3,
         {{0, 3}, {1, 4}, {26, 7}, {27, 8}}},
    };
    for (const Case& c : cases) {
        std::vector<Sample> drawn;
        DecimateMinMax(SeriesOf(c.samples), c.from, c.to, c.columns, drawn);
        EXPECT_EQ(drawn, c.drawn) << c.what;
    }
}

// A day at 1 Hz (86,400 samples of noise) on 800 columns, with a spike one sample wide up and one
// down: both survive, every column keeps its extremes, and the plot gets at most two points a
// column.
TEST(DecimateMinMax, ASpikeOneSampleWideSurvives) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(1000, 1100);
    SampleSeries series;
    std::vector<Sample> all;
    for (std::int64_t k = 0; k < 86400; ++k) {
        auto raw = static_cast<std::uint16_t>(noise(random));
        if (k == 43210)
            raw = 65535;
        if (k == 12345)
            raw = 0;
        series.append(k * 1000, raw);
        all.push_back({k * 1000, raw});
    }
    const int columns = 800;
    std::vector<Sample> drawn;
    DecimateMinMax(series, 0, 86399 * 1000, columns, drawn);
    EXPECT_LE(drawn.size(), 2u * columns);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), Sample{43210000, 65535}), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), Sample{12345000, 0}), drawn.end());
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end(), [](const Sample& a, const Sample& b) {
        return a.timeMs < b.timeMs;
    }));
    // Column by column, the drawn points hold the column's minimum and maximum.
    const std::int64_t span = 86399 * 1000 + 1;
    for (int c = 0; c < columns; ++c) {
        std::uint16_t low = 65535;
        std::uint16_t high = 0;
        std::uint16_t drawnLow = 65535;
        std::uint16_t drawnHigh = 0;
        for (const Sample& s : all) {
            if (s.timeMs * columns / span == c) {
                low = std::min(low, s.raw);
                high = std::max(high, s.raw);
            }
        }
        for (const Sample& s : drawn) {
            if (s.timeMs * columns / span == c) {
                drawnLow = std::min(drawnLow, s.raw);
                drawnHigh = std::max(drawnHigh, s.raw);
            }
        }
        ASSERT_EQ(drawnLow, low) << c;
        ASSERT_EQ(drawnHigh, high) << c;
    }
}

// A missed reply is held between the samples around it, at the request's time; misses in a row
// are one gap; the node is silent until a sample comes after its last gap.
TEST(SampleSeries, HoldsMissedRepliesAsGapsAndKnowsASilentNode) {
    SampleSeries series;
    EXPECT_EQ(series.silentSince(), std::nullopt);
    series.appendGap(500);  // no reply before any sample
    EXPECT_EQ(series.silentSince(), 500);
    series.append(1000, 7);
    EXPECT_EQ(series.silentSince(), std::nullopt);
    series.appendGap(2000);
    series.appendGap(3000);
    EXPECT_EQ(series.silentSince(), 2000);
    series.append(1500, 8);  // a clock set back: not before the gap
    series.appendGap(900);   // nor a gap before the sample
    EXPECT_EQ(series.size(), 2u);
    EXPECT_EQ(series.back(), (Sample{2000, 8}));
    EXPECT_EQ(series.gaps(), (std::vector<SampleSeries::Gap>{{0, 500}, {1, 2000}, {2, 2000}}));
    EXPECT_EQ(series.silentSince(), 2000);
    series.clear();
    EXPECT_TRUE(series.gaps().empty());
    EXPECT_EQ(series.silentSince(), std::nullopt);
}

// Each case: samples and misses, a range and columns, and what the plot gets: a gap marker
// wherever the line must break, with or without decimation.
TEST(DecimateMinMax, KeepsEveryGapBetweenThePointsItDraws) {
    struct Case {
        const char* what;
        std::vector<Sample> samples;
        std::int64_t from;
        std::int64_t to;
        int columns;
        std::vector<Sample> drawn;
    };
    const Case cases[] = {
        {"every sample, the miss between them",
         {{0, 5}, {1000, 6}, Miss(2000), Miss(3000), {4000, 7}, {5000, 8}},
         0,
         5000,
         10,
         {{0, 5}, {1000, 6}, Miss(2000), {4000, 7}, {5000, 8}}},
        {"a silent node: the gap ends the line",
         {{0, 5}, {1000, 6}, Miss(2000)},
         0,
         5000,
         10,
         {{0, 5}, {1000, 6}, Miss(2000)}},
        {"a miss before the first sample draws nothing",
         {Miss(0), {1000, 6}, {2000, 7}},
         0,
         5000,
         10,
         {{1000, 6}, {2000, 7}}},
        {"a gap between the neighbour before the range and the range",
         {{0, 1}, Miss(10), {50, 2}, {60, 3}, Miss(150), {200, 4}},
         40,
         100,
         10,
         {{0, 1}, Miss(10), {50, 2}, {60, 3}, Miss(150), {200, 4}}},
        {"decimated: a column with a gap keeps its extremes on both sides",
         {{0, 5}, {1, 9}, {2, 1}, Miss(3), {3, 5}, {4, 5}, {5, 2}, {6, 2}, {7, 8}, {8, 3}, {9, 2}},
         0,
         9,
         2,
         {{1, 9}, {2, 1}, Miss(3), {3, 5}, {5, 2}, {7, 8}}},
        {"decimated: a gap at a column's start, and several in one column",
         {{0, 5},
          {1, 9},
          {2, 1},
          {3, 5},
          {4, 5},
          Miss(5),
          {5, 2},
          {6, 4},
          Miss(6),
          {7, 8},
          Miss(7),
          {8, 3},
          {9, 2}},
         0,
         9,
         2,
         {{1, 9}, {2, 1}, Miss(5), {5, 2}, {7, 8}, Miss(7), {8, 3}, {9, 2}}},
    };
    for (const Case& c : cases) {
        std::vector<Sample> drawn;
        DecimateMinMax(SeriesOf(c.samples), c.from, c.to, c.columns, drawn);
        EXPECT_EQ(drawn, c.drawn) << c.what;
    }
}

// A day at 1 Hz with a reply missed every 10 minutes, on 800 columns: every miss is still a gap
// in the plot, and the points stay within a few a column.
TEST(DecimateMinMax, ADaysMissesAllSurviveDecimation) {
    SampleSeries series;
    int misses = 0;
    for (std::int64_t k = 0; k < 86400; ++k) {
        if (k % 600 == 300) {
            series.appendGap(k * 1000);
            ++misses;
        } else {
            series.append(k * 1000, static_cast<std::uint16_t>(k % 1000));
        }
    }
    std::vector<Sample> drawn;
    DecimateMinMax(series, 0, 86399 * 1000, 800, drawn);
    EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](const Sample& s) { return s.gap; }),
              misses);
    EXPECT_LE(drawn.size(), 4u * 800);
}

class TrendCsvTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Central European time: +01:00 in winter, +02:00 in summer.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    static void TearDownTestSuite() {
        unsetenv("TZ");
        tzset();
    }
};

TEST_F(TrendCsvTest, FieldsAreQuotedAsRfc4180Says) {
    const std::pair<QString, QString> cases[] = {
        {"Tank 1", "Tank 1"},
        {"", ""},
        {"Tank, north", "\"Tank, north\""},
        {"the \"big\" one", "\"the \"\"big\"\" one\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\nfeed", "\"line\nfeed\""},
        {QString::fromUtf8("K\xc3\xbchlhaus \xe2\x84\x96"
                           "3"),
         QString::fromUtf8("K\xc3\xbchlhaus \xe2\x84\x96"
                           "3")},
        {" spaces stay ", " spaces stay "},
    };
    for (const auto& [field, written] : cases)
        EXPECT_EQ(CsvField(field), written) << field.toStdString();
}

TEST_F(TrendCsvTest, TimesAreLocalIso8601WithMillisecondsAndTheOffset) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {1714557600005, "2024-05-01T12:00:00.005+02:00"},  // summer
        {1704067199999, "2024-01-01T00:59:59.999+01:00"},  // winter, the last ms of a second
        {1711846799000, "2024-03-31T01:59:59.000+01:00"},  // the last second before the change
        {1711846800000, "2024-03-31T03:00:00.000+02:00"},  // clocks forward
        {0, "1970-01-01T01:00:00.000+01:00"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(CsvTime(ms), text) << ms;
}

TEST_F(TrendCsvTest, RecordsCarryRawAndScaledValuesOrNothingForAMissedReply) {
    EXPECT_EQ(CsvHeader(), "time,short address,IEEE address,name,raw,scaled\r\n");
    EXPECT_EQ(CsvRecord(1714557600005, "796f", "00124b0001020304", "Tank, \"north\"", 511,
                        TrendScale{0.0048828125, -1, "V"}),
              "2024-05-01T12:00:00.005+02:00,796f,00124b0001020304,\"Tank, \"\"north\"\"\",511,"
              "1.4951171875\r\n");
    EXPECT_EQ(CsvRecord(1714557600005, "796f", "", "", 65535, TrendScale{}),
              "2024-05-01T12:00:00.005+02:00,796f,,,65535,65535\r\n");
    EXPECT_EQ(CsvRecord(1714557600005, "0bad", "", "", std::nullopt, TrendScale{}),
              "2024-05-01T12:00:00.005+02:00,0bad,,,,\r\n");
}

// The file: UTF-8, the header, every node's samples merged in time order (same millisecond: row
// order), all of them or a range with both ends included.
TEST_F(TrendCsvTest, TheFileMergesTheNodesInTimeOrder) {
    test::CoreTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TrendNodes nodes(dir.path());
    nodes.addSample({0x79, 0x6f}, 1714557600000, 1);
    nodes.addSample({0x79, 0x6f}, 1714557602000, 3);
    nodes.addSample({0x1a, 0x2b}, 1714557601000, 2);
    nodes.addSample({0x1a, 0x2b}, 1714557602000, 4);
    nodes.setIdentity(1, "00124b0001000001",
                      QString::fromUtf8("Pumpe S\xc3\xbc"
                                        "d"));
    const QString path = QDir(dir.path()).filePath("trends.csv");

    QString error;
    ASSERT_TRUE(WriteTrendCsv(nodes, path, std::nullopt, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              "time,short address,IEEE address,name,raw,scaled\r\n"
              "2024-05-01T12:00:00.000+02:00,796f,,,1,1\r\n"
              "2024-05-01T12:00:01.000+02:00,1a2b,00124b0001000001,Pumpe S\xc3\xbc"
              "d,2,2\r\n"
              "2024-05-01T12:00:02.000+02:00,796f,,,3,3\r\n"
              "2024-05-01T12:00:02.000+02:00,1a2b,00124b0001000001,Pumpe S\xc3\xbc"
              "d,4,4\r\n");
    file.close();

    ASSERT_TRUE(WriteTrendCsv(nodes, path, TimeRange{1714557601000, 1714557602000}, &error));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("\r\n"), 4);
    file.close();

    // A file that cannot be made names itself and the reason.
    const QString bad = QDir(dir.path()).filePath("missing/trends.csv");
    EXPECT_FALSE(WriteTrendCsv(nodes, bad, std::nullopt, &error));
    EXPECT_TRUE(error.startsWith("Cannot create file \"" + QDir::toNativeSeparators(bad) + "\": "))
        << error.toStdString();
}

}  // namespace
}  // namespace pellicor
