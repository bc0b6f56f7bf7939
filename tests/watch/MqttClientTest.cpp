// The MQTT client against a real mosquitto: messages arrive in order at QoS 1, wait while the
// broker is away and go out when it is back, a full queue drops its oldest, and the waits between
// tries grow from 1 s to 60 s.

#include <gtest/gtest.h>

#include <set>

#include "Broker.h"
#include "link/Clock.h"
#include "support/CoreTestApp.h"
#include "support/SimProcess.h"
#include "watch/MqttClient.h"

namespace pellicor {
namespace {

using test::Broker;
using test::Subscriber;
using test::WaitUntil;

// Each client in a test needs an id of its own, because an MQTT broker drops the older connection
// when a second one arrives with the same id.
MqttOptions Options(int port, const char* id) {
    MqttOptions o;
    o.host = QStringLiteral("127.0.0.1");
    o.port = port;
    o.clientId = QString::fromLatin1(id);
    return o;
}

// The upper end is excluded: Numbers(0, 3) is "0 1 2". Comparing strings lets a failed test print
// both sequences in full.
std::string Numbers(int from, int to) {
    QByteArrayList out;
    for (int i = from; i < to; ++i)
        out.push_back(QByteArray::number(i));
    return out.join(' ').toStdString();
}

// Keeps repeated payloads, so it equals Numbers() only when each message came exactly once and in
// order.
std::string Joined(const std::vector<QByteArray>& payloads) {
    QByteArrayList out(payloads.begin(), payloads.end());
    return out.join(' ').toStdString();
}

// QoS 1 is "at least once": the broker may deliver a message again after its own restart. What
// counts is that each arrives, in order of first arrival.
std::string FirstSeen(const std::vector<QByteArray>& payloads) {
    // The payloads "0", "1", "1", "2", "0" become "0 1 2". A message whose first arrival is late
    // still shows up in the wrong place.
    QByteArrayList out;
    for (const QByteArray& p : payloads) {
        if (!out.contains(p))
            out.push_back(p);
    }
    return out.join(' ').toStdString();
}

// Counts what has arrived without letting a repeated delivery stand in for a missing message.
std::size_t Distinct(const std::vector<QByteArray>& payloads) {
    return std::set<QByteArray>(payloads.begin(), payloads.end()).size();
}

TEST(MqttUrl, Parses) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        bool tls;
    };
    // Without a port the scheme decides: 1883 for mqtt and 8883 for mqtts. In the rows that must
    // fail, host, port and tls are placeholders that are not compared.
    const Case cases[] = {
        {"mqtt://broker.local", true, "broker.local", 1883, false},
        {"mqtt://10.0.0.5:1884", true, "10.0.0.5", 1884, false},
        {"mqtts://broker.local", true, "broker.local", 8883, true},
        {"MQTT://h", true, "h", 1883, false},
        {"mqtt://user:secret@h", false, "", 0, false},  // no password on a command line
        {"http://h", false, "", 0, false},
        {"mqtt://", false, "", 0, false},
        {"mqtt://h/topic", false, "", 0, false},
        {"broker.local", false, "", 0, false},
    };
    for (const Case& c : cases) {
        MqttOptions o;
        QString error;
        EXPECT_EQ(ParseMqttUrl(QString::fromLatin1(c.url), &o, &error), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(o.host.toStdString(), c.host) << c.url;
            EXPECT_EQ(o.port, c.port) << c.url;
            EXPECT_EQ(o.tls, c.tls) << c.url;
        } else {
            // A refused URL must also come with a text that can be shown to the user.
            EXPECT_FALSE(error.isEmpty()) << c.url;
        }
    }
}

