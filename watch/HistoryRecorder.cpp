/*
 * Wires a session's signals to a history store: a reply becomes a sample with a value, a missed
 * poll one without, a log line goes in as it came. The recorder keeps no state; its connections do
 * all the work and end when it is destroyed. The lambdas hold the store by reference, so it must
 * outlive the recorder.
 */
#include "watch/HistoryRecorder.h"

#include "session/AdapterSession.h"
#include "session/AdcPoller.h"
#include "session/TrendNodes.h"
#include "watch/HistoryStore.h"

namespace pellicor {

namespace {

// The node's IEEE address as its trend row knows it (from the lists after a discovery or an
// announcement); empty when not known.
QString IeeeOf(AdapterSession& session, const ShortAddress& node) {
    // Looked up as each sample arrives: one taken before the address is known is stored without
    // it.
    const int row = session.trends().find(node);
    return row >= 0 ? session.trends().node(row).ieeeText : QString();
}

}  // namespace

HistoryRecorder::HistoryRecorder(AdapterSession& session, HistoryStore& store, QObject* parent)
    : QObject(parent) {
    connect(&session, &AdapterSession::adcValue, this,
            [&session, &store](const ShortAddress& node, std::uint16_t value, qint64 arrivedMs) {
                store.addSample({arrivedMs, QString::fromStdString(ShortAddressText(node)),
                                 IeeeOf(session, node), value});
            });
    connect(&session.poller(), &AdcPoller::missed, this,
            [&session, &store](const ShortAddress& node, qint64 requestWallMs) {
                store.addSample({requestWallMs, QString::fromStdString(ShortAddressText(node)),
                                 IeeeOf(session, node), std::nullopt});
            });
    connect(&session, &AdapterSession::logLine, this,
            [&store](const QString& line, qint64 arrivedMs) { store.addLogLine(arrivedMs, line); });
}

}  // namespace pellicor
