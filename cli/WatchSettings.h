#pragma once
// The settings of `pellicor-cli watch`: from the command line, and from an INI file given with
// --config (what a service reads, so that no secret stands on its command line). The file holds
// one key per option, in a [watch] section or none:
//
//   port = /dev/ttyUSB0
//   baud = 9600
//   mode = 8,N,1
//   flow = false
//   every = 60
//   nodes = 796f 00124b0001020304
//   name = pump-house
//   mqtt = mqtt://broker.local
//   mqtt-ca = /etc/pellicor/ca.pem
//   mqtt-user = pellicor
//   mqtt-password-file = /etc/pellicor/mqtt-password
//   history = /var/lib/pellicor-watch/history.sqlite
//   keep-days = 365
//
// Lines starting with # or ; are comments. An option on the command line wins over the file; the
// node arguments replace the file's nodes.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "cli/Arguments.h"
#include "nodes/FileLocations.h"

namespace pellicor::cli {

struct WatchSettings {
    Invocation invocation;  // the port and line settings as the other commands take them
    double everySeconds = 60;
    QStringList nodes;   // the NODE arguments; empty: every end device found
    QString bridgeName;  // the MQTT topics' NAME
    QString mqttUrl;     // empty: no MQTT
    QString mqttCaFile;
    QString mqttUser;
    QString mqttPassword;  // read from the password file
    QString historyFile;
    int keepDays = 365;
};

// The settings, or nothing with the message in error and the exit code in exit (kExitUsage for a
// wrong value, kExitFile for a file that cannot be read).
std::optional<WatchSettings> LoadWatchSettings(const Invocation& invocation,
                                               const FileLocations& files, QString* error,
                                               int* exit);

// A time of `history --since/--until`: ISO 8601 (2027-01-04T12:00, 2027-01-04, with or without
// an offset; local time without), or a time ago before nowMs (90s, 30m, 12h, 7d). Nothing for
// anything else.
std::optional<std::int64_t> ParseHistoryTime(const QString& text, std::int64_t nowMs);

// The default history: history.sqlite beside Manager.ini; empty without that folder.
QString DefaultHistoryFile(const FileLocations& files);

}  // namespace pellicor::cli
