/*
 * Reads a node's stored settings through NodeSettingsStore and turns the stored texts and mode
 * index into display and JSON values.
 */
#include "cli/StoredSettings.h"

#include "nodes/NodeSettingsStore.h"
#include "protocol/Tables.h"

namespace pellicor::cli {

std::optional<StoredSettings> LoadStoredSettings(const FileLocations& files,
                                                 const QString& ieeeText) {
    if (ieeeText.isEmpty())
        return std::nullopt;
    const NodeSettingsStore store(files.settingsDir);
    const auto texts = store.LoadRowTexts(ieeeText);
    if (!texts)
        return std::nullopt;
    // The row texts alone decide whether the node counts as stored; the mode index starts at 0
    // before its separate lookup.
    StoredSettings stored{texts->name, texts->baudText, texts->flowText, 0};
    store.LoadNodeDataMode(ieeeText, stored.dataModeIndex);
    return stored;
}

QJsonValue BaudJson(const QString& baudText) {
    bool number = false;
    // "38400" becomes the number 38400, while an empty or non-numeric text stays a string.
    const int rate = baudText.toInt(&number);
    return number ? QJsonValue(rate) : QJsonValue(baudText);
}

QJsonValue FlowJson(const QString& flowText) {
    // Exactly "1" is true; an empty text or any other value is false.
    return flowText == QLatin1String("1");
}

QString ModeText(int dataModeIndex) {
    if (dataModeIndex < 0 || dataModeIndex >= static_cast<int>(kDataModeTable.size()))
        return {};
    const auto text = kDataModeTable[static_cast<std::size_t>(dataModeIndex)].text;
    // The length is passed along, so the table text needs no terminating zero.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QJsonValue ModeJson(int dataModeIndex) {
    const QString text = ModeText(dataModeIndex);
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

}  // namespace pellicor::cli
