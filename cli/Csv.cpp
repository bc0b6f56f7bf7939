/*
 * Splits a text into records in one forward pass, with a single index and a line counter shared by
 * all steps. The outer loop starts a record, the inner loop reads its fields, and a comma or line
 * break after a field decides whether the record goes on. The first syntax error ends the whole
 * read, so a caller gets all records or none.
 */
#include "cli/Csv.h"

namespace pellicor::cli {

std::optional<std::vector<CsvRecord>> ReadCsv(const QString& text, QString* error) {
    std::vector<CsvRecord> records;
    // Returning nullopt here lets the reading code report and leave in one statement; error may be
    // null.
    auto fail = [&](int line, const QString& reason) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(line).arg(reason);
        return std::nullopt;
    };

    int line = 1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        CsvRecord record;
        record.line = line;
        bool blank = true;  // nothing but blanks so far
        for (;;) {
            // One field.
            QString field;
            while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
                ++i;
            if (i < n && text[i] == QLatin1Char('"')) {
                blank = false;
                // Line breaks inside the quotes advance the counter, so an unclosed field is
                // reported at its opening quote, not at the end of the text.
                const int opened = line;
                ++i;
                for (;;) {
                    if (i >= n)
                        return fail(opened, QStringLiteral("a quoted field is not closed"));
                    const QChar c = text[i++];
                    if (c == QLatin1Char('"')) {
                        // A doubled quote stands for one: "a""b" gives a"b. A single quote closes
                        // the field.
                        if (i < n && text[i] == QLatin1Char('"')) {
                            field += QLatin1Char('"');
                            ++i;
                            continue;
                        }
                        break;
                    }
                    if (c == QLatin1Char('\n'))
                        ++line;
                    field += c;
                }
                while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
                    ++i;
                // After the closing quote only a comma, a line break or the end may follow. A CR
                // counts only before an LF or at the end.
                if (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n') &&
                    !(text[i] == QLatin1Char('\r') &&
                      (i + 1 >= n || text[i + 1] == QLatin1Char('\n'))))
                    return fail(line, QStringLiteral("text after a closing quote"));
            } else {
                const qsizetype start = i;
                while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n')) {
                    if (text[i] == QLatin1Char('"'))
                        return fail(line, QStringLiteral("a quote inside an unquoted field"));
                    ++i;
                }
                field = text.mid(start, i - start).trimmed();  // also a CR before the LF
                if (!field.isEmpty())
                    blank = false;
            }
            record.fields << field;
            if (i < n && text[i] == QLatin1Char(',')) {
                // A comma makes the record count even if its fields are empty: "," gives two empty
                // fields, and "a," ends with one.
                blank = false;
                ++i;
                continue;
            }
            // The end of the record: a line break (CR LF or LF) or the end of the text.
            if (i < n && text[i] == QLatin1Char('\r'))
                ++i;
            if (i < n && text[i] == QLatin1Char('\n')) {
                ++i;
                ++line;
            }
            break;
        }
        if (!blank)
            records.push_back(record);
    }
    return records;
}

}  // namespace pellicor::cli
