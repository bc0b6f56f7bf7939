// Trends in the session, without any window: polling on the virtual clock (the bytes and their
// times), samples from every ADC reply, their rows, names and scales, and what Close Port and the
// next Open Port do to them. The simulated adapter answers on the virtual clock.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "link/Clock.h"
#include "session/AdapterSession.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/CoreTestApp.h"

namespace pellicor {
namespace {

ShortAddress Addr(std::uint16_t a) {
    return {static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
}

// 2024-05-01 10:00:00.000 UTC.
constexpr std::int64_t kWallStart = 1714557600000;

// What the line carried for one ADC request: its frame as hex and the time of its first byte.
struct Request {
    std::string hex;
    std::uint32_t atMs;
    bool operator==(const Request&) const = default;
};

void PrintTo(const Request& r, std::ostream* os) {
    *os << r.hex << "@" << r.atMs;
}

class TrendsSessionTest : public ::testing::Test {
  public:
    void SetUp() override {
        test::CoreTestApp();
        ASSERT_TRUE(dir.isValid());
        clock.setWallMs(kWallStart);
        model.setReplyDelay(5);
        // Three routers whose ADC values step through a list, one value a reply.
        const std::uint16_t nodes[] = {0x1a2b, 0x3c4d, 0x796f};
        for (std::size_t k = 0; k < 3; ++k) {
            SimNode node(Addr(nodes[k]),
                         IeeeAddress{static_cast<std::uint8_t>(k + 1), 0, 0, 0, 0, 0x4b, 0x12, 0},
                         kTypeRouter);
            node.wave = SimWave{SimWave::Shape::Steps,
                                0,
                                0,
                                0,
                                {static_cast<std::uint16_t>(0x100 * (k + 1) + 1),
                                 static_cast<std::uint16_t>(0x100 * (k + 1) + 2),
                                 static_cast<std::uint16_t>(0x100 * (k + 1) + 3)}};
            model.addNode(node, true);
        }
        ports.addPort("COM3", &model);
        session = std::make_unique<AdapterSession>(ports, clock, FileLocations(dir.path()));
        QObject::connect(&session->poller(), &AdcPoller::stopped,
                         [this](PollStop reason) { stops.push_back(reason); });
        QObject::connect(&session->poller(), &AdcPoller::missed,
                         [this](const ShortAddress& node, qint64 requestMs) {
                             missed.emplace_back(node, requestMs);
                         });
    }

    // The session goes first: its poller tells of its stop to the lists below.
    void TearDown() override { session.reset(); }

    void OpenAndDiscover() {
        ASSERT_FALSE(session->openPort("COM3", 1, 0, false).has_value());
        session->startDiscovery();
        ASSERT_TRUE(ports.advanceUntil([&] { return !session->jobRunning(); }, 60000));
        QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);  // the rows
        session->startReceiver();
        writesBefore = device()->writes().size();
    }

    FakeLink* device() const { return ports.openDevice("COM3"); }

    // Plays the event loop for ms: timers, the port, and the queued dispatch of what came in.
    void Run(std::uint32_t ms) {
        const std::uint32_t end = clock.nowMs() + ms;
        for (std::int32_t left; (left = static_cast<std::int32_t>(end - clock.nowMs())) > 0;) {
            ports.advance(std::min<std::uint32_t>(10, static_cast<std::uint32_t>(left)));
            QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
        }
    }

    // The ADC requests written since the discovery, each checked to have gone one byte per
    // write, all seven bytes at the same millisecond.
    std::vector<Request> AdcRequests() const {
        std::vector<Request> requests;
        const auto& writes = device()->writes();
        for (std::size_t k = writesBefore; k < writes.size(); ++k) {
            if (writes[k].bytes != std::vector<std::uint8_t>{0x02} || k + 7 > writes.size() ||
                writes[k + 2].bytes != std::vector<std::uint8_t>{0x4D}) {
                continue;
            }
            Request r{"", writes[k].atMs};
            for (std::size_t b = k; b < k + 7; ++b) {
                EXPECT_EQ(writes[b].bytes.size(), 1u);
                EXPECT_EQ(writes[b].atMs, writes[k].atMs);
                r.hex += QByteArray(reinterpret_cast<const char*>(writes[b].bytes.data()), 1)
                             .toHex()
                             .toStdString();
            }
            requests.push_back(r);
            k += 6;
        }
        return requests;
    }

    const TrendNode& Row(std::uint16_t address) {
        const int row = session->trends().find(Addr(address));
        EXPECT_GE(row, 0);
        return session->trends().node(std::max(row, 0));
    }

    QTemporaryDir dir;
    VirtualClock clock{1000};
    AdapterModel model;
    FakePortProvider ports{clock};
    std::unique_ptr<AdapterSession> session;
    std::size_t writesBefore = 0;
    std::vector<PollStop> stops;
    std::vector<std::pair<ShortAddress, qint64>> missed;
};

// Three nodes every 10 s for an hour: 360 rounds, each request exactly the ADC button's frame one
// byte per write, 100 ms apart in list order, every round 10 s after the one before to the
// millisecond; every reply a sample of its node at its arrival, with the simulator's value.
TEST_F(TrendsSessionTest, ThreeNodesEveryTenSecondsForAnHourHoldThePeriodAndTheGap) {
    OpenAndDiscover();
    const std::uint32_t t0 = clock.nowMs();
    const std::int64_t wall0 = clock.wallMs();
    ASSERT_TRUE(session->startPolling({Addr(0x1a2b), Addr(0x3c4d), Addr(0x796f)}, 10000));
    EXPECT_FALSE(session->poller().stretched());
    Run(3600000 - 1);

    const char* frames[] = {"02004d021a2b7e", "02004d023c4d3e", "02004d02796f59"};
    std::vector<Request> expected;
    for (std::uint32_t round = 0; round < 360; ++round) {
        for (std::uint32_t i = 0; i < 3; ++i)
            expected.push_back({frames[i], t0 + round * 10000 + i * 100});
    }
    EXPECT_EQ(AdcRequests(), expected);
    EXPECT_EQ(device()->writes().size() - writesBefore, 360u * 3u * 7u);

    const std::uint16_t addresses[] = {0x1a2b, 0x3c4d, 0x796f};
    for (std::size_t i = 0; i < 3; ++i) {
        const SampleSeries& samples = Row(addresses[i]).samples;
        ASSERT_EQ(samples.size(), 360u) << i;
        for (std::size_t round = 0; round < 360; ++round) {
            // Each reply arrives 5 ms after its request; the steps run 01, 02, 03, 01, ...
            ASSERT_EQ(samples.at(round),
                      (Sample{wall0 + static_cast<std::int64_t>(round * 10000 + i * 100 + 5),
                              static_cast<std::uint16_t>(0x100 * (i + 1) + 1 + round % 3)}))
                << i << " " << round;
        }
    }
    EXPECT_TRUE(missed.empty());
    EXPECT_TRUE(stops.empty());
    EXPECT_TRUE(session->poller().running());
}

// A node that never answers is asked every round all the same; each request without a reply is
// reported when the node's next request goes out, and the node gets no sample (never a zero).
TEST_F(TrendsSessionTest, ANodeThatNeverAnswersLeavesAGapAndTheOthersKeepTheirTimes) {
    OpenAndDiscover();
    const std::uint32_t t0 = clock.nowMs();
    const std::int64_t wall0 = clock.wallMs();
    ASSERT_TRUE(session->startPolling({Addr(0x1a2b), Addr(0x0bad), Addr(0x796f)}, 1000));
    Run(3500);

    EXPECT_EQ(AdcRequests(), (std::vector<Request>{{"02004d021a2b7e", t0},
                                                   {"02004d020bade9", t0 + 100},
                                                   {"02004d02796f59", t0 + 200},
                                                   {"02004d021a2b7e", t0 + 1000},
                                                   {"02004d020bade9", t0 + 1100},
                                                   {"02004d02796f59", t0 + 1200},
                                                   {"02004d021a2b7e", t0 + 2000},
                                                   {"02004d020bade9", t0 + 2100},
                                                   {"02004d02796f59", t0 + 2200},
                                                   {"02004d021a2b7e", t0 + 3000},
                                                   {"02004d020bade9", t0 + 3100},
                                                   {"02004d02796f59", t0 + 3200}}));
    EXPECT_EQ(missed, (std::vector<std::pair<ShortAddress, qint64>>{{Addr(0x0bad), wall0 + 100},
                                                                    {Addr(0x0bad), wall0 + 1100},
                                                                    {Addr(0x0bad), wall0 + 2100}}));
    EXPECT_EQ(session->trends().find(Addr(0x0bad)), -1);
    EXPECT_EQ(Row(0x1a2b).samples.size(), 4u);
    EXPECT_EQ(Row(0x796f).samples.size(), 4u);
}

// A file send starts between two requests of a round: nothing is polled while it runs (its bytes
// alone are on the line), and polling goes on at the next slot of the grid, which has not moved.
TEST_F(TrendsSessionTest, AJobInTheMiddlePausesPollingAndTheGridHolds) {
    OpenAndDiscover();
    const QString file = QDir(dir.path()).filePath("out.bin");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(400, 'x'));
    }
    const std::uint32_t t0 = clock.nowMs();
    std::size_t jobFirstWrite = 0;
    std::size_t jobEndWrite = 0;
    std::uint32_t jobEndMs = 0;
    QObject::connect(session.get(), &AdapterSession::jobStarted,
                     [&] { jobFirstWrite = device()->writes().size(); });
    QObject::connect(session.get(), &AdapterSession::jobEnded, [&] {
        jobEndWrite = device()->writes().size();
        jobEndMs = clock.nowMs();
    });
    ASSERT_TRUE(session->startPolling({Addr(0x1a2b), Addr(0x3c4d), Addr(0x796f)}, 1000));
    Run(1050);  // the first round, and the first request of the second
    session->startSend(Addr(0x796f), file);
    EXPECT_TRUE(session->poller().paused());
    ASSERT_TRUE(ports.advanceUntil([&] { return !session->jobRunning(); }, 60000));
    ASSERT_GT(jobEndMs, t0 + 2300) << "the send takes more than a round";
    Run(3000);