TEST(MqttClient, RetriesAfterAGrowingWait) {
    test::CoreTestApp();
    VirtualClock clock;
    // Nobody listens on this port.
    MqttClient client(clock, Options(test::FreeLoopbackPort(), "pellicor-retry"));
    std::vector<std::uint32_t> waits;
    // The signal carries the wait before the next try, which the loop below uses to move the
    // clock.
    QObject::connect(&client, &MqttClient::connectionFailed,
                     [&](const QString&, std::uint32_t ms) { waits.push_back(ms); });
    client.start();
    for (std::size_t k = 1; k <= 8; ++k) {
        // The connection attempt runs on a real socket, so its failure takes real time to arrive
        // even though the waits between tries are virtual.
        ASSERT_TRUE(WaitUntil([&] { return waits.size() >= k; }, 5000)) << k;
        // Advances by exactly the announced wait. After the first failure that is 1000 ms, which
        // must be enough to set off the second try.
        clock.advance(waits[k - 1]);
    }
    // The last advance allows a ninth try, whose failure may already have been recorded. The waits
    // double up to 32000; the next would be 64000 and is held at 60000.
    waits.resize(8);
    EXPECT_EQ(waits,
              (std::vector<std::uint32_t>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000}));
}

// The fixture gives each test a running broker with a port and a folder of its own. Clients and
// subscribers are locals of the test body, so they are gone before broker_ is.
class MqttBrokerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::CoreTestApp();
        // A skip in SetUp() also keeps the test body from running.
        if (!broker_.start())
            GTEST_SKIP() << "mosquitto is not installed (scripts/setup installs it)";
    }
    Broker broker_;
    RealClock clock_;
};

TEST_F(MqttBrokerTest, DeliversInOrderAndQueuesWhileTheBrokerIsAway) {
    // The session must be persistent: the Subscriber reconnects by itself but does not subscribe
    // again, so after the restart it depends on the subscription that the broker saved.
    Subscriber sub(broker_.port(), "test-sub", true);
    ASSERT_TRUE(sub.subscribe("t/#"));
    MqttClient client(clock_, Options(broker_.port(), "pellicor-order"));
    int connections = 0;
    // Adds 1 for a connection and 0 for a loss, so only the connections are counted.
    QObject::connect(&client, &MqttClient::connectedChanged, [&](bool up) { connections += up; });
    client.start();
    ASSERT_TRUE(WaitUntil([&] { return client.connected(); }));
    for (int i = 0; i < 100; ++i)
        client.publish("t/n", QByteArray::number(i), false);
    ASSERT_TRUE(WaitUntil([&] { return sub.payloads("t/n").size() >= 100; }));
    // The strict comparison holds here because the broker has not been restarted yet.
    EXPECT_EQ(Joined(sub.payloads("t/n")), Numbers(0, 100));

    broker_.stop();
    // Publishing only after the client has noticed the loss keeps all 100 messages in its queue,
    // which is what the count below checks.
    ASSERT_TRUE(WaitUntil([&] { return !client.connected(); }));
    for (int i = 100; i < 200; ++i)
        client.publish("t/n", QByteArray::number(i), false);
    EXPECT_EQ(client.queued(), 100u);
    // Comes up on the same port and persistence file, so client and subscriber find it again
    // without being told.
    ASSERT_TRUE(broker_.start());
    // The client comes back after its wait; the subscriber's session kept its subscription.
    // Messages delivered again count once: the wait is for 200 distinct ones.
    ASSERT_TRUE(WaitUntil([&] { return Distinct(sub.payloads("t/n")) >= 200; }, 15000))
        << sub.payloads("t/n").size() << " queued " << client.queued() << " connected "
        << client.connected() << " subscriber " << sub.connected() << "\n"
        << broker_.log().toStdString();
    // The subscriber can have all messages a little before the client's queue is empty, so this is
    // a wait of its own.
    ASSERT_TRUE(WaitUntil([&] { return client.queued() == 0; }));
    EXPECT_EQ(FirstSeen(sub.payloads("t/n")), Numbers(0, 200));
    EXPECT_EQ(connections, 2) << "one connection, and one after the broker came back";
    EXPECT_TRUE(client.stop(2000));
}

