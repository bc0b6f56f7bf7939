#include "app/TrendChart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPen>
#include <QRubberBand>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

#include "trends/TrendAxes.h"

namespace pellicor {

namespace {

// Qt Charts shows the legend's labels and the axes' titles as rich text: node names and units,
// which come from the settings files, are escaped so that they show as they are.
QString ChartText(const QString& text) {
    return text.toHtmlEscaped();
}

// A drag narrower than this is a click, not a rubber band.
constexpr int kLeastBandPixels = 4;
// One step of the wheel shows this share of the range (in) or its inverse (out).
constexpr double kWheelStep = 0.8;

// A label of each format, the widths of the time axis' labels (digits are all alike wide).
const QDateTime kWidestTime(QDate(2024, 12, 28), QTime(20, 48, 58, 888));

}  // namespace

struct TrendChart::Parts {
    QChart* chart = nullptr;
    View* view = nullptr;
    QCategoryAxis* timeAxis = nullptr;
    QValueAxis* valueAxis = nullptr;
    std::vector<QLineSeries*> lines;
    std::vector<QString> labels;  // each line's label as given (the legend shows it escaped)
    // Each line's further runs (after a gap), kept for reuse; how many the line uses now.
    std::vector<std::vector<QLineSeries*>> runs;
    std::vector<std::size_t> runsUsed;
    TimeScale timeScale;
};

// The chart's view: a rubber band over the plot's full height, the wheel and the pointer, each
// turned into a request to the owner (the chart never changes its axes on its own).
class TrendChart::View final : public QChartView {
  public:
    View(QChart* chart, TrendChart& owner) : QChartView(chart), owner_(owner) {
        setRubberBand(QChartView::NoRubberBand);
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);  // the chart takes the keys (the window handles them)
        band_ = new QRubberBand(QRubberBand::Rectangle, viewport());
        band_->hide();
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        const QRectF plot = PlotRect();
        if (event->button() == Qt::LeftButton && plot.contains(event->position())) {
            origin_ = event->position().x();
            band_->setGeometry(BandRect(origin_, origin_));
            band_->show();
            event->accept();
            return;
        }
        QChartView::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (band_->isVisible())
            band_->setGeometry(BandRect(origin_, event->position().x()));
        const QRectF plot = PlotRect();
        if (plot.contains(event->position())) {
            const QPointF value = ValueAt(event->position());
            emit owner_.pointerMoved(static_cast<std::int64_t>(std::llround(value.x())), value.y());
        } else {
            emit owner_.pointerLeft();
        }
        QChartView::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && band_->isVisible()) {
            band_->hide();
            const double left = std::min(origin_, event->position().x());
            const double right = std::max(origin_, event->position().x());
            if (right - left >= kLeastBandPixels) {
                const QRectF plot = PlotRect();
                const double from = ValueAt({std::max(left, plot.left()), plot.center().y()}).x();
                const double to = ValueAt({std::min(right, plot.right()), plot.center().y()}).x();
                emit owner_.zoomRequested(static_cast<std::int64_t>(std::llround(from)),
                                          static_cast<std::int64_t>(std::llround(to)));
            }
            event->accept();
            return;
        }
        QChartView::mouseReleaseEvent(event);
    }

    void wheelEvent(QWheelEvent* event) override {
        const double steps = event->angleDelta().y() / 120.0;
        if (steps == 0.0 || owner_.toMs_ <= owner_.fromMs_) {
            event->ignore();
            return;
        }
        // The time under the pointer stays where it is.
        const double anchor = ValueAt(event->position()).x();
        const double factor = std::pow(kWheelStep, steps);
        const double from = anchor - (anchor - static_cast<double>(owner_.fromMs_)) * factor;
        const double to = anchor + (static_cast<double>(owner_.toMs_) - anchor) * factor;
        emit owner_.zoomRequested(static_cast<std::int64_t>(std::llround(from)),
                                  static_cast<std::int64_t>(std::llround(to)));
        event->accept();
    }

    void leaveEvent(QEvent* event) override {
        emit owner_.pointerLeft();
        QChartView::leaveEvent(event);
    }

    void resizeEvent(QResizeEvent* event) override {
        QChartView::resizeEvent(event);
        emit owner_.plotResized();
    }

  private:
    // The plot area in the view's coordinates.
    QRectF PlotRect() const {
        return mapFromScene(chart()->mapToScene(chart()->plotArea())).boundingRect();
    }
    QPointF ValueAt(const QPointF& viewPos) const {
        return chart()->mapToValue(chart()->mapFromScene(mapToScene(viewPos.toPoint())));
    }
    QRect BandRect(double x0, double x1) const {
        const QRectF plot = PlotRect();
        const double left = std::clamp(std::min(x0, x1), plot.left(), plot.right());
        const double right = std::clamp(std::max(x0, x1), plot.left(), plot.right());
        return QRectF(QPointF(left, plot.top()), QPointF(right, plot.bottom())).toRect();
    }

    TrendChart& owner_;
    QRubberBand* band_ = nullptr;
    double origin_ = 0;
};

