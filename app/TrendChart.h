#pragma once
// The plot of the Trends window: lines of values against time, drawn by Qt Charts. Everything of
// Qt Charts stays in this class (TrendChart.cpp): the window hands it points and ranges in its
// own terms (wall-clock milliseconds, values) and hears zoom requests and the pointer's place, so
// a move to another charting module changes this one file.
//
// Each line is given all its points at once (replace), never point by point. A line breaks where
// a node did not answer: each run between breaks is a series of its own, in the line's colour and
// without a legend entry of its own (Qt Charts draws no break in one series). The chart never
// zooms itself: a rubber band (drag with the left button), the wheel (about the pointer) and
// zoomIn/zoomOut ask the owner for a new time range through zoomRequested, and the owner sets it
// with setRange together with the points for it.

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "trends/SampleSeries.h"
#include "trends/TrendScales.h"

class QLineSeries;

namespace pellicor {

class TrendChart final : public QWidget {
    Q_OBJECT
  public:
    explicit TrendChart(QWidget* parent = nullptr);
    ~TrendChart() override;

    // ---- Lines (one per node; numbered from 0 in the order they were added) ----
    int addLine(const QString& label);
    void removeAllLines();
    int lineCount() const;
    void setLineLabel(int line, const QString& label);
    QString lineLabel(int line) const;
    // A hidden line is not drawn and has no place in the legend.
    void setLineVisible(int line, bool visible);
    bool lineVisible(int line) const;
    // The line's points: x the time in wall-clock milliseconds, y the value; in time order.
    // breaks: the positions in points where a new run begins (the line is not drawn from the
    // point before to that point), ascending.
    void setLinePoints(int line, const QList<QPointF>& points,
                       const std::vector<qsizetype>& breaks = {});
    // Every point of the line, its runs one after the other.
    QList<QPointF> linePoints(int line) const;
    // The line's runs as drawn, each a line of its own.
    std::vector<QList<QPointF>> lineRuns(int line) const;

    // A whole new picture: the ranges and every line's points (one list per line, in line
    // order) and breaks (one list per line, or none). Cheaper than setRange and setLinePoints
    // one by one: no line is laid out twice.
    void show(std::int64_t fromMs, std::int64_t toMs, double low, double high, bool whole,
              const std::vector<QList<QPointF>>& lines,
              const std::vector<std::vector<qsizetype>>& breaks = {});

    // ---- Axes ----
    // The time range shown (wall-clock milliseconds, local time on the axis, ticks on round
    // times) and the values' (the smallest and the largest shown: the axis widens them to round
    // ticks; whole ones when every value is whole).
    void setRange(std::int64_t fromMs, std::int64_t toMs, double low, double high,
                  bool whole = false);
    std::int64_t fromMs() const { return fromMs_; }
    std::int64_t toMs() const { return toMs_; }
    // The title of the value axis (the unit, when every line shown has the same).
    void setValueTitle(const QString& title);
    // The axes as they stand: the value axis' range and tick count, its labels' decimals; the
    // time axis' ticks and labels.
    double valueLow() const;
    double valueHigh() const;
    int valueTicks() const;
    QString valueLabelFormat() const;
    std::vector<std::int64_t> timeTicks() const;
    QStringList timeLabels() const;
    // The width of the plot area in pixels: the columns a decimated line needs.
    int plotColumns() const;

    // The chart as it stands, for "Save Plot As…".
    QImage image() const;

  signals:
    // The user asks for another time range (rubber band, wheel).
    void zoomRequested(std::int64_t fromMs, std::int64_t toMs);
    // The pointer is over the plot area at this time and value; or it has left it.
    void pointerMoved(std::int64_t timeMs, double value);
    void pointerLeft();
    // The plot area changed its size (the lines are decimated for its width).
    void plotResized();

  private:
    class View;
    struct Parts;
    void UpdateTimeTicks();
    // The series of the line's run (1 and on; run 0 is the line's own series), made when first
    // needed.
    QLineSeries* RunSeries(int line, std::size_t run);
    std::unique_ptr<Parts> parts_;
    std::int64_t fromMs_ = 0;
    std::int64_t toMs_ = 0;
};

// The values of the lines drawn over a range: the smallest and the largest inside it, and whether
// every one is a whole number (then the value axis has whole ticks).
struct ChartValues {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    bool whole = true;
};

// A node's samples as the chart draws them over [fromMs, toMs] on `columns` pixel columns: the
// series decimated (DecimateMinMax), each value scaled, and a break in `breaks` where a run
// begins after a missed reply. The values inside the range widen `values`. `scratch` is reused
// between calls.
void ChartLine(const SampleSeries& series, const TrendScale& scale, std::int64_t fromMs,
               std::int64_t toMs, int columns, std::vector<Sample>& scratch, QList<QPointF>& points,
               std::vector<qsizetype>& breaks, ChartValues& values);

}  // namespace pellicor
