// pellicor-cli history: the watch's samples back out, as the Trends window's CSV or as JSON.

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include "cli/Commands.h"
#include "cli/NodeArgument.h"
#include "cli/Output.h"
#include "cli/StoredSettings.h"
#include "cli/WatchSettings.h"
#include "link/Clock.h"
#include "session/TrendCsv.h"
#include "session/TrendScales.h"
#include "watch/HistoryStore.h"

namespace pellicor::cli {

// Turns the two time options into a wall-clock range and the node arguments into addresses, then
// reads the matching samples from the history file and prints them as CSV or, without that flag,
// as JSON. The steps run in order of cost: option and node syntax first, then the file, then
// names, which can only be matched against the addresses that the opened store holds. Names and
// scales come from the stored settings, not from the samples, and two small caches keyed by
// address text keep them from being loaded again for each sample.
std::optional<std::int64_t> ParseHistoryTime(const QString& text, std::int64_t nowMs) {
    // A time ago: 90s, 30m, 12h, 7d.
    static const QRegularExpression ago(QStringLiteral("\\A([0-9]{1,9})([smhd])\\z"));
    // The anchors make the whole text match, so "12hours" falls through to the date parser. Nine
    // digits at most keep the product below in range: 999999999 days is about 8.6e16 ms, well
    // inside 64 bits.
    const auto m = ago.match(text);
    if (m.hasMatch()) {
        const std::int64_t n = m.captured(1).toLongLong();
        const QChar unit = m.captured(2).front();
        const std::int64_t perUnit = unit == QLatin1Char('s')   ? 1000
                                     : unit == QLatin1Char('m') ? 60000
                                     : unit == QLatin1Char('h') ? 3600000
                                                                : 86400000;
        // With "12h", n is 12 and perUnit 3600000, so the result lies 43200000 ms before nowMs.
        return nowMs - n * perUnit;
    }
    // A date alone means the start of that day, and a time without an offset is taken as local
    // time.
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return at.toMSecsSinceEpoch();
}

int RunHistory(const Invocation& inv) {
    const FileLocations files = FileLocationsFor(QCoreApplication::applicationDirPath());
    const QString see = QStringLiteral("see 'pellicor-cli history --help'");
    QString path = inv.watchOptions.value(QStringLiteral("history"));
    if (path.isEmpty())
        path = DefaultHistoryFile(files);
    if (path.isEmpty()) {
        PrintError(QStringLiteral("There is no folder for the history: give --history FILE"));
        return kExitFile;
    }
    RealClock clock;
    HistoryQuery query;
    // An option left out or empty leaves its bound in the query as it was by default. The first
    // letter of the key picks the field further down, so a new key here must not start with 's'
    // unless that test changes too.
    for (const char* key : {"since", "until"}) {
        const QString text = inv.watchOptions.value(QLatin1String(key));
        if (text.isEmpty())
            continue;
        const auto at = ParseHistoryTime(text, clock.wallMs());
        if (!at) {
            PrintError(QStringLiteral("--%1: '%2' is no time (2027-01-04T12:00, 2027-01-04 or "
                                      "12h)")
                           .arg(QLatin1String(key), text),
                       see);
            return kExitUsage;
        }
        (key[0] == 's' ? query.sinceMs : query.untilMs) = *at;
    }
    // Names are looked up among the nodes the history holds, by their names in Manager.ini.
    std::vector<NodeSpec> names;
    for (const QString& argument : inv.arguments) {
        QString why;
        const auto spec = ParseNode(argument, &why);
        if (!spec) {
            PrintError(QStringLiteral("'%1' names no node: %2").arg(argument, why), see);
            return kExitUsage;
        }
        // An address can go straight into the query; a name has to wait until the store is open.
        if (spec->kind == NodeSpec::Kind::Name)
            names.push_back(*spec);
        else
            query.nodes << spec->text;
    }
    if (!QFileInfo::exists(path)) {
        PrintError(QStringLiteral("Cannot open the history %1: there is no such file").arg(path));
        return kExitFile;
    }
    HistoryStore store(clock);
    QString error;
    if (!store.open(path, &error)) {
        PrintError(error);
        return kExitFile;
    }

    QHash<QString, QString> nameOf;  // by IEEE address text
    // An address without stored settings is cached as an empty name, so the failed lookup is not
    // repeated either.
    const auto name = [&](const QString& ieee) {
        if (ieee.isEmpty())
            return QString();
        auto it = nameOf.find(ieee);
        if (it == nameOf.end()) {
            const auto stored = LoadStoredSettings(files, ieee);
            it = nameOf.insert(ieee, stored ? stored->name : QString());
        }
        return it.value();
    };
    if (!names.empty()) {
        QSet<QString> ieees;
        // This reads with a default query, without the time range, so a named node whose samples
        // all lie outside --since and --until still counts as known and simply yields no records.
        for (const HistorySample& s : store.samples({}))
            ieees.insert(s.ieeeText);
        for (const NodeSpec& spec : names) {
            bool any = false;
            for (const QString& ieee : ieees) {
                // Every address stored under the name is added, so two nodes sharing a name are
                // both printed.
                if (!ieee.isEmpty() && name(ieee) == spec.text) {
                    query.nodes << ieee;
                    any = true;
                }
            }
            if (!any) {
                PrintError(QStringLiteral("node %1 is not in the history").arg(NodeSpecText(spec)));
                return kExitNotFound;
            }
        }
    }

    const TrendScales scales(files.settingsDir);
    QHash<QString, TrendScale> scaleOf;
    const auto scale = [&](const QString& ieee) {
        auto it = scaleOf.find(ieee);
        // Samples without an address share one default scale under the empty key.
        if (it == scaleOf.end())
            it = scaleOf.insert(ieee, ieee.isEmpty() ? TrendScale{} : scales.load(ieee));
        return it.value();
    };
    const std::vector<HistorySample> samples = store.samples(query);
    if (inv.csv) {
        QString out = CsvHeader();
        for (const HistorySample& s : samples) {
            out += CsvRecord(s.wallMs, s.shortText, s.ieeeText, name(s.ieeeText), s.raw,
                             scale(s.ieeeText));
            // Long histories go out in pieces of a little over 65536 characters instead of one
            // growing string. The header is already in the text, so it is printed even when there
            // are no samples.
            if (out.size() > 65536) {
                PrintOut(out);
                out.clear();
            }
        }
        PrintOut(out);
    } else {
        QJsonArray array;
        const QJsonValue null(QJsonValue::Null);
        for (const HistorySample& s : samples) {
            // One copy of the scale serves both the scaled value and the unit of this sample.
            const TrendScale sc = scale(s.ieeeText);
            array.append(QJsonObject{
                {"time", IsoTimeText(s.wallMs)},
                {"short", s.shortText},
                {"ieee", s.ieeeText.isEmpty() ? null : QJsonValue(s.ieeeText)},
                {"name", name(s.ieeeText).isEmpty() ? null : QJsonValue(name(s.ieeeText))},
                {"raw", s.raw ? QJsonValue(*s.raw) : null},
                {"scaled", s.raw ? QJsonValue(sc.apply(*s.raw)) : null},
                {"unit", sc.unit.isEmpty() ? null : QJsonValue(sc.unit)},
            });
        }
        PrintJson(array);
    }
    return kExitDone;
}

}  // namespace pellicor::cli
