#pragma once
// A small CSV reader (RFC 4180): fields separated by commas, records by line breaks (LF or CRLF).
// A field in double quotes may hold commas, line breaks and doubled quotes ("" for one "); blanks
// around an unquoted field are dropped, a quoted field is taken as written. Blank lines are
// skipped.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pellicor::cli {

struct CsvRecord {
    int line = 0;  // the line the record starts on, from 1
    QStringList fields;
};

// The records of the text; nothing for a text that is not CSV, with "line N: reason" in error.
std::optional<std::vector<CsvRecord>> ReadCsv(const QString& text, QString* error = nullptr);

}  // namespace pellicor::cli
