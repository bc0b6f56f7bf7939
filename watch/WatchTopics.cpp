/*
 * Builds the MQTT topic strings and compact JSON payloads for a bridge, its nodes and their ADC
 * readings. Nothing here keeps state. The per-node topics extend NodeTopic, and DiscoveryPayload
 * calls the same topic functions, so the sensor configuration names the topics built here. The
 * bridge name is inserted as given, so it must already satisfy IsTopicLevel.
 */
#include "watch/WatchTopics.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "session/TrendCsv.h"

namespace pellicor {

namespace {

QByteArray Compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Empty text becomes JSON null, so the key stays in the payload.
QJsonValue TextOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

}  // namespace

bool IsTopicLevel(const QString& name) {
    // The limit counts UTF-8 bytes, not characters: 200 times "é" is 400 bytes and fails.
    if (name.isEmpty() || name.toUtf8().size() > 256)
        return false;
    for (const QChar c : name) {
        // A slash would add a topic level; plus and hash are subscription wildcards, not allowed
        // in a published topic.
        if (c == QLatin1Char('/') || c == QLatin1Char('+') || c == QLatin1Char('#') ||
            c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// "/dev/ttyUSB0" gives "ttyUSB0"; a path ending in a slash gives an empty name, which IsTopicLevel
// rejects.
QString DefaultBridgeName(const QString& port) {
    return QFileInfo(port).fileName();
}

QString BridgeStateTopic(const QString& bridge) {
    return QStringLiteral("pellicor/%1/bridge/state").arg(bridge);
}

QString BridgeDroppedTopic(const QString& bridge) {
    return QStringLiteral("pellicor/%1/bridge/dropped").arg(bridge);
}

QString NodeTopic(const QString& bridge, const QString& ieee) {
    // The two-argument arg() substitutes in one pass, so a "%2" inside the bridge name stays as it
    // is.
    return QStringLiteral("pellicor/%1/%2").arg(bridge, ieee.toLower());
}

QString AvailabilityTopic(const QString& bridge, const QString& ieee) {
    return NodeTopic(bridge, ieee) + QStringLiteral("/availability");
}

QString AdcTopic(const QString& bridge, const QString& ieee) {
    return NodeTopic(bridge, ieee) + QStringLiteral("/adc");
}

QString DiscoveryTopic(const QString& ieee) {
    return QStringLiteral("homeassistant/sensor/pellicor_%1/adc/config").arg(ieee.toLower());
}

QByteArray NodePayload(const WatchedNode& node) {
    // Only an unset lastSeenMs gives null; a stored 0 is still formatted as a time.
    return Compact({{"short", node.shortText},
                    {"ieee", node.ieeeText.toLower()},
                    {"type", node.type},
                    {"parent", TextOrNull(node.parentText)},
                    {"name", TextOrNull(node.name)},
                    {"available", node.available},
                    {"last_seen", node.lastSeenMs ? QJsonValue(CsvTime(*node.lastSeenMs))
                                                  : QJsonValue(QJsonValue::Null)}});
}

QByteArray AdcPayload(std::int64_t wallMs, std::uint16_t raw, const TrendScale& scale) {
    return Compact({{"time", CsvTime(wallMs)},
                    {"raw", raw},
                    {"scaled", scale.apply(raw)},
                    {"unit", TextOrNull(scale.unit)}});
}

QByteArray DiscoveryPayload(const QString& bridge, const WatchedNode& node,
                            const TrendScale& scale) {
    const QString ieee = node.ieeeText.toLower();
    // The identifiers come from the address, so renaming a node keeps the same device.
    QJsonObject device{
        {"identifiers", QJsonArray{QStringLiteral("pellicor_%1").arg(ieee)}},
        {"name", node.name.isEmpty() ? QStringLiteral("ZigBee %1").arg(ieee) : node.name},
        {"model", QStringLiteral("ZigBee %1").arg(node.type)},
        {"manufacturer", QStringLiteral("Pellicor")},
        {"via_device", QStringLiteral("pellicor_bridge_%1").arg(bridge)},
    };
    // With mode "all", the sensor is available only while both the bridge and the node report
    // online.
    QJsonObject config{
        {"unique_id", QStringLiteral("pellicor_%1_adc").arg(ieee)},
        {"name", QStringLiteral("ADC")},
        {"state_topic", AdcTopic(bridge, ieee)},
        {"value_template", QStringLiteral("{{ value_json.scaled }}")},
        {"availability", QJsonArray{QJsonObject{{"topic", BridgeStateTopic(bridge)}},
                                    QJsonObject{{"topic", AvailabilityTopic(bridge, ieee)}}}},
        {"availability_mode", QStringLiteral("all")},
        {"state_class", QStringLiteral("measurement")},
        {"device", device},
    };
    // Without a unit the key is left out, not sent as null as in AdcPayload.
    if (!scale.unit.isEmpty())
        config.insert(QStringLiteral("unit_of_measurement"), scale.unit);
    return Compact(config);
}

}  // namespace pellicor
