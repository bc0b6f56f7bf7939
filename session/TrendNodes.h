#pragma once
// The nodes of the trends and their samples: a model with one row per node, in the order the
// nodes became known (discovery order, then announcements, then nodes that only sent an ADC
// reply). Each row holds the node's short address, its IEEE address and name as its list row
// shows them (kept when the lists empty), whether it is ticked (ticked nodes are polled and
// drawn), its scale from Trends.ini and its samples.
//
// Every ADC reply with a value becomes a sample of the row of its short address (a new row when
// there is none; the session keeps the rows of nodes known only from a reply to 1,024); a polled
// request without a reply becomes a gap, and the row's newest value reads "no reply since …" until
// the next value comes. The rows and their samples stay from one opening of the port to the next,
// so they can still be exported after Close Port; the next Open Port starts afresh. Which nodes
// are ticked is remembered for the run of the program (by IEEE address, else short address), so a
// node is ticked again when it comes back.
//
// A model of texts and check states only (no colours or icons): the views decide how rows look.
// The scale columns are editable for nodes with an IEEE address; an edit is saved to Trends.ini at
// once, and a save that fails is reported through `problem` and leaves the row as it was.

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "protocol/Commands.h"
#include "session/SampleSeries.h"
#include "session/TrendScales.h"

namespace pellicor {

namespace trendcolumn {
inline constexpr int kNode = 0;    // "name (short address)", with the tick box
inline constexpr int kNewest = 1;  // the newest value, scaled, with its unit
inline constexpr int kSamples = 2;
inline constexpr int kScale = 3;
inline constexpr int kOffset = 4;
inline constexpr int kUnit = 5;
inline constexpr int kIeeeAddress = 6;
inline constexpr int kCount = 7;
}  // namespace trendcolumn

namespace trendrole {
// On a silent node's row: the time of its first unanswered request since its newest value
// (wall-clock milliseconds); nothing on other rows.
inline constexpr int kSilentSince = Qt::UserRole + 1;
}  // namespace trendrole

// A node as the legend names it: "name (short address)", or the short address alone when the
// node has no name.
QString TrendLabel(const QString& name, const QString& shortText);
// A value for people: up to 7 significant digits, then the unit after a space when there is one.
QString TrendValueText(double value, const QString& unit);
// A silent node's newest value: "no reply since 12:00:05" (the local time of its first unanswered
// request).
QString TrendNoReplyText(std::int64_t sinceMs);

struct TrendNode {
    ShortAddress address{};
    QString shortText;  // "796f"
    QString ieeeText;   // empty until known
    QString name;       // as the node's list row shows it; empty until known
    bool ticked = false;
    TrendScale scale;
    SampleSeries samples;

    QString label() const { return TrendLabel(name, shortText); }
    double scaled(std::uint16_t raw) const { return scale.apply(raw); }
};

class TrendNodes final : public QAbstractTableModel {
    Q_OBJECT
  public:
    // settingsFolder: where Manager.ini (and so Trends.ini) lives.
    explicit TrendNodes(QString settingsFolder, QObject* parent = nullptr);
    ~TrendNodes() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    int count() const { return static_cast<int>(nodes_.size()); }
    const TrendNode& node(int row) const { return *nodes_[static_cast<std::size_t>(row)]; }
    // The row of the short address; -1 when none. A lookup, whatever the number of rows.
    int find(const ShortAddress& address) const;
    // The row of the short address of a node the lists or the table know, added at the end
    // when there is none.
    int ensure(const ShortAddress& address);
    // The same with the short address's text ("796f"), kept when the row is new.
    int ensure(const ShortAddress& address, const QString& shortText);
    // Rows added by addSample() for a node nothing else has made known (ensure() makes a row
    // known): the nodes known only from a reply.
    int replyOnlyCount() const { return static_cast<int>(replyOnly_.size()); }
    // The node's IEEE address and name as its list row shows them; a new IEEE address loads its
    // scale from Trends.ini.
    void setIdentity(int row, const QString& ieeeText, const QString& name);

    // A sample of the node (its row is added when new, known only from a reply); returns the
    // row.
    int addSample(const ShortAddress& address, std::int64_t timeMs, std::uint16_t raw);
    // The node's request at timeMs got no reply: a gap in its samples, and the row says the node
    // is silent until its next value. Nothing for a node without a row.
    void addMiss(const ShortAddress& address, std::int64_t timeMs);
    // Every row and sample goes (the next Open Port).
    void clear();

    void setTicked(int row, bool ticked);
    // The ticked nodes in row order: the order they are polled in.
    std::vector<ShortAddress> tickedNodes() const;

    // Sets and saves the node's scale (a node with an IEEE address only). False, with the
    // message in error, when the file could not be written; the row keeps its scale then.
    bool setScale(int row, const TrendScale& scale, QString* error = nullptr);

    // The time of the first and of the newest sample of any node (ticked ones only when asked);
    // nothing when there is none.
    std::optional<std::pair<std::int64_t, std::int64_t>> timeSpan(bool tickedOnly) const;
    std::size_t sampleCount() const;
    const TrendScales& scales() const { return scales_; }

  signals:
    // A sample (or a miss) was added to the row.
    void sampleAdded(int row);
    // A row's tick box changed.
    void tickedChanged(int row, bool ticked);
    // A row's label, scale or unit changed (the plot names and scales it anew).
    void nodeChanged(int row);
    // An edit could not be kept (Trends.ini could not be written, a number did not read).
    void problem(const QString& text);

  private:
    QString TickKey(const TrendNode& node) const;
    int Add(const ShortAddress& address, const QString& shortText);

    TrendScales scales_;
    std::vector<std::unique_ptr<TrendNode>> nodes_;
    QHash<std::uint16_t, int> rowOf_;  // by short address
    QSet<std::uint16_t> replyOnly_;
    QSet<QString> rememberedTicks_;
};

}  // namespace pellicor