TEST_F(MqttBrokerTest, AFullQueueDropsItsOldest) {
    // The fixture has started the broker already; it is stopped so that nothing can leave the
    // queue while it fills.
    broker_.stop();
    MqttOptions options = Options(broker_.port(), "pellicor-full");
    options.queueLimit = 10;
    MqttClient client(clock_, options);
    client.start();
    for (int i = 0; i < 15; ++i)
        client.publish("t/full", QByteArray::number(i), true);
    // Of the messages 0 to 14 the queue keeps the newest ten, 5 to 14, and counts 0 to 4 as
    // dropped.
    EXPECT_EQ(client.queued(), 10u);
    EXPECT_EQ(client.dropped(), 5u);
    ASSERT_TRUE(broker_.start());
    Subscriber sub(broker_.port(), "test-sub-full", false);
    // Subscribing only after the queue has drained means that the broker hands over just the one
    // retained message, the last one published.
    ASSERT_TRUE(WaitUntil([&] { return client.queued() == 0; }, 15000));
    ASSERT_TRUE(sub.subscribe("t/full"));
    // Retained: the newest is kept by the broker.
    ASSERT_TRUE(WaitUntil([&] { return !sub.last("t/full").isEmpty(); }));
    EXPECT_EQ(sub.last("t/full"), "14");
    EXPECT_TRUE(client.stop(2000));
}

TEST_F(MqttBrokerTest, TheLastWillOnlyWhenTheClientIsLost) {
    Subscriber sub(broker_.port(), "test-sub-will", false);
    ASSERT_TRUE(sub.subscribe("w/#"));
    {
        MqttOptions options = Options(broker_.port(), "pellicor-clean");
        // The will uses the same topic as the normal messages, so one that was sent would replace
        // "stopping" as the last payload.
        options.willTopic = "w/clean";
        options.willPayload = "offline";
        MqttClient client(clock_, options);
        client.start();
        client.publish("w/clean", "online", true);
        ASSERT_TRUE(WaitUntil([&] { return sub.last("w/clean") == "online"; }));
        client.publish("w/clean", "stopping", true);
        // An orderly MQTT disconnect makes the broker discard the will. The block then destroys
        // the client, so its destructor falls under the check below as well.
        EXPECT_TRUE(client.stop(2000));
    }
    ASSERT_TRUE(WaitUntil([&] { return sub.last("w/clean") == "stopping"; }));
    // The condition is never true, so this is a plain pause of 300 ms in which a late will could
    // still arrive.
    test::WaitUntil([] { return false; }, 300);
    EXPECT_EQ(sub.last("w/clean"), "stopping") << "a clean stop sends no will";
}

// mqtts:// with --mqtt-ca: the broker's certificate is checked against the given authority (and
// its name against the host); one that another authority signed is refused.
TEST(MqttTls, ConnectsOnlyToABrokerTheGivenAuthoritySigned) {
    test::CoreTestApp();
    Broker broker;
    // Before start(), so that the broker reads the second listener with the rest of its
    // configuration.
    if (!broker.addTlsListener())
        GTEST_SKIP() << "openssl cannot make the test's certificates";
    if (!broker.start())
        GTEST_SKIP() << "mosquitto is not installed (scripts/setup installs it)";
    RealClock clock;
    // Listens on the plain port while the client publishes over TLS. Both listeners belong to one
    // broker, so a message that arrives here has come in through the encrypted one.
    Subscriber sub(broker.port(), "test-sub-tls", false);
    ASSERT_TRUE(sub.subscribe("tls/#"));

    MqttOptions options;
    QString error;
    ASSERT_TRUE(ParseMqttUrl(broker.tlsUrl(), &options, &error)) << error.toStdString();
    EXPECT_TRUE(options.tls);
    options.clientId = "pellicor-tls";
    options.caFile = broker.caFile();
    {
        MqttClient client(clock, options);
        client.start();
        ASSERT_TRUE(WaitUntil([&] { return client.connected(); }, 10000));
        client.publish("tls/n", "over TLS", false);
        ASSERT_TRUE(WaitUntil([&] { return sub.last("tls/n") == "over TLS"; }));
        EXPECT_TRUE(client.stop(2000));
    }

    // Host, port and TLS stay as they were for the client that got through; apart from the id only
    // the authority differs, so the refusal must come from the certificate check.
    options.clientId = "pellicor-tls-other";
    options.caFile = broker.otherCaFile();
    MqttClient refused(clock, options);
    QString reason;
    QObject::connect(&refused, &MqttClient::connectionFailed,
                     [&](const QString& why, std::uint32_t) { reason = why; });
    refused.start();
    // Waits for a reported failure first, as connected() is also false before the first try has
    // ended.
    ASSERT_TRUE(WaitUntil([&] { return !reason.isEmpty(); }, 10000));
    EXPECT_FALSE(refused.connected());
    refused.stop(0);
}

}  // namespace
}  // namespace pellicor
