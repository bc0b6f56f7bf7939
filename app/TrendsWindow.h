#pragma once
// "Trends": the ADC values of the nodes against time, a view of the session's trends and poller.
//
// - The node list (the session's TrendNodes): a node's tick box polls it and shows its line; its
//   scale, offset and unit are edited in place (F2) and kept in Trends.ini.
// - "Poll every N s" asks the ticked nodes on the session's poller; the line beside it says how
//   polling stands, why it stopped, or that a short period has stretched.
// - The plot (TrendChart): one line per ticked node, the legend "name (short address)". It
//   follows the newest values, or stands still while paused (Space, or "Pause"); a rubber band or
//   the wheel zooms into a range (and pauses), Ctrl+plus and Ctrl+minus zoom in and out, Ctrl+0
//   shows everything again and follows. The lines get the decimated samples of the range shown
//   (the minimum and maximum of each pixel column), all at once, at most 20 times a second.
// - The readout: the time and value under the pointer, and the newest sample of the node
//   selected in the list (for the keyboard). A node whose newest request went unanswered is
//   silent: its row, the readout and the poll line say "no reply since …", in the error colour.
// - "Export CSV…" writes every sample, or the range shown when "Zoomed range only" is ticked;
//   "Save Plot As…" writes the plot as PNG. Both ask for the file through the Prompts.

#include <QList>
#include <QPointF>
#include <QSet>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/Clock.h"
#include "trends/SampleSeries.h"

class QCheckBox;
class QHBoxLayout;
class QKeySequence;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeView;

namespace pellicor {

class AdapterSession;
class MainWindow;
class HistoryStore;
class Prompts;
class TrendChart;
enum class PollStop;

class TrendsWindow final : public QWidget {
    Q_OBJECT
  public:
    explicit TrendsWindow(MainWindow& owner);
    TrendsWindow(AdapterSession& session, Clock& clock, Prompts* prompts,
                 QWidget* parent = nullptr);
    ~TrendsWindow() override;

    // ---- Actions (each also a key or a button) ----
    void setFollowing(bool follow);  // Space toggles
    bool following() const { return follow_; }
    void zoomIn();     // Ctrl+plus
    void zoomOut();    // Ctrl+minus
    void resetZoom();  // Ctrl+0: everything, following
    // A time range (the rubber band and the wheel ask for one): shown, and following stops.
    void showRange(std::int64_t fromMs, std::int64_t toMs);
    bool zoomed() const { return spanMs_.has_value(); }
    void exportCsv();
    void savePlot();

    // ---- What it shows, for tests ----
    TrendChart& chart() { return *chart_; }
    QTreeView* nodeList() const { return nodes_; }
    QCheckBox* pollBox() const { return pollBox_; }
    QDoubleSpinBox* periodBox() const { return period_; }
    QCheckBox* zoomedOnlyBox() const { return zoomedOnly_; }
    QString pollStatus() const;
    QString pointerReadout() const;
    QString newestReadout() const;
    // How often the lines have been given new points.
    int refreshCount() const { return refreshes_; }
    // Draws now what is due (the 20-a-second limit still holds for what comes after).
    void refreshNow();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Build();
    // "History…", for a window whose owner keeps a history.
    void AddHistory(HistoryStore& store);
    void Connect();
    void AddAction(const QKeySequence& keys, void (TrendsWindow::*slot)());
    void RebuildLines();
    // The node list's columns sized to their contents.
    void FitColumns();
    // The node list made as wide as its columns, where the window has room for it.
    void FitListWidth();
    void ScheduleRefresh();
    void Refresh();
    void OnPollToggled(bool on);
    void RestartPolling();
    void OnPollStopped(PollStop reason);
    void ShowPollState();
    void ShowPointer(std::int64_t timeMs, double value);
    void ShowNewest();
    int SelectedRow() const;

    AdapterSession& session_;
    Clock& clock_;
    Prompts* prompts_ = nullptr;

    QSplitter* splitter_ = nullptr;
    bool splitByUser_ = false;  // the user moved the split: it is theirs
    QTreeView* nodes_ = nullptr;
    TrendChart* chart_ = nullptr;
    QCheckBox* pollBox_ = nullptr;
    QDoubleSpinBox* period_ = nullptr;
    QLabel* pollStatus_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* savePlot_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    QHBoxLayout* plotButtons_ = nullptr;  // under the plot: Pause and the zoom buttons
    QCheckBox* zoomedOnly_ = nullptr;
    QLabel* pointer_ = nullptr;
    QLabel* newest_ = nullptr;

    bool follow_ = true;
    std::optional<std::int64_t> spanMs_;  // the width shown when zoomed
    std::int64_t viewFrom_ = 0;           // the range shown while paused
    std::int64_t viewTo_ = 0;
    QString stopText_;      // why polling last stopped
    QSet<int> silentRows_;  // the rows shown as silent

    // At most one refresh every 50 ms, on the session's clock.
    bool refreshDue_ = false;
    bool refreshTimer_ = false;
    Clock::TimerId refreshTimerId_ = 0;
    std::optional<std::uint32_t> lastRefreshMs_;
    int refreshes_ = 0;
    std::vector<Sample> decimated_;
    std::vector<QList<QPointF>> lines_;           // the points of each line, kept for their memory
    std::vector<std::vector<qsizetype>> breaks_;  // where each line breaks (a missed reply)
};

}  // namespace pellicor
