#pragma once
// A node's settings as Manager.ini keeps them, and the texts and JSON values pellicor-cli shows
// for them.

#include <QJsonValue>
#include <QString>
#include <optional>

#include "nodes/FileLocations.h"

namespace pellicor::cli {

struct StoredSettings {
    QString name;
    QString baudText;
    QString flowText;
    int dataModeIndex = 0;
};

// Nothing when the node (by its IEEE address text) has no stored settings, or none is known.
std::optional<StoredSettings> LoadStoredSettings(const FileLocations& files,
                                                 const QString& ieeeText);

// The JSON values: the baud rate as a number (its text when it is not one), the flow flag as
// true or false, the data mode as its text ("8,E,1"; null for an index outside the table).
QJsonValue BaudJson(const QString& baudText);
QJsonValue FlowJson(const QString& flowText);
QJsonValue ModeJson(int dataModeIndex);
// The data mode's text, empty for an index outside the table.
QString ModeText(int dataModeIndex);

}  // namespace pellicor::cli
