#pragma once
// What pellicor-cli writes: results on the standard output (aligned columns for people, JSON for
// scripts), errors on the standard error as one line each ("the text: the hint"), and the
// progress of long work as one updating line on the standard error when that is a terminal.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "link/Job.h"

namespace pellicor::cli {

// Writes the text to the standard output as UTF-8 and flushes it.
void PrintOut(const QString& text);
// One line on the standard error: the text, then ": " and the hint when there is one. Line
// breaks inside become blanks, so it stays one line.
void PrintError(const QString& text, const QString& hint = {});

// Outside text (a name from Manager.ini, a line from the adapter) made safe for a terminal as the
// message log shows it: C0 controls and DEL as control pictures, C1 controls as "<XX>".
QString SafeText(const QString& text);

// Columns aligned by their widest cell, two blanks apart, a header line first; the last column
// is not padded. Empty cells show as "-"; every cell goes through SafeText.
QString Table(const QStringList& header, const QList<QStringList>& rows);

// One JSON document (indented; null for anything but an array or an object) / one JSON object
// on a line of its own.
void PrintJson(const QJsonValue& value);
void PrintJsonLine(const QJsonObject& object);

// Local time to the millisecond: "2024-05-01 12:00:00.005" (the message log's journal form).
QString LocalTimeText(std::int64_t wallMs);
// ISO 8601 with the local offset: "2024-05-01T12:00:00.005+02:00".
QString IsoTimeText(std::int64_t wallMs);

// The progress line: shown only when the standard error is a terminal.
class ProgressLine {
  public:
    ProgressLine();
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool enabled() const { return enabled_; }
    // "[#######.............]  35%  Sending report.txt: 1,800 of 5,120 bytes"; a total of 0
    // shows the line alone.
    void show(const JobProgress& progress);
    // Removes the line (before anything else is written to the terminal).
    void clear();

  private:
    bool enabled_ = false;
    bool shown_ = false;
};

}  // namespace pellicor::cli
