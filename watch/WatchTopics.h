#pragma once
// What the watch publishes over MQTT: the topics under pellicor/NAME/ and their payloads, and the
// Home Assistant discovery configuration of each node's ADC sensor. Pure functions of the
// values, so every topic and key is tested as a table.
//
//   pellicor/NAME/bridge/state                       online | offline (also the last will)
//   pellicor/NAME/bridge/dropped                     messages dropped from a full queue
//   pellicor/NAME/IEEE                               the node: short, ieee, type, parent, name,
//                                                    available, last_seen
//   pellicor/NAME/IEEE/availability                  online | offline
//   pellicor/NAME/IEEE/adc                           time, raw, scaled, unit
//   homeassistant/sensor/pellicor_IEEE/adc/config    Home Assistant MQTT discovery
//
// Every one is retained. IEEE is the node's address in 16 lower-case hex digits.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "session/TrendScales.h"

namespace pellicor {

struct WatchedNode {
    QString shortText;
    QString ieeeText;
    QString type;        // "router", "end device", ...
    QString parentText;  // the parent's short address; empty: the adapter
    QString name;        // as stored, empty when none
    bool available = true;
    std::optional<std::int64_t> lastSeenMs;
};

// A bridge's name: what MQTT allows in one topic level (no '/', '+', '#', no control
// characters, not empty). The port's base name ("ttyUSB0") when none is given.
bool IsTopicLevel(const QString& name);
QString DefaultBridgeName(const QString& port);

QString BridgeStateTopic(const QString& bridge);
QString BridgeDroppedTopic(const QString& bridge);
QString NodeTopic(const QString& bridge, const QString& ieee);
QString AvailabilityTopic(const QString& bridge, const QString& ieee);
QString AdcTopic(const QString& bridge, const QString& ieee);
QString DiscoveryTopic(const QString& ieee);

QByteArray NodePayload(const WatchedNode& node);
QByteArray AdcPayload(std::int64_t wallMs, std::uint16_t raw, const TrendScale& scale);
QByteArray DiscoveryPayload(const QString& bridge, const WatchedNode& node,
                            const TrendScale& scale);

}  // namespace pellicor
