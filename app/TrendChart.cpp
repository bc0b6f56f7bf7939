#include "app/TrendChart.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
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

constexpr std::int64_t kMsPerDay = 86'400'000;
// The value axis has about this many ticks.
constexpr int kValueTicks = 6;

struct NiceRange {
    double low;
    double high;
    int ticks;
};

// 1, 2, 5 or 10 times a power of ten, at least value.
double NiceStep(double value) {
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    const double fraction = value / power;
    const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    return nice * power;
}

// The range from low to high widened to whole ticks.
NiceRange NiceRangeFor(double low, double high) {
    if (!(high > low))
        return {low, low + 1, 2};
    const double step = NiceStep((high - low) / (kValueTicks - 1));
    const double niceLow = std::floor(low / step) * step;
    const double niceHigh = std::ceil(high / step) * step;
    return {niceLow, niceHigh, static_cast<int>(std::lround((niceHigh - niceLow) / step)) + 1};
}

}  // namespace

struct TrendChart::Parts {
    QChart* chart = nullptr;
    View* view = nullptr;
    QDateTimeAxis* timeAxis = nullptr;
    QValueAxis* valueAxis = nullptr;
    std::vector<QLineSeries*> lines;
    std::vector<QString> labels;  // each line's label as given (the legend shows it escaped)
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
    parts_->timeAxis = new QDateTimeAxis;
    parts_->timeAxis->setTickCount(6);
    parts_->valueAxis = new QValueAxis;
    parts_->valueAxis->setTickCount(kValueTicks);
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
    return static_cast<int>(parts_->lines.size()) - 1;
}

void TrendChart::removeAllLines() {
    parts_->chart->removeAllSeries();  // deletes them
    parts_->lines.clear();
    parts_->labels.clear();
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
}

bool TrendChart::lineVisible(int line) const {
    return line >= 0 && line < lineCount() &&
           parts_->lines[static_cast<std::size_t>(line)]->isVisible();
}

void TrendChart::setLinePoints(int line, const QList<QPointF>& points) {
    if (line < 0 || line >= lineCount())
        return;
    QLineSeries* series = parts_->lines[static_cast<std::size_t>(line)];
    // Samples far apart (a few on a wide plot) show as points too, so a lone one is seen.
    series->setPointsVisible(points.size() * 8 < plotColumns());
    series->replace(points);
}

QList<QPointF> TrendChart::linePoints(int line) const {
    return line >= 0 && line < lineCount() ? parts_->lines[static_cast<std::size_t>(line)]->points()
                                           : QList<QPointF>();
}

void TrendChart::show(std::int64_t fromMs, std::int64_t toMs, double low, double high,
                      const std::vector<QList<QPointF>>& lines) {
    // A line is laid out again whenever its points or the ranges change: emptied first, the
    // lines cost nothing when the ranges move, and each is laid out once, with its new points.
    for (QLineSeries* series : parts_->lines) {
        if (series->count() > 0)
            series->clear();
    }
    setRange(fromMs, toMs, low, high);
    for (std::size_t k = 0; k < parts_->lines.size() && k < lines.size(); ++k) {
        if (!lines[k].isEmpty())
            setLinePoints(static_cast<int>(k), lines[k]);
    }
}

void TrendChart::setRange(std::int64_t fromMs, std::int64_t toMs, double low, double high) {
    fromMs_ = fromMs;
    toMs_ = std::max(toMs, fromMs + 1);
    parts_->timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(fromMs_),
                               QDateTime::fromMSecsSinceEpoch(toMs_));
    // Round values at the ticks: 1, 2 or 5 times a power of ten apart. An axis is only touched
    // when its range changes (each change lays the chart out again).
    const NiceRange nice = NiceRangeFor(low, high);
    QValueAxis* axis = parts_->valueAxis;
    if (axis->min() != nice.low || axis->max() != nice.high || axis->tickCount() != nice.ticks) {
        axis->setTickCount(nice.ticks);
        axis->setRange(nice.low, nice.high);
    }
    UpdateTimeFormat();
}

void TrendChart::UpdateTimeFormat() {
    const std::int64_t span = toMs_ - fromMs_;
    const bool sameDay = QDateTime::fromMSecsSinceEpoch(fromMs_).date() ==
                         QDateTime::fromMSecsSinceEpoch(toMs_).date();
    QString format = QStringLiteral("HH:mm:ss");
    if (span < 10'000)
        format = QStringLiteral("HH:mm:ss.zzz");
    else if (!sameDay && span >= kMsPerDay)
        format = QStringLiteral("yyyy-MM-dd HH:mm");
    else if (!sameDay)
        format = QStringLiteral("MM-dd HH:mm:ss");
    parts_->timeAxis->setFormat(format);
}

void TrendChart::setValueTitle(const QString& title) {
    parts_->valueAxis->setTitleText(ChartText(title));
}

int TrendChart::plotColumns() const {
    return std::max(1, static_cast<int>(parts_->chart->plotArea().width()));
}

QImage TrendChart::image() const {
    return parts_->view->grab().toImage();
}

}  // namespace pellicor
