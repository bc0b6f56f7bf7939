#pragma once
// "History…" of the Trends window: the samples kept in the history file (the window's own and
// those of `pellicor-cli watch` on the same file), for a chosen range of time, one line per node,
// scaled as the Trends window scales them. What the window recorded since it last wrote a batch
// is written first, so the newest samples are there too.

#include <QDialog>
#include <cstdint>
#include <vector>

#include "trends/SampleSeries.h"
#include "trends/TrendScales.h"

class QDateTimeEdit;
class QLabel;

namespace pellicor {

class AdapterSession;
class Clock;
class HistoryStore;
class TrendChart;

class HistoryDialog final : public QDialog {
    Q_OBJECT
  public:
    // Shows the last 24 hours to now.
    HistoryDialog(AdapterSession& session, HistoryStore& store, Clock& clock,
                  QWidget* parent = nullptr);

    // Shows the samples from fromMs to toMs (both included).
    void showRange(std::int64_t fromMs, std::int64_t toMs);

    TrendChart& chart() { return *chart_; }
    QString statusText() const;

  private:
    // A node's line: the samples of the range shown, kept as the trends keep them.
    struct Line {
        QString label;
        TrendScale scale;
        SampleSeries series;
    };

    void Show();
    // Draws the lines for the plot's width as it is now.
    void Draw();

    AdapterSession& session_;
    HistoryStore& store_;
    QDateTimeEdit* from_ = nullptr;
    QDateTimeEdit* to_ = nullptr;
    QLabel* status_ = nullptr;
    TrendChart* chart_ = nullptr;
    std::vector<Line> lines_;
    std::int64_t fromMs_ = 0;  // the range shown
    std::int64_t toMs_ = 0;
};

}  // namespace pellicor
