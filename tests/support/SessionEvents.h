#pragma once
// What a session told, recorded for a test to compare (a fixture derives from SessionEvents and
// calls Record once the session is made), and a node list's rows as text.

#include <QLatin1Char>
#include <QObject>
#include <QStringList>
#include <vector>

#include "link/Job.h"
#include "link/SessionError.h"
#include "network/NodeListModel.h"
#include "session/AdapterSession.h"

namespace pellicor::test {

struct SessionEvents {
    QStringList log;               // logLine
    QStringList messages;          // message: the texts
    std::vector<ErrorKind> kinds;  // message: the kinds
    QStringList statuses;          // status: the texts
    std::vector<JobEnd> ends;      // jobEnded
    std::vector<JobProgress> progress;

    void Record(AdapterSession& session) {
        QObject::connect(&session, &AdapterSession::logLine,
                         [this](const QString& line, qint64) { log << line; });
        QObject::connect(&session, &AdapterSession::message, [this](const SessionError& error) {
            messages << error.text;
            kinds.push_back(error.kind);
        });
        QObject::connect(&session, &AdapterSession::status,
                         [this](const QString& text, const QString&) { statuses << text; });
        QObject::connect(&session, &AdapterSession::jobEnded,
                         [this](JobKind, JobEnd end) { ends.push_back(end); });
        QObject::connect(&session, &AdapterSession::jobProgress,
                         [this](const JobProgress& p) { progress.push_back(p); });
    }
};

// Every row of a node list, top first, its columns joined by '|'.
inline QStringList ModelRows(const NodeListModel& list) {
    QStringList rows;
    for (int r = 0; r < list.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < column::kCount; ++c)
            cells << list.cell(r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

}  // namespace pellicor::test
