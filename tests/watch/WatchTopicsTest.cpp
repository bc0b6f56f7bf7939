// The topics and payloads the watch publishes, key by key.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "watch/WatchTopics.h"

namespace pellicor {
namespace {

QJsonObject Json(const QByteArray& payload) {
    return QJsonDocument::fromJson(payload).object();
}

TEST(WatchTopics, Topics) {
    const QString ieee = QStringLiteral("00124B0001020304");  // shown in lower case
    // Each case pairs the built text with the expected one. The address goes in with capitals, so
    // every topic that contains it also checks the change to lower case.
    const std::pair<QString, const char*> cases[] = {
        {BridgeStateTopic("ttyUSB0"), "pellicor/ttyUSB0/bridge/state"},
        {BridgeDroppedTopic("ttyUSB0"), "pellicor/ttyUSB0/bridge/dropped"},
        {NodeTopic("ttyUSB0", ieee), "pellicor/ttyUSB0/00124b0001020304"},
        {AvailabilityTopic("ttyUSB0", ieee), "pellicor/ttyUSB0/00124b0001020304/availability"},
        {AdcTopic("ttyUSB0", ieee), "pellicor/ttyUSB0/00124b0001020304/adc"},
        {DiscoveryTopic(ieee), "homeassistant/sensor/pellicor_00124b0001020304/adc/config"},
        {DefaultBridgeName("/dev/ttyUSB0"), "ttyUSB0"},
        {DefaultBridgeName("ttyACM1"), "ttyACM1"},
    };
    // Converting to std::string makes EXPECT_EQ compare the contents with the C string and print
    // both readably on failure.
    for (const auto& [got, want] : cases)
        EXPECT_EQ(got.toStdString(), want);
    // A slash would add a topic level, and + and # are MQTT wildcards, which may not appear in a
    // topic that is published to. Empty text and control characters are refused as well, while
    // spaces and hyphens are accepted.
    for (const char* bad : {"", "a/b", "a+", "#", "tab\there"})
        EXPECT_FALSE(IsTopicLevel(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(IsTopicLevel(QStringLiteral("pump-house 1")));
}

TEST(WatchTopics, Payloads) {
    // The time 1714557600005 is 2024-05-01 10:00:00.005 UTC. The node is unavailable but has a
    // last_seen, so the two are checked independently of each other.
    WatchedNode node{"796f", "00124b0001020304",         "end device", "1a2b", "Tank <1>",
                     false,  std::int64_t{1714557600005}};
    const QJsonObject n = Json(NodePayload(node));
    EXPECT_EQ(n.value("short").toString(), "796f");
    EXPECT_EQ(n.value("ieee").toString(), "00124b0001020304");
    EXPECT_EQ(n.value("type").toString(), "end device");
    EXPECT_EQ(n.value("parent").toString(), "1a2b");
    EXPECT_EQ(n.value("name").toString(), "Tank <1>");
    EXPECT_FALSE(n.value("available").toBool());
    EXPECT_TRUE(n.value("last_seen").toString().startsWith("2024-05-01T"));
    // Empty texts and a missing time must become JSON null, not empty strings.
    const QJsonObject none =
        Json(NodePayload({"1a2b", "00124b0001000001", "router", "", "", true, std::nullopt}));
    EXPECT_TRUE(none.value("parent").isNull());  // the adapter's own
    EXPECT_TRUE(none.value("name").isNull());
    EXPECT_TRUE(none.value("last_seen").isNull());

    // 511 × 0.01 − 1.0 = 4.11, so a lost offset would show up as 5.11. The pattern for the time
    // leaves day, hour and minute open because they depend on the machine's time zone; the seconds
    // and milliseconds stay 00.005 in each zone with a whole-minute offset.
    const QJsonObject adc = Json(AdcPayload(1714557600005, 511, {0.01, -1.0, "V"}));
    EXPECT_EQ(adc.value("raw").toInt(), 511);
    EXPECT_DOUBLE_EQ(adc.value("scaled").toDouble(), 4.11);
    EXPECT_EQ(adc.value("unit").toString(), "V");
    // ISO 8601 with the offset, as the CSV writes it.
    EXPECT_TRUE(adc.value("time").toString().contains(
        QRegularExpression("^2024-05-0[12]T\\d\\d:\\d\\d:00\\.005([+-]\\d\\d:\\d\\d)$")))
        << adc.value("time").toString().toStdString();

    const QJsonObject ha = Json(DiscoveryPayload("ttyUSB0", node, {0.01, -1.0, "V"}));
    // The identifier is built from the IEEE address and not from the name or the short address, so
    // it stays the same when either of those changes.
    EXPECT_EQ(ha.value("unique_id").toString(), "pellicor_00124b0001020304_adc");
    EXPECT_EQ(ha.value("state_topic").toString(), "pellicor/ttyUSB0/00124b0001020304/adc");
    // Home Assistant applies this template to the messages on state_topic, so the key must match
    // the "scaled" that AdcPayload writes.
    EXPECT_EQ(ha.value("value_template").toString(), "{{ value_json.scaled }}");
    EXPECT_EQ(ha.value("unit_of_measurement").toString(), "V");
    // With the mode "all", the sensor counts as available only while both topics say so: the
    // bridge's state covers the whole program, the second topic this one node.
    const QJsonArray availability = ha.value("availability").toArray();
    ASSERT_EQ(availability.size(), 2);
    EXPECT_EQ(availability[0].toObject().value("topic").toString(),
              "pellicor/ttyUSB0/bridge/state");
    EXPECT_EQ(availability[1].toObject().value("topic").toString(),
              "pellicor/ttyUSB0/00124b0001020304/availability");
    EXPECT_EQ(ha.value("availability_mode").toString(), "all");
    const QJsonObject device = ha.value("device").toObject();
    EXPECT_EQ(device.value("identifiers").toArray().at(0).toString(), "pellicor_00124b0001020304");
    EXPECT_EQ(device.value("name").toString(), "Tank <1>");
    EXPECT_EQ(device.value("model").toString(), "ZigBee end device");
    EXPECT_EQ(device.value("via_device").toString(), "pellicor_bridge_ttyUSB0");
    // Without a unit there is no unit_of_measurement (Home Assistant would show an empty one).
    EXPECT_FALSE(Json(DiscoveryPayload("ttyUSB0", node, {})).contains("unit_of_measurement"));
}

}  // namespace
}  // namespace pellicor
