// pellicor-cli watch from outside: the simulated adapter on a pseudo-terminal, a real mosquitto,
// a subscriber with a persistent session, and the program as a process of its own.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "Broker.h"
#include "support/CoreTestApp.h"
#include "support/SimProcess.h"

namespace pellicor {
namespace {

using test::Broker;
using test::SimProcess;
using test::Subscriber;
using test::WaitUntil;

// The section name is the node's IEEE address. Key 1 supplies the name that the first test expects
// back as the device name "Pump 1".
const char kManagerIni[] = "[00124b0001020304]\n1=Pump 1\n2=19200\n3=1\n4=2\n";
// With scale 0.01 and offset 0, the raw value 0x01ff (511) becomes 5.11 V, which the first test
// checks to the digit.
const char kTrendsIni[] = "[00124b0001020304]\nscale=0.01\noffset=0\nunit=V\n";

// A payload that is empty or not a JSON object gives an empty object, so a later look-up yields a
// default value and the expectation fails instead of the test crashing.
QJsonObject Json(const QByteArray& payload) {
    return QJsonDocument::fromJson(payload).object();
}

// Each test gets its own directory, broker, adapter and process. Members are destroyed in reverse
// order, so process_ ends before the adapter, the broker and the directory that it uses go away.
// Keep dir_ declared first.
class WatchE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        test::CoreTestApp();
        ASSERT_TRUE(dir_.isValid());
        // A portable copy: Manager.ini and Trends.ini beside it.
        program_ = dir_.filePath(QStringLiteral("pellicor-cli"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(PELLICOR_CLI_PATH), program_));
        // The execute bit is added to whatever permissions the copy already has; without it the
        // program could not be started.
        ASSERT_TRUE(
            QFile::setPermissions(program_, QFile::permissions(program_) | QFile::ExeOwner));
        for (const auto& [name, text] :
             {std::pair{"Manager.ini", kManagerIni}, std::pair{"Trends.ini", kTrendsIni}}) {
            // The file closes at the end of each pass, which flushes the text to disk before any
            // test starts the program.
            QFile f(dir_.filePath(QLatin1String(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        // GTEST_SKIP returns from SetUp, so without a broker the adapter is not started and the
        // test body does not run.
        if (!broker_.start())
            GTEST_SKIP() << "mosquitto is not installed (scripts/setup installs it)";
        // The link gives the pseudo-terminal a fixed path in the test's directory. The tests pass
        // that path to -p, and a restarted adapter can take it again.
        ASSERT_TRUE(
            sim_.start({"--delay", "2", "--link", dir_.filePath(QStringLiteral("adapter"))}))
            << sim_.errorOutput().toStdString();
    }

    // This returns a value, so it can only use EXPECT: ASSERT needs a void function. After a
    // failed start the test therefore runs on until its next ASSERT.
    QProcess* Start(const QStringList& args) {
        process_.setWorkingDirectory(dir_.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // In an AddressSanitizer build a leak report at exit would change the exit code, which
        // both tests require to be 0.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process_.setProcessEnvironment(env);
        process_.start(program_, args);
        EXPECT_TRUE(process_.waitForStarted(10000));
        return &process_;
    }
    // Reading drains the pipe, so the text is gathered in err_. Callers can then poll this
    // repeatedly and search or count over everything written since the start.
    QString Err() {
        err_ += QString::fromUtf8(process_.readAllStandardError());
        return err_;
    }

    QTemporaryDir dir_;
    QString program_;
    Broker broker_;
    SimProcess sim_{QStringLiteral(PELLICOR_SIM_PATH)};
    QProcess process_;
    QString err_;
};

TEST_F(WatchE2E, PollsPublishesGoesOfflineOutlivesTheBrokerAndKeepsEverySample) {
    const QString history = dir_.filePath(QStringLiteral("history.sqlite"));
    // The subscriptions are made before the program starts, because the comparison with the
    // history at the end needs every sample, including the first.
    Subscriber sub(broker_.port(), QStringLiteral("e2e-subscriber"), true);
    ASSERT_TRUE(sub.subscribe(QStringLiteral("pellicor/e2e/#")));
    ASSERT_TRUE(sub.subscribe(QStringLiteral("homeassistant/#")));

    // No node is named here, so the watch polls the end devices that its discovery finds. The
    // second test names one node instead.
    Start({"watch", "-p", dir_.filePath(QStringLiteral("adapter")), "--every", "1", "--name", "e2e",
           "--mqtt", broker_.url(), "--history", history});

    // The discovery's end devices, each with its Home Assistant configuration (retained).
    const QString pump = QStringLiteral("00124b0001020304");
    for (const char* ieee : {"00124b0001020304", "00124b0001000003", "00124b0001000004"}) {
        const QString topic =
            QStringLiteral("homeassistant/sensor/pellicor_%1/adc/config").arg(QLatin1String(ieee));
        ASSERT_TRUE(WaitUntil([&] { return !sub.last(topic).isEmpty(); }, 20000))
            << ieee << "\n"
            << Err().toStdString();
    }
    const QJsonObject config =
        Json(sub.last(QStringLiteral("homeassistant/sensor/pellicor_%1/adc/config").arg(pump)));
    EXPECT_EQ(config.value("unit_of_measurement").toString(), "V");
    EXPECT_EQ(config.value("device").toObject().value("name").toString(), "Pump 1");
    EXPECT_EQ(sub.last(QStringLiteral("pellicor/e2e/bridge/state")), "online");

    // Samples at the period: 1 s between a node's requests.
    const QString adc = QStringLiteral("pellicor/e2e/%1/adc").arg(pump);
    ASSERT_TRUE(WaitUntil([&] { return sub.payloads(adc).size() >= 3; }, 10000));
    {
        const auto samples = sub.payloads(adc);
        const QJsonObject first = Json(samples[0]);
        EXPECT_EQ(first.value("raw").toInt(), 0x01ff);
        EXPECT_DOUBLE_EQ(first.value("scaled").toDouble(), 5.11);
        EXPECT_EQ(first.value("unit").toString(), "V");
        const auto t0 = QDateTime::fromString(first.value("time").toString(), Qt::ISODateWithMs);
        const auto t1 =
            QDateTime::fromString(Json(samples[1]).value("time").toString(), Qt::ISODateWithMs);
        // The times come from the payloads, not from the arrival of the messages, so a slow broker
        // does not matter. Intervals from 750 to 1250 ms pass.
        EXPECT_NEAR(static_cast<double>(t0.msecsTo(t1)), 1000.0, 250.0);
    }

    // The node stops answering: offline after 3 polls without a reply.
    ASSERT_TRUE(sim_.command(QStringLiteral("silent 796f")).isEmpty());
    const QString availability = QStringLiteral("pellicor/e2e/%1/availability").arg(pump);
    // Three unanswered polls at one a second fit well within the 10 s limit.
    ASSERT_TRUE(WaitUntil([&] { return sub.last(availability) == "offline"; }, 10000))
        << Err().toStdString();
    // The default of true makes a missing key or an unreadable payload fail this check, where a
    // default of false would let it pass.
    EXPECT_FALSE(Json(sub.last(QStringLiteral("pellicor/e2e/%1").arg(pump)))
                     .value("available")
                     .toBool(true));
    EXPECT_TRUE(
        Err().contains(QStringLiteral("796f (00124b0001020304) offline: 3 polls without a reply")))
        << Err().toStdString();

    // The broker away for 5 s: the samples of that time wait and come afterwards.
    const QString other = QStringLiteral("pellicor/e2e/00124b0001000003/adc");
    broker_.stop();
    // The condition is never true, so this simply waits out the 5 s; its result is ignored on
    // purpose.
    WaitUntil([] { return false; }, 5000);
    ASSERT_TRUE(broker_.start());
    // The count uses a node that still answers, since the pump is silent by now. About 5 samples
    // build up in 5 s, so 8 more need both the backlog and fresh ones. A lost backlog would not
    // show here but in the comparison of the two sets below.
    const std::size_t before = sub.payloads(other).size();
    ASSERT_TRUE(WaitUntil([&] { return sub.payloads(other).size() >= before + 8; }, 30000))
        << Err().toStdString();

    // SIGTERM: offline, exit 0.
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    ASSERT_TRUE(process_.waitForFinished(20000));
    // A process ended by an unhandled SIGTERM would report CrashExit, so this shows that the
    // program caught the signal and shut down by itself.
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_.exitCode(), 0) << Err().toStdString();
    ASSERT_TRUE(WaitUntil(
        [&] { return sub.last(QStringLiteral("pellicor/e2e/bridge/state")) == "offline"; }));

    // Every sample is in the history and reached the subscriber.
    QProcess reader;
    reader.setWorkingDirectory(dir_.path());
    // The history is read by a second run of the program, after the first has ended and can add
    // nothing more.
    reader.start(program_, {"history", "--history", history, "--csv"});
    ASSERT_TRUE(reader.waitForFinished(20000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QStringList records = QString::fromUtf8(reader.readAllStandardOutput())
                                    .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records[0], "time,short address,IEEE address,name,raw,scaled");
    QSet<QString> stored;  // "ieee time" of every sample with a value
    int misses = 0;
    for (qsizetype i = 1; i < records.size(); ++i) {
        // Splitting at commas works because none of the names here needs quoting. Field 0 is the
        // time, 2 the IEEE address and 4 the raw value, which is empty for a missed poll.
        const QStringList f = records[i].split(QLatin1Char(','));
        ASSERT_EQ(f.size(), 6) << records[i].toStdString();
        if (f[4].isEmpty())
            ++misses;
        else
            stored.insert(f[2] + QLatin1Char(' ') + f[0]);
    }
    EXPECT_GE(misses, 3) << "the silent node's polls";
    QSet<QString> published;
    for (const test::Received& r : sub.messages()) {
        if (!r.topic.endsWith(QLatin1String("/adc")))
            continue;
        // Section 2 of "pellicor/e2e/<ieee>/adc" is the address. The Home Assistant topics end in
        // "/adc/config" and were passed over above.
        const QString ieee = r.topic.section(QLatin1Char('/'), 2, 2);
        published.insert(ieee + QLatin1Char(' ') + Json(r.payload).value("time").toString());
    }
    // Both sides are sets of "ieee time" texts, so a message delivered twice counts once. It also
    // requires the payload and the CSV to write a time in exactly the same way.
    EXPECT_EQ(published, stored) << "no sample missing at the subscriber, none that was not kept";
    // Two empty sets would be equal too, so a minimum size keeps the comparison meaningful.
    EXPECT_GE(stored.size(), 20);
}

TEST_F(WatchE2E, TheAdapterAwaySaysSoOnceAndTheWatchGoesOnWhenItIsBack) {
    const QString history = dir_.filePath(QStringLiteral("history.sqlite"));
    const QString port = dir_.filePath(QStringLiteral("adapter"));
    Start({"watch", "-p", port, "--every", "1", "--history", history, "796f"});
    ASSERT_TRUE(WaitUntil([&] { return Err().contains("polling 1 every 1 s"); }, 20000))
        << Err().toStdString();

    // Two requests written: the first one's reply (2 ms after it) is in.
    const auto requests = [&] { return sim_.requests().filter(QStringLiteral("02004d")).size(); };
    ASSERT_TRUE(WaitUntil([&] { return requests() >= 2; }, 10000));
    // Taken before the kill, so a sample older than this surely came from the first adapter.
    const qint64 killedMs = QDateTime::currentMSecsSinceEpoch();
    sim_.kill();  // the adapter unplugged
    ASSERT_TRUE(WaitUntil([&] { return Err().contains("trying again every 5 s"); }, 10000))
        << Err().toStdString();
    WaitUntil([] { return false; }, 6000);  // a try or two in vain
    ASSERT_TRUE(sim_.start({"--delay", "2", "--link", port}));
    // Taken after the restart, so a later sample surely came from the new adapter. One that falls
    // between the two marks counts for neither side.
    const qint64 backMs = QDateTime::currentMSecsSinceEpoch();
    // The gathered text still holds the line from the first start, so the second occurrence marks
    // the end of the new discovery.
    ASSERT_TRUE(WaitUntil([&] { return Err().count("polling 1 every 1 s") == 2; }, 20000))
        << Err().toStdString();
    EXPECT_EQ(Err().count("trying again every 5 s"), 1) << "said once: " << Err().toStdString();
    EXPECT_TRUE(Err().contains("the adapter is back on " + port)) << Err().toStdString();
    // Polling goes on after the new discovery.
    ASSERT_TRUE(WaitUntil([&] { return requests() >= 2; }, 10000));

    ::kill(static_cast<pid_t>(process_.processId()), SIGINT);
    ASSERT_TRUE(process_.waitForFinished(20000));
    EXPECT_EQ(process_.exitCode(), 0) << Err().toStdString();
    QProcess reader;
    reader.start(program_, {"history", "--history", history, "796f", "--json"});
    ASSERT_TRUE(reader.waitForFinished(20000));
    const QJsonArray samples = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    int before = 0;
    int after = 0;
    for (const QJsonValue& v : samples) {
        if (v.toObject().value("raw").isNull())
            continue;
        const qint64 at =
            QDateTime::fromString(v.toObject().value("time").toString(), Qt::ISODateWithMs)
                .toMSecsSinceEpoch();
        // Only samples with a value get here, so polls missed while the adapter was away cannot
        // satisfy either count.
        before += at < killedMs ? 1 : 0;
        after += at > backMs ? 1 : 0;
    }
    EXPECT_GE(before, 1) << "a value before the adapter went away";
    EXPECT_GE(after, 1) << "and one after it came back, in the same history";
}

}  // namespace
}  // namespace pellicor