TrendChart::TrendChart(QWidget* parent) : QWidget(parent), parts_(std::make_unique<Parts>()) {
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // Ticks on round times: a category boundary at each, labelled there.
    parts_->timeAxis = new QCategoryAxis;
    parts_->timeAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    parts_->valueAxis = new QValueAxis;
    chart->addAxis(parts_->timeAxis, Qt::AlignBottom);
    chart->addAxis(parts_->valueAxis, Qt::AlignLeft);
    parts_->chart = chart;
    parts_->view = new View(chart, *this);
    // The chart's few items need no spatial index, which every moved line would rebuild.
    parts_->view->scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
    // The lines change everywhere at once: the whole plot is painted, with no regions worked out.
    parts_->view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    parts_->view->setRenderHint(QPainter::Antialiasing, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(parts_->view);
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    setRange(now - 60'000, now, 0, 1);
}

TrendChart::~TrendChart() = default;

int TrendChart::addLine(const QString& label) {
    auto* series = new QLineSeries;
    series->setName(ChartText(label));
    parts_->chart->addSeries(series);
    series->attachAxis(parts_->timeAxis);
    series->attachAxis(parts_->valueAxis);
    // A thin line in the theme's colour: drawn without the stroker's joins.
    QPen pen = series->pen();
    pen.setWidth(1);
    series->setPen(pen);
    parts_->lines.push_back(series);
    parts_->labels.push_back(label);
    parts_->runs.emplace_back();
    parts_->runsUsed.push_back(0);
    return static_cast<int>(parts_->lines.size()) - 1;
}

QLineSeries* TrendChart::RunSeries(int line, std::size_t run) {
    auto& runs = parts_->runs[static_cast<std::size_t>(line)];
    while (runs.size() < run) {
        QLineSeries* main = parts_->lines[static_cast<std::size_t>(line)];
        auto* series = new QLineSeries;
        series->setName(main->name());
        parts_->chart->addSeries(series);
        series->attachAxis(parts_->timeAxis);
        series->attachAxis(parts_->valueAxis);
        series->setPen(main->pen());  // the line's colour, not the next one of the theme
        series->setVisible(main->isVisible());
        for (QLegendMarker* marker : parts_->chart->legend()->markers(series))
            marker->setVisible(false);
        runs.push_back(series);
    }
    return runs[run - 1];
}

void TrendChart::removeAllLines() {
    parts_->chart->removeAllSeries();  // deletes them
    parts_->lines.clear();
    parts_->labels.clear();
    parts_->runs.clear();
    parts_->runsUsed.clear();
}

int TrendChart::lineCount() const {
    return static_cast<int>(parts_->lines.size());
}

void TrendChart::setLineLabel(int line, const QString& label) {
    if (line < 0 || line >= lineCount())
        return;
    parts_->lines[static_cast<std::size_t>(line)]->setName(ChartText(label));
    parts_->labels[static_cast<std::size_t>(line)] = label;
}

QString TrendChart::lineLabel(int line) const {
    return line >= 0 && line < lineCount() ? parts_->labels[static_cast<std::size_t>(line)]
                                           : QString();
}

void TrendChart::setLineVisible(int line, bool visible) {
    if (line < 0 || line >= lineCount())
        return;
    QLineSeries* series = parts_->lines[static_cast<std::size_t>(line)];
    series->setVisible(visible);
    for (QLegendMarker* marker : parts_->chart->legend()->markers(series))
        marker->setVisible(visible);
    for (QLineSeries* run : parts_->runs[static_cast<std::size_t>(line)]) {
        run->setVisible(visible);
        for (QLegendMarker* marker : parts_->chart->legend()->markers(run))
            marker->setVisible(false);
    }
}

bool TrendChart::lineVisible(int line) const {
    return line >= 0 && line < lineCount() &&
           parts_->lines[static_cast<std::size_t>(line)]->isVisible();
}

void TrendChart::setLinePoints(int line, const QList<QPointF>& points,
                               const std::vector<qsizetype>& breaks) {
    if (line < 0 || line >= lineCount())
        return;
    const auto at = static_cast<std::size_t>(line);
    QLineSeries* series = parts_->lines[at];
    // Samples far apart (a few on a wide plot) show as points too, so a lone one is seen.
    const bool pointsVisible = points.size() * 8 < plotColumns();
    std::size_t used = 0;  // further runs
    if (breaks.empty()) {
        series->setPointsVisible(pointsVisible);
        series->replace(points);
    } else {
        qsizetype begin = 0;
        bool first = true;
        for (std::size_t k = 0; k <= breaks.size(); ++k) {
            const qsizetype end = k < breaks.size()
                                      ? std::clamp<qsizetype>(breaks[k], begin, points.size())
                                      : points.size();
            if (end == begin && !first)
                continue;
            QLineSeries* run = first ? series : RunSeries(line, ++used);
            run->setPointsVisible(pointsVisible);
            run->replace(points.mid(begin, end - begin));
            first = false;
            begin = end;
        }
    }
    auto& runs = parts_->runs[at];
    for (std::size_t k = used; k < runs.size(); ++k) {
        if (runs[k]->count() > 0)
            runs[k]->clear();
    }
    parts_->runsUsed[at] = used;
}

QList<QPointF> TrendChart::linePoints(int line) const {
    QList<QPointF> points;
    for (const QList<QPointF>& run : lineRuns(line))
        points += run;
    return points;
}

std::vector<QList<QPointF>> TrendChart::lineRuns(int line) const {
    std::vector<QList<QPointF>> runs;
    if (line < 0 || line >= lineCount())
        return runs;
    const auto at = static_cast<std::size_t>(line);
    runs.push_back(parts_->lines[at]->points());
    for (std::size_t k = 0; k < parts_->runsUsed[at]; ++k)
        runs.push_back(parts_->runs[at][k]->points());
    return runs;
}

void TrendChart::show(std::int64_t fromMs, std::int64_t toMs, double low, double high, bool whole,
                      const std::vector<QList<QPointF>>& lines,
                      const std::vector<std::vector<qsizetype>>& breaks) {
    // A line is laid out again whenever its points or the ranges change: emptied first, the
    // lines cost nothing when the ranges move, and each is laid out once, with its new points.
    for (QLineSeries* series : parts_->lines) {
        if (series->count() > 0)
            series->clear();
    }
    for (auto& runs : parts_->runs) {
        for (QLineSeries* series : runs) {
            if (series->count() > 0)
                series->clear();
        }
    }
    setRange(fromMs, toMs, low, high, whole);
    static const std::vector<qsizetype> kNoBreaks;
    for (std::size_t k = 0; k < parts_->lines.size() && k < lines.size(); ++k) {
        if (!lines[k].isEmpty())
            setLinePoints(static_cast<int>(k), lines[k], k < breaks.size() ? breaks[k] : kNoBreaks);
        else
            parts_->runsUsed[k] = 0;
    }
}

void TrendChart::setRange(std::int64_t fromMs, std::int64_t toMs, double low, double high,
                          bool whole) {
    fromMs_ = fromMs;
    toMs_ = std::max(toMs, fromMs + 1);
    parts_->timeAxis->setRange(static_cast<double>(fromMs_), static_cast<double>(toMs_));
    UpdateTimeTicks();
    // An axis is only touched when its range changes (each change lays the chart out again).
    const ValueScale scale = ValueScaleFor(low, high, whole);
    QValueAxis* axis = parts_->valueAxis;
    const QString format = QStringLiteral("%.%1f").arg(scale.decimals);
    if (axis->min() != scale.low || axis->max() != scale.high || axis->tickCount() != scale.ticks) {
        axis->setTickCount(scale.ticks);
        axis->setRange(scale.low, scale.high);
    }
    if (axis->labelFormat() != format)
        axis->setLabelFormat(format);
}

void TrendChart::UpdateTimeTicks() {
    const QFontMetricsF metrics(parts_->timeAxis->labelsFont());
    const TimeScale scale =
        TimeScaleFor(fromMs_, toMs_, parts_->chart->plotArea().width(), [&](const QString& format) {
            return metrics.horizontalAdvance(kWidestTime.toString(format));
        });
    if (scale == parts_->timeScale)
        return;
    QCategoryAxis* axis = parts_->timeAxis;
    for (const QString& label : axis->categoriesLabels())
        axis->remove(label);
    // The first category begins just before the range, so no boundary is drawn at its edge.
    axis->setStartValue(static_cast<double>(fromMs_ - 1));
    for (const std::int64_t tick : scale.ticksMs) {
        axis->append(QDateTime::fromMSecsSinceEpoch(tick).toString(scale.format),
                     static_cast<double>(tick));
    }
    parts_->timeScale = scale;
}

void TrendChart::setValueTitle(const QString& title) {
    if (parts_->valueAxis->titleText() != ChartText(title))
        parts_->valueAxis->setTitleText(ChartText(title));
}

double TrendChart::valueLow() const {
    return parts_->valueAxis->min();
}

double TrendChart::valueHigh() const {
    return parts_->valueAxis->max();
}

int TrendChart::valueTicks() const {
    return parts_->valueAxis->tickCount();
}

QString TrendChart::valueLabelFormat() const {
    return parts_->valueAxis->labelFormat();
}

std::vector<std::int64_t> TrendChart::timeTicks() const {
    return parts_->timeScale.ticksMs;
}

QStringList TrendChart::timeLabels() const {
    return parts_->timeAxis->categoriesLabels();
}

int TrendChart::plotColumns() const {
    return std::max(1, static_cast<int>(parts_->chart->plotArea().width()));
}

QImage TrendChart::image() const {
    return parts_->view->grab().toImage();
}

void ChartLine(const SampleSeries& series, const TrendScale& scale, std::int64_t fromMs,
               std::int64_t toMs, int columns, std::vector<Sample>& scratch, QList<QPointF>& points,
               std::vector<qsizetype>& breaks, ChartValues& values) {
    points.clear();
    breaks.clear();
    DecimateMinMax(series, fromMs, toMs, columns, scratch);
    points.reserve(static_cast<qsizetype>(scratch.size()));
    for (const Sample& s : scratch) {
        if (s.gap) {
            // A missed reply: the line stops here and goes on with the next value.
            breaks.push_back(points.size());
            continue;
        }
        const double value = scale.apply(s.raw);
        points.append(QPointF(static_cast<double>(s.timeMs), value));
        if (s.timeMs >= fromMs && s.timeMs <= toMs) {
            values.low = std::min(values.low, value);
            values.high = std::max(values.high, value);
            values.whole = values.whole && value == std::floor(value);
        }
    }
}

}  // namespace pellicor