    // The job's writes are its own: the send request and the file's bytes.
    const auto& writes = device()->writes();
    std::vector<std::uint8_t> during;
    for (std::size_t k = jobFirstWrite; k < jobEndWrite; ++k)
        during.insert(during.end(), writes[k].bytes.begin(), writes[k].bytes.end());
    EXPECT_EQ(std::count(during.begin(), during.end(), 'x'), 400);
    const std::uint8_t adcStart[] = {0x02, 0x00, 0x4D};
    EXPECT_EQ(std::search(during.begin(), during.end(), std::begin(adcStart), std::end(adcStart)),
              during.end())
        << "no ADC request while the job runs";

    const std::vector<Request> requests = AdcRequests();
    ASSERT_GE(requests.size(), 6u);
    EXPECT_EQ(requests[0], (Request{"02004d021a2b7e", t0}));
    EXPECT_EQ(requests[1], (Request{"02004d023c4d3e", t0 + 100}));
    EXPECT_EQ(requests[2], (Request{"02004d02796f59", t0 + 200}));
    EXPECT_EQ(requests[3], (Request{"02004d021a2b7e", t0 + 1000}));
    // Afterwards every request sits on the grid of the start: rounds at t0 + k s, 100 ms apart.
    const std::uint32_t firstAfter = requests[4].atMs;
    EXPECT_GE(firstAfter, jobEndMs);
    EXPECT_LT(firstAfter, jobEndMs + 1000);
    for (std::size_t k = 4; k < requests.size(); ++k) {
        const std::uint32_t offset = (requests[k].atMs - t0) % 1000;
        EXPECT_TRUE(offset == 0 || offset == 100 || offset == 200) << requests[k].atMs;
        EXPECT_EQ(requests[k].hex, std::string(offset == 0     ? "02004d021a2b7e"
                                               : offset == 100 ? "02004d023c4d3e"
                                                               : "02004d02796f59"));
        if (k > 4) {
            EXPECT_GE(requests[k].atMs - requests[k - 1].atMs, 100u);
        }
    }
    EXPECT_TRUE(stops.empty());
}

