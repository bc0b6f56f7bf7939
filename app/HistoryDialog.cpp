#include "app/HistoryDialog.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

#include "app/TrendChart.h"
#include "link/Clock.h"
#include "session/AdapterSession.h"
#include "session/TrendNodes.h"
#include "watch/HistoryStore.h"

namespace pellicor {

namespace {

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

}  // namespace

HistoryDialog::HistoryDialog(AdapterSession& session, HistoryStore& store, Clock& clock,
                             QWidget* parent)
    : QDialog(parent), session_(session), store_(store) {
    setWindowTitle(QStringLiteral("History"));
    from_ = new QDateTimeEdit;
    to_ = new QDateTimeEdit;
    for (QDateTimeEdit* edit : {from_, to_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    auto* fromLabel = new QLabel(QStringLiteral("&From:"));
    fromLabel->setBuddy(from_);
    auto* toLabel = new QLabel(QStringLiteral("&To:"));
    toLabel->setBuddy(to_);
    auto* show = new QPushButton(QStringLiteral("&Show"));
    show->setDefault(true);
    status_ = new QLabel;
    status_->setTextFormat(Qt::PlainText);  // it quotes the file's name
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    chart_ = new TrendChart;
    chart_->setMinimumSize(480, 240);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close);

    auto* range = new QHBoxLayout;
    range->addWidget(fromLabel);
    range->addWidget(from_);
    range->addSpacing(12);
    range->addWidget(toLabel);
    range->addWidget(to_);
    range->addWidget(show);
    range->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(range);
    layout->addWidget(chart_, 1);
    layout->addWidget(status_);
    layout->addWidget(close);

    connect(show, &QPushButton::clicked, this, &HistoryDialog::Show);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(chart_, &TrendChart::zoomRequested, this, &HistoryDialog::showRange);
    // The time axis' ticks depend on the plot's width: drawn again when it changes.
    // (Queued: the chart lays its plot out after the view's resize.)
    connect(
        chart_, &TrendChart::plotResized, this,
        [this] { chart_->setRange(chart_->fromMs(), chart_->toMs(), low_, high_, whole_); },
        Qt::QueuedConnection);
    resize(900, 480);
    // What the last day holds, from its first sample to its last.
    const std::int64_t now = clock.wallMs();
    std::int64_t from = now - kDayMs;
    std::int64_t to = now;
    QString error;
    if (store_.ensureOpen(&error) && store_.flush(&error)) {
        if (const auto span = store_.timeSpan({from, to, {}})) {
            from = span->first;
            to = std::max(span->second, span->first + 1000);
        }
    }
    showRange(from, to);
}

QString HistoryDialog::statusText() const {
    return status_->text();
}

void HistoryDialog::Show() {
    showRange(from_->dateTime().toMSecsSinceEpoch(), to_->dateTime().toMSecsSinceEpoch());
}

void HistoryDialog::showRange(std::int64_t fromMs, std::int64_t toMs) {
    if (toMs < fromMs)
        std::swap(fromMs, toMs);
    from_->setDateTime(QDateTime::fromMSecsSinceEpoch(fromMs));
    to_->setDateTime(QDateTime::fromMSecsSinceEpoch(toMs));
    QString error;
    if (!store_.ensureOpen(&error) || !store_.flush(&error)) {
        status_->setText(error);
        return;
    }
    // One line per node, by its IEEE address where known, in the order of the first sample.
    struct Line {
        QString label;
        TrendScale scale;
        QList<QPointF> points;
        std::vector<qsizetype> breaks;  // where a run begins after a request without a reply
        bool gap = false;
    };
    std::vector<Line> lines;
    std::map<QString, std::size_t> lineOf;
    const TrendNodes& trends = session_.trends();
    double low = 0;
    double high = 0;
    bool any = false;
    bool whole = true;  // every value a whole number: whole ticks
    std::size_t samples = 0;
    for (const HistorySample& s : store_.samples({fromMs, toMs, {}})) {
        const QString key = s.ieeeText.isEmpty() ? s.shortText : s.ieeeText;
        auto it = lineOf.find(key);
        if (it == lineOf.end()) {
            Line line;
            line.label = key;
            if (!s.ieeeText.isEmpty()) {
                line.scale = trends.scales().load(s.ieeeText);
                for (int row = 0; row < trends.count(); ++row) {
                    if (trends.node(row).ieeeText == s.ieeeText && !trends.node(row).name.isEmpty())
                        line.label = trends.node(row).name;
                }
            }
            it = lineOf.emplace(key, lines.size()).first;
            lines.push_back(std::move(line));
        }
        Line& line = lines[it->second];
        if (!s.raw) {
            line.gap = !line.points.isEmpty();  // a node that did not answer leaves a gap
            continue;
        }
        if (line.gap)
            line.breaks.push_back(line.points.size());
        line.gap = false;
        const double value = line.scale.apply(*s.raw);
        whole = whole && value == std::floor(value);
        line.points.append(QPointF(static_cast<double>(s.wallMs), value));
        low = any ? std::min(low, value) : value;
        high = any ? std::max(high, value) : value;
        any = true;
        ++samples;
    }
    chart_->removeAllLines();
    std::vector<QList<QPointF>> points;
    std::vector<std::vector<qsizetype>> breaks;
    for (const Line& line : lines) {
        chart_->addLine(line.label);
        points.push_back(line.points);
        breaks.push_back(line.breaks);
    }
    if (!any || high == low) {
        high += 1;
        low -= any ? 1 : 0;
    }
    chart_->show(fromMs, toMs, low, high, whole, points, breaks);
    low_ = low;
    high_ = high;
    whole_ = whole;
    // The unit as the value axis' title when every line has the same.
    QString unit = lines.empty() ? QString() : lines.front().scale.unit;
    for (const Line& line : lines) {
        if (line.scale.unit != unit)
            unit.clear();
    }
    chart_->setValueTitle(unit);
    const QLocale locale;
    status_->setText(QStringLiteral("%1 %2 of %3 %4 from %5")
                         .arg(locale.toString(static_cast<qulonglong>(samples)),
                              samples == 1 ? QStringLiteral("sample") : QStringLiteral("samples"))
                         .arg(lines.size())
                         .arg(lines.size() == 1 ? QStringLiteral("node") : QStringLiteral("nodes"),
                              store_.path()));
}

}  // namespace pellicor
