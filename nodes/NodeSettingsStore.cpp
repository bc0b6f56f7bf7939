#include "nodes/NodeSettingsStore.h"

#include <QDir>
#include <algorithm>

#include "nodes/IniFile.h"
#include "protocol/Tables.h"

namespace pellicor {

namespace {
const QString kName = QStringLiteral("1");
const QString kBaud = QStringLiteral("2");
const QString kFlow = QStringLiteral("3");
const QString kDataMode = QStringLiteral("4");

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

bool InTable(int index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

}  // namespace

NodeSettings NodeSettings::Defaults(QString name) {
    return NodeSettings{std::move(name), kDefaultBaudIndex, false, 0};
}

QString NodeSettings::baudText() const {
    return baudIndex && InTable(*baudIndex, kBaudRateTable.size())
               ? Latin1(kBaudRateTable[static_cast<std::size_t>(*baudIndex)].text)
               : QString();
}

QString NodeSettings::dataModeText() const {
    return dataModeIndex && InTable(*dataModeIndex, kDataModeTable.size())
               ? Latin1(kDataModeTable[static_cast<std::size_t>(*dataModeIndex)].text)
               : QString();
}

QString NodeSettings::description() const {
    const QString baud = baudText();
    const QString mode = dataModeText();
    return QStringLiteral("%1, %2, %3")
        .arg(baud.isEmpty() ? QStringLiteral("baud rate unknown") : baud + QStringLiteral(" baud"),
             !flow   ? QStringLiteral("flow control unknown")
             : *flow ? QStringLiteral("flow control on")
                     : QStringLiteral("flow control off"),
             mode.isEmpty() ? QStringLiteral("data mode unknown") : mode);
}

QString NodeSettingsStore::OneLine(QString value) {
    for (QChar& c : value) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return value;
}

QString NodeSettingsStore::filePath() const {
    return folder_.isEmpty() ? QLatin1String(kSettingsFileName)
                             : QDir(folder_).filePath(QLatin1String(kSettingsFileName));
}

bool NodeSettingsStore::SaveNodeSettings(const QString& name, const QString& baudText,
                                         const QString& flowText, const QString& ieeeText,
                                         int dataModeIndex, QString* error) const {
    if (folder_.isEmpty()) {
        if (error != nullptr)
            *error = QStringLiteral("there is no folder to keep it in");
        return false;
    }
    QDir().mkpath(folder_);  // the user's configuration folder is made on first use
    IniFile file(filePath());
    // One writeStrings call replaces the file once, so the four keys change together or not at
    // all. The section name is not passed through OneLine: one that cannot be stored is refused
    // and the file stays as it was.
    const bool saved = file.writeStrings(ieeeText, {{kName, OneLine(name)},
                                                    {kBaud, OneLine(baudText)},
                                                    {kFlow, OneLine(flowText)},
                                                    {kDataMode, QString::number(dataModeIndex)}});
    if (!saved && error != nullptr) {
        // A section name the file cannot hold has no system reason.
        *error = file.errorString().isEmpty()
                     ? QStringLiteral("the node's address cannot be stored")
                     : file.errorString();
    }
    return saved;
}

std::optional<NodeRowTexts> NodeSettingsStore::LoadRowTexts(const QString& ieeeText) const {
    if (folder_.isEmpty())
        return std::nullopt;
    const IniFile file(filePath());
    QString name = file.readString(ieeeText, kName);
    // A node saved with an empty or blank name ends up here too, although its other keys were
    // written.
    if (name.isEmpty())
        return std::nullopt;
    return NodeRowTexts{std::move(name), file.readString(ieeeText, kBaud),
                        file.readString(ieeeText, kFlow)};
}

std::optional<NodeSettings> NodeSettingsStore::Load(const QString& ieeeText) const {
    if (folder_.isEmpty())
        return std::nullopt;
    const IniFile file(filePath());
    NodeSettings settings;
    settings.name = file.readString(ieeeText, kName);
    if (settings.name.isEmpty())
        return std::nullopt;
    settings.baudIndex = BaudIndexForText(file.readString(ieeeText, kBaud).toStdString());
    const QString flow = file.readString(ieeeText, kFlow);
    if (flow == QLatin1String("1") || flow == QLatin1String("0"))
        settings.flow = flow == QLatin1String("1");
    if (const int mode = file.readInt(ieeeText, kDataMode, -1);
        InTable(mode, kDataModeTable.size()))
        settings.dataModeIndex = mode;
    return settings;
}

bool NodeSettingsStore::Save(const QString& ieeeText, const NodeSettings& settings,
                             QString* error) const {
    return SaveNodeSettings(
        settings.name, Latin1(BaudTextForIndex(settings.baudIndex.value_or(-1))),
        settings.flow.value_or(false) ? QStringLiteral("1") : QStringLiteral("0"), ieeeText,
        settings.dataModeIndex.value_or(-1), error);
}

bool NodeSettingsStore::HasName(const QString& name) const {
    if (folder_.isEmpty() || name.isEmpty())
        return false;
    const IniFile file(filePath());
    const QStringList sections = file.sectionNames();
    return std::any_of(sections.begin(), sections.end(), [&](const QString& section) {
        return file.readString(section, kName) == name;
    });
}

int NodeSettingsStore::LoadNodeDataMode(const QString& ieeeText, int& index) const {
    if (folder_.isEmpty())
        return 0;
    const IniFile file(filePath());
    if (file.readString(ieeeText, kName).isEmpty())
        return 0;
    // The incoming index doubles as the default, so a missing or empty key leaves it unchanged,
    // while a value without digits sets it to 0.
    index = file.readInt(ieeeText, kDataMode, index);
    return 1;
}

}  // namespace pellicor
