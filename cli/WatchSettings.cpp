/*
 * Builds the settings of the watch command from the parsed command line, an optional configuration
 * file, the environment and built-in defaults. LoadWatchSettings first reads the whole file into a
 * map through ReadConfig and refuses unknown keys, then settles one setting after another. The
 * order matters in places: the port must be known before the bridge name can be derived from it.
 * The first error ends the work, with the message in error and the exit code already set for its
 * kind.
 */
#include "cli/WatchSettings.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include "watch/WatchTopics.h"

namespace pellicor::cli {

namespace {

// key = value lines; nothing with the reason when the file cannot be read or has a line that is
// none.
std::optional<QMap<QString, QString>> ReadConfig(const QString& path, QString* error,
                                                 bool* unreadable) {
    QFile file(path);
    *unreadable = false;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *unreadable = true;
        *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QMap<QString, QString> values;
    int number = 0;
    while (!file.atEnd()) {
        // Blank lines and comments are counted too, so the number in a message is the line's place
        // in the file.
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any letter case will do. The header is only skipped and changes no state, so keys
            // above it count like those below.
            if (line.compare(QLatin1String("[watch]"), Qt::CaseInsensitive) != 0) {
                *error =
                    QStringLiteral("%1:%2: only a [watch] section is read").arg(path).arg(number);
                return std::nullopt;
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // -1 means no '=' at all, 0 a line with nothing before it; both are refused. Only the
        // first '=' splits, so a value may contain more: a=b=c gives key a and value b=c.
        if (eq <= 0) {
            *error = QStringLiteral("%1:%2: not a 'key = value' line").arg(path).arg(number);
            return std::nullopt;
        }
        // Keys are lowered to match the lookups, values keep their case. A key given twice keeps
        // its last value, because insert replaces.
        values.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return values;
}

// Case does not matter. Other text, the empty one included, gives nothing, so the caller can tell
// a wrong word from false.
std::optional<bool> Boolean(const QString& text) {
    const QString t = text.toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes") ||
        t == QLatin1String("on"))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("no") ||
        t == QLatin1String("off"))
        return false;
    return std::nullopt;
}

}  // namespace

QString DefaultHistoryFile(const FileLocations& files) {
    if (files.settingsDir.isEmpty())
        return {};
    return files.settingsDir + QStringLiteral("/history.sqlite");
}

std::optional<WatchSettings> LoadWatchSettings(const Invocation& inv, const FileLocations& files,
                                               QString* error, int* exit) {
    WatchSettings s;
    // A copy: the file's port and line settings are filled in here while inv keeps what the
    // command line gave.
    s.invocation = inv;
    *exit = kExitUsage;
    // Leaves exit alone, which starts as kExitUsage; a failure over a file has to set kExitFile
    // before calling this.
    const auto fail = [&](const QString& text) -> std::optional<WatchSettings> {
        *error = text;
        return std::nullopt;
    };

    QMap<QString, QString> file;
    if (inv.watchOptions.contains(QStringLiteral("config"))) {
        const QString path = inv.watchOptions.value(QStringLiteral("config"));
        bool unreadable = false;
        const auto read = ReadConfig(path, error, &unreadable);
        // ReadConfig has already written the message, so this path returns without fail.
        if (!read) {
            *exit = unreadable ? kExitFile : kExitUsage;
            return std::nullopt;
        }
        file = *read;
        static const QStringList known{"port",
                                       "baud",
                                       "mode",
                                       "flow",
                                       "every",
                                       "nodes",
                                       "name",
                                       "mqtt",
                                       "mqtt-ca",
                                       "mqtt-user",
                                       "mqtt-password-file",
                                       "history",
                                       "keep-days"};
        // A misspelt key is an error here instead of a setting silently left at its default.
        for (auto it = file.cbegin(); it != file.cend(); ++it) {
            if (!known.contains(it.key()))
                return fail(QStringLiteral("%1: unknown key '%2'").arg(path, it.key()));
        }
    }
    // The command line's value, else the file's.
    const auto value = [&](const char* key) -> QString {
        const QString k = QLatin1String(key);
        // Presence decides, not content: an option given with an empty value still hides the
        // file's.
        if (inv.watchOptions.contains(k))
            return inv.watchOptions.value(k);
        return file.value(k);
    };

    Invocation& line = s.invocation;
    if (line.port.isEmpty())
        line.port = file.value(QStringLiteral("port"));
    if (line.port.isEmpty())
        return fail(QStringLiteral("-p PORT is needed (or port in --config)"));
    // The line's settings from the file, unless the command line gave them (then they differ
    // from the defaults).
    const LineChoice defaults;
    if (file.contains(QStringLiteral("baud")) && line.line.baudIndex == defaults.baudIndex) {
        const auto index = BaudIndexOf(file.value(QStringLiteral("baud")));
        if (!index)
            return fail(QStringLiteral("baud: '%1' is not a baud rate")
                            .arg(file.value(QStringLiteral("baud"))));
        line.line.baudIndex = *index;
    }
    if (file.contains(QStringLiteral("mode")) &&
        line.line.dataModeIndex == defaults.dataModeIndex) {
        const auto index = DataModeIndexOf(file.value(QStringLiteral("mode")));
        if (!index)
            return fail(QStringLiteral("mode: '%1' is not a data mode")
                            .arg(file.value(QStringLiteral("mode"))));
        line.line.dataModeIndex = *index;
    }
    if (file.contains(QStringLiteral("flow")) && !line.line.flow) {
        const auto flow = Boolean(file.value(QStringLiteral("flow")));
        if (!flow)
            return fail(QStringLiteral("flow: '%1' is neither true nor false")
                            .arg(file.value(QStringLiteral("flow"))));
        line.line.flow = *flow;
    }

    if (inv.everySeconds) {
        s.everySeconds = *inv.everySeconds;
    } else if (file.contains(QStringLiteral("every"))) {
        bool ok = false;
        const double every = file.value(QStringLiteral("every")).toDouble(&ok);
        // Written as !(every > 0) so that a NaN, for which such comparisons are false, is refused
        // as well; 86400 itself passes.
        if (!ok || !(every > 0) || every > 86400)
            return fail(QStringLiteral("every: '%1' is not a number of seconds from above 0 to "
                                       "86400")
                            .arg(file.value(QStringLiteral("every"))));
        s.everySeconds = every;
    }
    // Catches the command line's number, since the file's was checked above.
    if (s.everySeconds > 86400)
        return fail(QStringLiteral("--every: at most 86400 seconds (a day)"));

    s.nodes = inv.arguments;
    if (s.nodes.isEmpty() && file.contains(QStringLiteral("nodes"))) {
        // Runs of blanks and commas separate, and empty parts are dropped: "796f,
        // 00124b0001020304" gives two nodes.
        static const QRegularExpression blanks(QStringLiteral("[\\s,]+"));
        s.nodes = file.value(QStringLiteral("nodes")).split(blanks, Qt::SkipEmptyParts);
    }

    s.bridgeName = value("name");
    if (s.bridgeName.isEmpty())
        s.bridgeName = DefaultBridgeName(line.port);
    if (!IsTopicLevel(s.bridgeName))
        return fail(QStringLiteral("--name: '%1' cannot stand in an MQTT topic (no /, + or #)")
                        .arg(s.bridgeName));

    s.mqttUrl = value("mqtt");
    s.mqttCaFile = value("mqtt-ca");
    s.mqttUser = value("mqtt-user");
    QString passwordFile = value("mqtt-password-file");
    // Under systemd, a password file that only root may read comes as the credential
    // "mqtt-password" (LoadCredential=).
    const QString credentials = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    // Looked up only when no password file was named. A credential that does not exist means no
    // password, whereas a named file that does not open is an error.
    if (passwordFile.isEmpty() && !credentials.isEmpty() &&
        QFile::exists(credentials + QStringLiteral("/mqtt-password")))
        passwordFile = credentials + QStringLiteral("/mqtt-password");
    if (!passwordFile.isEmpty()) {
        // Only line-break characters are taken off, so blanks around the password belong to it. An
        // empty file gives an empty password.
        QFile f(passwordFile);
        if (!f.open(QIODevice::ReadOnly)) {
            *exit = kExitFile;
            return fail(QStringLiteral("Cannot read %1: %2").arg(passwordFile, f.errorString()));
        }
        // The first line, without its line break.
        s.mqttPassword =
            QString::fromUtf8(f.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    }
    // Without a URL there is no MQTT, so a user or CA file alone would have no effect and is
    // refused.
    if ((!s.mqttUser.isEmpty() || !s.mqttCaFile.isEmpty()) && s.mqttUrl.isEmpty())
        return fail(QStringLiteral("the MQTT settings need --mqtt URL"));

    s.historyFile = value("history");
    if (s.historyFile.isEmpty())
        s.historyFile = DefaultHistoryFile(files);
    if (s.historyFile.isEmpty()) {
        *exit = kExitFile;
        return fail(files.missing.isEmpty()
                        ? QStringLiteral("There is no folder for the history: give --history FILE")
                        : files.missing + QStringLiteral(": give --history FILE"));
    }
    const QString keep = value("keep-days");
    // Empty leaves the 365 days of WatchSettings. toInt puts 0 into keepDays for text that is no
    // number, but s is then discarded.
    if (!keep.isEmpty()) {
        bool ok = false;
        s.keepDays = keep.toInt(&ok);
        if (!ok || s.keepDays < 1 || s.keepDays > 36500)
            return fail(QStringLiteral("keep-days: '%1' is not a number of days from 1 to 36500")
                            .arg(keep));
    }
    *exit = kExitDone;
    return s;
}

}  // namespace pellicor::cli
