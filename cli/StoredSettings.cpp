/*
 * Reads a node's stored settings and turns them into the JSON values and texts the commands show;
 * the functions do not depend on each other and keep no state.
 */
#include "cli/StoredSettings.h"

#include "protocol/Tables.h"

namespace pellicor::cli {

std::optional<NodeSettings> LoadStoredSettings(const FileLocations& files,
                                               const QString& ieeeText) {
    if (ieeeText.isEmpty())
        return std::nullopt;
    return NodeSettingsStore(files.settingsDir).Load(ieeeText);
}

QJsonValue BaudJson(const NodeSettings& settings) {
    const QString text = settings.baudText();
    // The empty text decides between null and a number, so an unknown rate does not come out as 0.
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text.toInt());
}

QJsonValue FlowJson(const NodeSettings& settings) {
    return settings.flow ? QJsonValue(*settings.flow) : QJsonValue(QJsonValue::Null);
}

QJsonValue ModeJson(const NodeSettings& settings) {
    const QString text = settings.dataModeText();
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QString FlowText(const NodeSettings& settings) {
    if (!settings.flow)
        return {};
    return *settings.flow ? QStringLiteral("1") : QStringLiteral("0");
}

QString ModeText(int dataModeIndex) {
    // Tested while still signed: a negative index cast to size_t would become a huge one.
    if (dataModeIndex < 0 || dataModeIndex >= static_cast<int>(kDataModeTable.size()))
        return {};
    const auto text = kDataModeTable[static_cast<std::size_t>(dataModeIndex)].text;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace pellicor::cli
