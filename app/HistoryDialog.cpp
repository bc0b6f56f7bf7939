#include "app/HistoryDialog.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "app/TrendChart.h"
#include "link/Clock.h"
#include "session/AdapterSession.h"
#include "trends/SampleSeries.h"
#include "trends/TrendNodes.h"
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
        chart_, &TrendChart::plotResized, this, [this] { Draw(); }, Qt::QueuedConnection);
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
    // One line per node, by its IEEE address where known, in the order of the first sample; each a
    // series as the trends keep one, so the chart draws it by the same rules (decimated to the
    // plot's columns, broken where a request got no reply).
    fromMs_ = fromMs;
    toMs_ = toMs;
    std::vector<Line>& lines = lines_;
    lines.clear();
    std::map<QString, std::size_t> lineOf;
    const TrendNodes& trends = session_.trends();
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
        SampleSeries& series = lines[it->second].series;
        if (s.raw) {
            series.append(s.wallMs, *s.raw);
            ++samples;
        } else {
            series.appendGap(s.wallMs);
        }
    }
    chart_->removeAllLines();
    for (const Line& line : lines)
        chart_->addLine(line.label);
    Draw();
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

void HistoryDialog::Draw() {
    // Before the plot is laid out it has no width: the dialog's stands in until plotResized.
    int columns = chart_->plotColumns();
    if (columns <= 1)
        columns = std::max(chart_->width(), width());
    ChartValues values;
    std::vector<Sample> scratch;
    std::vector<QList<QPointF>> points(lines_.size());
    std::vector<std::vector<qsizetype>> breaks(lines_.size());
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        ChartLine(lines_[k].series, lines_[k].scale, fromMs_, toMs_, columns, scratch, points[k],
                  breaks[k], values);
    }
    double low = values.low;
    double high = values.high;
    if (low > high) {
        low = 0;
        high = 1;
    } else if (high == low) {
        high += 1;
        low -= 1;
    }
    chart_->show(fromMs_, toMs_, low, high, values.whole, points, breaks);
}

}  // namespace pellicor
