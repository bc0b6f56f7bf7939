#pragma once
// A node's settings as Manager.ini keeps them (NodeSettings), and the texts and JSON values
// pellicor-cli shows for them. A setting that is unknown (missing, or none of the table's values)
// shows as an empty cell ("-") and as JSON null.

#include <QJsonValue>
#include <QString>
#include <optional>

#include "nodes/FileLocations.h"
#include "nodes/NodeSettingsStore.h"

namespace pellicor::cli {

// Nothing when the node (by its IEEE address text) has no stored settings, or none is known.
std::optional<NodeSettings> LoadStoredSettings(const FileLocations& files, const QString& ieeeText);

// The JSON values: the baud rate as a number, the flow flag as true or false, the data mode as
// its text ("8,E,1"); each null when unknown.
QJsonValue BaudJson(const NodeSettings& settings);
QJsonValue FlowJson(const NodeSettings& settings);
QJsonValue ModeJson(const NodeSettings& settings);
// The flow flag as Manager.ini writes it: "1" or "0"; empty when unknown.
QString FlowText(const NodeSettings& settings);
// The data mode's text, empty for an index outside the table.
QString ModeText(int dataModeIndex);

}  // namespace pellicor::cli