// Close Port, Refresh, a lost port and a failed write stop polling with their reason, and nothing
// more is written.
TEST_F(TrendsSessionTest, PollingStopsAtClosePortALostPortOrAFailedWriteAndSaysWhy) {
    struct Case {
        const char* what;
        std::function<void(TrendsSessionTest&)> act;
        PollStop reason;
        const char* text;
    };
    const Case cases[] = {
        {"Close Port", [](TrendsSessionTest& t) { t.session->closePort(); }, PollStop::PortClosed,
         "Polling stopped: the port was closed"},
        {"Refresh", [](TrendsSessionTest& t) { t.session->refresh(); }, PollStop::PortClosed,
         "Polling stopped: the port was closed"},
        {"the port is lost", [](TrendsSessionTest& t) { t.model.dropLine(t.clock.nowMs() + 30); },
         PollStop::PortLost, "Polling stopped: the port is gone"},
        {"a write fails",
         [](TrendsSessionTest& t) {
             // The third byte of the next request.
             t.device()->setWriteFaults(WriteFaults::Call(t.device()->writes().size() + 3));
         },
         PollStop::WriteFailed, "Polling stopped: writefile error"},
    };
    for (const Case& c : cases) {
        SetUp();
        OpenAndDiscover();
        FakeLink* link = device();
        ASSERT_TRUE(session->startPolling({Addr(0x1a2b), Addr(0x3c4d)}, 1000));
        Run(1050);
        c.act(*this);
        Run(100);
        ASSERT_EQ(stops, std::vector<PollStop>{c.reason}) << c.what;
        EXPECT_EQ(PollStopText(stops[0]), c.text) << c.what;
        EXPECT_FALSE(session->poller().running()) << c.what;
        const std::size_t writes = link->writes().size();
        Run(5000);
        EXPECT_EQ(link->writes().size(), writes) << c.what;
        stops.clear();
        session.reset();
        model.clearRecords();
        model.restoreLine();
    }
}

