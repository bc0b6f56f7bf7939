#pragma once
// tshark (Wireshark's command line) reading a capture with the shipped dissector,
// packaging/pellicor.lua: the check that a capture is read by something this project did not
// write.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <optional>

namespace pellicor::test {

// tshark's path, or empty when it is not installed (scripts/setup installs it).
inline QString TsharkPath() {
    return QStandardPaths::findExecutable(QStringLiteral("tshark"));
}

// The capture's packets as tshark shows them with the dissector, a line each: the fields, joined
// by "|" (empty where a packet has none). Nothing, and why in *error, when tshark does not end
// well.
inline std::optional<QStringList> TsharkFields(const QString& tshark, const QString& capture,
                                               const QStringList& fields, QString* error) {
    QStringList arguments = {"-X", "lua_script:" PELLICOR_SOURCE_DIR "/packaging/pellicor.lua",
                             "-r", capture,
                             "-T", "fields",
                             "-E", "separator=|"};
    for (const QString& field : fields)
        arguments << "-e" << field;
    QProcess process;
    process.start(tshark, arguments);
    if (!process.waitForFinished(60000)) {
        *error = QStringLiteral("tshark did not finish: ") + process.errorString();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QString::fromLocal8Bit(process.readAllStandardError());
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// "direction|command|short address|expert message", a line per packet.
inline std::optional<QStringList> TsharkFrames(const QString& tshark, const QString& capture,
                                               QString* error) {
    return TsharkFields(
        tshark, capture,
        {"pellicor.direction", "pellicor.command", "pellicor.short", "_ws.expert.message"}, error);
}

}  // namespace pellicor::test
