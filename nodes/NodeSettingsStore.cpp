/*
 * Maps a node's settings onto one INI section named by its IEEE address text. A save cleans line
 * breaks out of the texts and hands all four keys to IniFile in a single write. Both loaders test
 * key "1" before anything else and report no settings when it reads back empty. The object holds
 * nothing but the folder, so a load sees what is on disk at that moment.
 */
#include "nodes/NodeSettingsStore.h"

#include <QDir>

#include "nodes/IniFile.h"

namespace pellicor {

namespace {
const QString kName = QStringLiteral("1");
const QString kBaud = QStringLiteral("2");
const QString kFlow = QStringLiteral("3");
const QString kDataMode = QStringLiteral("4");

}  // namespace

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