// A period shorter than the nodes × 100 ms stretches to that; a request that runs late delays the
// rest of its round, not the next one; a round whose time has passed while the event loop was
// held up is given up, so nothing comes in a burst.
TEST_F(TrendsSessionTest, AShortPeriodStretchesAndLateRequestsNeverMoveTheGrid) {
    OpenAndDiscover();
    const std::uint32_t t0 = clock.nowMs();
    ASSERT_TRUE(
        session->startPolling({Addr(0x1a2b), Addr(0x3c4d), Addr(0x796f), Addr(0x0bad)}, 300));
    EXPECT_TRUE(session->poller().stretched());
    EXPECT_EQ(session->poller().effectivePeriodMs(), 400u);
    Run(800 - 1);
    std::vector<std::uint32_t> times;
    for (const Request& r : AdcRequests())
        times.push_back(r.atMs - t0);
    EXPECT_EQ(times, (std::vector<std::uint32_t>{0, 100, 200, 300, 400, 500, 600, 700}));

    // Three nodes every second; the first request of the second round is held up 150 ms by
    // whoever handles it, the first of the fourth round 2.5 s.
    session->stopPolling();
    writesBefore = device()->writes().size();
    Run(1000);
    const std::uint32_t t1 = clock.nowMs();
    int written = 0;
    QObject::connect(&session->poller(), &AdcPoller::requestWritten, [&] {
        ++written;
        if (written == 4)
            clock.sleepMs(150);
        if (written == 10)
            clock.sleepMs(2500);
    });
    ASSERT_TRUE(session->startPolling({Addr(0x1a2b), Addr(0x3c4d), Addr(0x796f)}, 1000));
    Run(8000 - 1);
    times.clear();
    for (const Request& r : AdcRequests())
        times.push_back(r.atMs - t1);
    EXPECT_EQ(times, (std::vector<std::uint32_t>{0, 100, 200,       //
                                                 1000, 1150, 1250,  //
                                                 2000, 2100, 2200,  //
                                                 3000,              //
                                                 6000, 6100, 6200, 7000, 7100, 7200}));
}

