#pragma once
// The trends as CSV, for spreadsheets and scripts: one record a sample,
//
//   time,short address,IEEE address,name,raw,scaled
//   2024-05-01T12:00:00.005+02:00,796f,00124b0001020304,Tank 1,511,2.495
//
// UTF-8 without a byte-order mark, records ended by CR LF, fields quoted as RFC 4180 says (a field
// that holds a comma, a double quote, a CR or an LF is put in double quotes, and its double quotes
// are doubled), since names are free text. The time is the sample's arrival in ISO 8601 local
// time with milliseconds and the offset from UTC. raw is the value as the node sent it (0 to
// 65535), scaled is raw × scale + offset (the raw value when the node has no scale). A request
// that got no reply, where a writer reports one, is a record with raw and scaled empty.

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

#include "trends/TrendScales.h"

namespace pellicor {

class TrendNodes;

// The first record.
QString CsvHeader();
// One field as RFC 4180 writes it.
QString CsvField(const QString& text);
// A time as the CSV writes it: "2024-05-01T12:00:00.005+02:00" (local time; "Z" is never used).
QString CsvTime(std::int64_t wallMs);
// One record with its CR LF; no raw value: a request without a reply.
QString CsvRecord(std::int64_t wallMs, const QString& shortText, const QString& ieeeText,
                  const QString& name, std::optional<std::uint16_t> raw, const TrendScale& scale);

// A time range, both ends included.
using TimeRange = std::pair<std::int64_t, std::int64_t>;

// Writes the samples of every node (of the range only, when given) to the file in one go
// (QSaveFile: the file is replaced whole or not at all), in the order of their times; samples of
// the same millisecond in the order of the nodes' rows. False with the message (the file's name
// and the system's reason) in error when it could not be written.
bool WriteTrendCsv(const TrendNodes& nodes, const QString& path, std::optional<TimeRange> range,
                   QString* error);

}  // namespace pellicor