// Every ADC reply with a value is a sample of its node, whoever asked (the window's ADC button, an
// unasked reply, a node not in the lists); a shorter reply is none. The rows carry the IEEE
// address and name that the lists show, the scale from Trends.ini, and stay after Close Port until
// the next Open Port.
TEST_F(TrendsSessionTest, EveryAdcReplyIsASampleKeptUntilTheNextOpenPort) {
    {
        QFile ini(QDir(dir.path()).filePath("Manager.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[00124b0000000002]\n1=Tank, \"north\"\n2=9600\n3=0\n4=0\n");
        QFile trends(QDir(dir.path()).filePath("Trends.ini"));
        ASSERT_TRUE(trends.open(QIODevice::WriteOnly));
        trends.write(
            "[00124b0000000002]\nscale=0.5\noffset=-3\nunit=\xc2\xb0"
            "C\n");
    }
    OpenAndDiscover();
    TrendNodes& trends = session->trends();
    // The discovered nodes are listed in discovery order, named as their rows show them.
    ASSERT_EQ(trends.count(), 3);
    EXPECT_EQ(trends.node(0).label(), "Node 1 (1a2b)");
    EXPECT_EQ(trends.node(1).label(), "Tank, \"north\" (3c4d)");
    EXPECT_EQ(trends.node(1).ieeeText, "00124b0000000002");
    EXPECT_EQ(trends.node(1).scale, (TrendScale{0.5, -3,
                                                QString::fromUtf8("\xc2\xb0"
                                                                  "C")}));
    EXPECT_EQ(trends.node(0).scale, TrendScale{});

    const std::int64_t wall = clock.wallMs();
    ASSERT_TRUE(session->sendAdc(Addr(0x3c4d)));  // as the ADC button does
    Run(50);
    model.queueFrame(clock.nowMs(), CMD_ADC, {0x12, 0x34, 0x07});        // too short: no value
    model.queueFrame(clock.nowMs(), CMD_ADC, {0x12, 0x34, 0xff, 0xff});  // unasked, unlisted
    Run(50);
    EXPECT_EQ(Row(0x3c4d).samples.size(), 1u);
    EXPECT_EQ(Row(0x3c4d).samples.at(0), (Sample{wall + 5, 0x0201}));
    EXPECT_EQ(trends.data(trends.index(1, trendcolumn::kNewest)).toString(),
              QString::fromUtf8("253.5 \xc2\xb0"
                                "C"));
    ASSERT_EQ(trends.count(), 4);
    EXPECT_EQ(trends.node(3).label(), "1234");
    EXPECT_EQ(trends.node(3).samples.size(), 1u);
    EXPECT_EQ(trends.node(3).samples.at(0).raw, 0xffff);

    // A tick survives Close Port and comes back with the node after the next Open Port; the
    // samples stay until then.
    trends.setData(trends.index(0, trendcolumn::kNode), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(trends.tickedNodes(), std::vector<ShortAddress>{Addr(0x1a2b)});
    session->closePort();
    EXPECT_EQ(trends.count(), 4);
    EXPECT_EQ(trends.sampleCount(), 2u);
    EXPECT_EQ(trends.node(1).label(), "Tank, \"north\" (3c4d)");
    OpenAndDiscover();
    EXPECT_EQ(trends.count(), 3);
    EXPECT_EQ(trends.sampleCount(), 0u);
    EXPECT_EQ(trends.tickedNodes(), std::vector<ShortAddress>{Addr(0x1a2b)});
}

// A flood of ADC replies from short addresses nothing else knows makes at most 1,024 trend rows:
// every reply is logged as always, the log says once that no more rows are made, and rows that
// exist, discovered nodes and nodes that announce themselves keep taking samples. An announcement
// makes a node known, which frees a place.
TEST_F(TrendsSessionTest, NodesKnownOnlyFromAReplyHaveAtMost1024Rows) {
    OpenAndDiscover();
    QStringList log;
    QObject::connect(session.get(), &AdapterSession::logLine,
                     [&log](const QString& line, qint64) { log << line; });
    const QString capLine = QStringLiteral(
        "Trends: 1024 nodes are known only from their ADC replies, the most kept; replies from "
        "further unknown nodes are logged but get no trend row");
    for (int n = 0; n < 1100; ++n)
        model.queueAdc(clock.nowMs(), Addr(static_cast<std::uint16_t>(0x8000 + n)), {0x00, 0x05});
    Run(30'000);  // the line takes its time
    TrendNodes& trends = session->trends();
    EXPECT_EQ(trends.count(), 3 + 1024);
    EXPECT_EQ(trends.find(Addr(0x8000 + 1023)), 3 + 1023);
    EXPECT_EQ(trends.find(Addr(0x8000 + 1024)), -1);
    ASSERT_EQ(log.size(), 1101);
    EXPECT_EQ(log[1024], "\r\n8400 P0_0 ADC value:0005");
    EXPECT_EQ(log[1025], capLine);
    EXPECT_EQ(log.last(), "\r\n844b P0_0 ADC value:0005");

    const IeeeAddress ieee{9, 9, 9, 9, 0, 0x4b, 0x12, 0};
    model.queueAdc(clock.nowMs(), Addr(0x8000), {0x00, 0x06});
    model.queueAdc(clock.nowMs(), Addr(0x1a2b), {0x00, 0x06});
    model.queueAnnounce(clock.nowMs(), Addr(0x9999), ieee, kTypeRouter);
    model.queueAdc(clock.nowMs(), Addr(0x9999), {0x00, 0x06});
    model.queueAdc(clock.nowMs(), Addr(0x8000 + 1050), {0x00, 0x06});
    Run(30'000);  // the line takes its time
    EXPECT_EQ(Row(0x8000).samples.size(), 2u);
    EXPECT_EQ(Row(0x1a2b).samples.size(), 1u);
    EXPECT_EQ(Row(0x9999).samples.size(), 1u);
    EXPECT_EQ(Row(0x9999).ieeeText, "00124b0009090909");
    EXPECT_EQ(trends.find(Addr(0x8000 + 1050)), -1);
    EXPECT_EQ(log.count(capLine), 1);

    // Node 8001, known only from its reply, announces itself: the next unknown node gets a row.
    model.queueAnnounce(clock.nowMs(), Addr(0x8001), IeeeAddress{1, 8, 8, 8, 0, 0x4b, 0x12, 0},
                        kTypeRouter);
    model.queueAdc(clock.nowMs(), Addr(0x8000 + 1051), {0x00, 0x07});
    model.queueAdc(clock.nowMs(), Addr(0x8000 + 1052), {0x00, 0x07});
    Run(30'000);  // the line takes its time
    EXPECT_GE(trends.find(Addr(0x8000 + 1051)), 0);
    EXPECT_EQ(trends.find(Addr(0x8000 + 1052)), -1);
    EXPECT_EQ(log.count(capLine), 1);

    // The next Open Port starts afresh, and says it again when the cap is reached again.
    session->closePort();
    OpenAndDiscover();
    for (int n = 0; n < 1030; ++n)
        model.queueAdc(clock.nowMs(), Addr(static_cast<std::uint16_t>(0x8000 + n)), {0x00, 0x05});
    Run(30'000);  // the line takes its time
    EXPECT_EQ(trends.count(), 3 + 1024);
    EXPECT_EQ(log.count(capLine), 2);
}

// The scale columns edit Trends.ini: a section per IEEE address with scale, offset and unit;
// Manager.ini is not touched; a value that is no number or a file that cannot be written is
// reported and changes nothing.
TEST_F(TrendsSessionTest, ScalesAreKeptInTrendsIniBesideManagerIni) {
    OpenAndDiscover();
    TrendNodes& trends = session->trends();
    QStringList problems;
    QObject::connect(&trends, &TrendNodes::problem, [&](const QString& text) { problems << text; });
    EXPECT_TRUE(trends.setData(trends.index(0, trendcolumn::kScale), "0.0048828125", Qt::EditRole));
    EXPECT_TRUE(trends.setData(trends.index(0, trendcolumn::kUnit), "V", Qt::EditRole));
    EXPECT_FALSE(trends.setData(trends.index(0, trendcolumn::kOffset), "abc", Qt::EditRole));
    EXPECT_FALSE(trends.setData(trends.index(0, trendcolumn::kScale), "inf", Qt::EditRole));
    EXPECT_FALSE(trends.setData(trends.index(0, trendcolumn::kOffset), "nan", Qt::EditRole));
    EXPECT_EQ(problems, (QStringList{"\"abc\" is not a number", "\"inf\" is not a number",
                                     "\"nan\" is not a number"}));
    QFile ini(QDir(dir.path()).filePath("Trends.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), "[00124b0000000001]\nscale=0.0048828125\noffset=0\nunit=V\n");
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("Manager.ini")));
    EXPECT_EQ(trends.node(0).scaled(1024), 5.0);

    QFile::remove(ini.fileName());
    ASSERT_TRUE(QDir(dir.path()).mkdir("Trends.ini"));  // a folder where the file should be
    problems.clear();
    EXPECT_FALSE(trends.setData(trends.index(0, trendcolumn::kOffset), "1", Qt::EditRole));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith("Cannot write file \"" +
                                       QDir::toNativeSeparators(ini.fileName()) + "\": "))
        << problems[0].toStdString();
    EXPECT_EQ(trends.node(0).scale.offset, 0.0);
}

// A hand-edited Trends.ini: what reads as a number but is none ("inf", "nan") counts as missing.
TEST(TrendScalesFile, InfinityAndNanReadAsMissing) {
    QTemporaryDir dir;
    QFile ini(QDir(dir.path()).filePath("Trends.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(
        "[00124b0000000001]\nscale=inf\noffset=nan\n[00124b0000000002]\nscale=-INF\n"
        "offset=2.5\n");
    ini.close();
    const TrendScales scales(dir.path());
    EXPECT_EQ(scales.load("00124b0000000001").scale, 1.0);
    EXPECT_EQ(scales.load("00124b0000000001").offset, 0.0);
    EXPECT_EQ(scales.load("00124b0000000002").scale, 1.0);
    EXPECT_EQ(scales.load("00124b0000000002").offset, 2.5);
}

}  // namespace
}  // namespace pellicor
