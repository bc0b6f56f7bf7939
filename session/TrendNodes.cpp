/*
 * Keeps one TrendNode per table row and a hash from the 16-bit short address to the row number.
 * Rows are appended or cleared all together, so a row number stays valid until clear(). Samples
 * and misses arrive by short address, while identity, ticks and scales are set by row. Edits made
 * in a view pass through setData() into setTicked() or setScale(), so they emit the same signals
 * as direct calls. The remembered ticks outlive clear(), and both Add() and setIdentity() consult
 * them to tick a returning node.
 */
#include "session/TrendNodes.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>

#include "nodes/FileErrors.h"

namespace pellicor {

namespace {

// Indexed by the trendcolumn constants, so the order must match theirs. A list that is too short
// still compiles and leaves null entries at the end.
constexpr std::array<const char*, trendcolumn::kCount> kHeaders{
    "Node", "Newest", "Samples", "Scale", "Offset", "Unit", "IEEE address"};

bool IsScaleColumn(int column) {
    return column == trendcolumn::kScale || column == trendcolumn::kOffset ||
           column == trendcolumn::kUnit;
}

}  // namespace

QString TrendLabel(const QString& name, const QString& shortText) {
    if (name.isEmpty())
        return shortText;
    return QStringLiteral("%1 (%2)").arg(name, shortText);
}

QString TrendValueText(double value, const QString& unit) {
    // The 'g' format switches to an exponent once seven digits cannot hold the whole part:
    // 1234567.8 gives "1234568", but 12345678 gives "1.234568e+07".
    const QString number = QString::number(value, 'g', 7);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

QString TrendNoReplyText(std::int64_t sinceMs) {
    return QStringLiteral("no reply since %1")
        .arg(QDateTime::fromMSecsSinceEpoch(sinceMs).toString(QStringLiteral("HH:mm:ss")));
}

TrendNodes::TrendNodes(QString settingsFolder, QObject* parent)
    : QAbstractTableModel(parent), scales_(std::move(settingsFolder)) {}

TrendNodes::~TrendNodes() = default;

int TrendNodes::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : count();
}

int TrendNodes::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : trendcolumn::kCount;
}

QVariant TrendNodes::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const TrendNode& n = node(index.row());
    if (role == Qt::CheckStateRole && index.column() == trendcolumn::kNode)
        return n.ticked ? Qt::Checked : Qt::Unchecked;
    // The range test relies on the columns from kNewest to kOffset being consecutive; these hold
    // the numbers.
    if (role == Qt::TextAlignmentRole && index.column() >= trendcolumn::kNewest &&
        index.column() <= trendcolumn::kOffset) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Answered for every column, so a view can ask any cell of the row.
    if (role == trendrole::kSilentSince) {
        const auto since = n.samples.silentSince();
        return since ? QVariant::fromValue<qint64>(*since) : QVariant();
    }
    if (role == Qt::AccessibleDescriptionRole && index.column() == trendcolumn::kNewest &&
        n.samples.silentSince()) {
        return QStringLiteral("Error: the node does not answer");
    }
    // Display and edit share the texts below, so an editor on a scale cell opens with the text the
    // cell shows.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
        case trendcolumn::kNode:
            return n.label();
        case trendcolumn::kIeeeAddress:
            return n.ieeeText;
        case trendcolumn::kSamples:
            return QString::number(n.samples.size());
        case trendcolumn::kNewest:
            // Silence is tested before the newest value, so an old reading is not shown as current
            // while the node is silent.
            if (const auto since = n.samples.silentSince())
                return TrendNoReplyText(*since);
            return n.samples.empty() ? QString()
                                     : TrendValueText(n.scaled(n.samples.back().raw), n.scale.unit);
        case trendcolumn::kScale:
            return ScaleNumberText(n.scale.scale);
        case trendcolumn::kOffset:
            return ScaleNumberText(n.scale.offset);
        case trendcolumn::kUnit:
            return n.scale.unit;
        default:
            return {};
    }
}

bool TrendNodes::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= count())
        return false;
    const int row = index.row();
    if (index.column() == trendcolumn::kNode && role == Qt::CheckStateRole) {
        // Only Qt::Checked ticks the row; a partially checked value unticks it.
        setTicked(row, value.toInt() == Qt::Checked);
        return true;
    }
    // The same condition as in flags(), tested again because setData() can be called without
    // asking for the flags first.
    if (role != Qt::EditRole || !IsScaleColumn(index.column()) || node(row).ieeeText.isEmpty())
        return false;
    // Works on a copy: the edit replaces one field, the other two are saved again unchanged, and
    // the row keeps its old scale until the save succeeds.
    TrendScale scale = node(row).scale;
    if (index.column() == trendcolumn::kUnit) {
        scale.unit = value.toString().trimmed();
    } else {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(number)) {  // "inf" and "nan" scale nothing
            emit problem(QStringLiteral("\"%1\" is not a number").arg(value.toString()));
            return false;
        }
        (index.column() == trendcolumn::kScale ? scale.scale : scale.offset) = number;
    }
    QString error;
    // The row and its IEEE address were checked above, so a false here means the save failed and
    // error holds the text.
    if (!setScale(row, scale, &error)) {
        emit problem(error);
        return false;
    }
    return true;
}

Qt::ItemFlags TrendNodes::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= count())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == trendcolumn::kNode)
        flags |= Qt::ItemIsUserCheckable;
    if (IsScaleColumn(index.column()) && !node(index.row()).ieeeText.isEmpty())
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TrendNodes::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= trendcolumn::kCount) {
        return {};
    }
    return QString::fromLatin1(kHeaders[static_cast<std::size_t>(section)]);
}

namespace {

// Packs the address into one number, first byte high: 0x79 and 0x6f give 0x796f.
std::uint16_t Key(const ShortAddress& address) {
    return static_cast<std::uint16_t>((address[0] << 8) | address[1]);
}

}  // namespace

int TrendNodes::find(const ShortAddress& address) const {
    return rowOf_.value(Key(address), -1);
}

// The prefix keeps short addresses apart from IEEE texts in the one set. A node's key changes when
// its IEEE address becomes known, which setIdentity() has to handle.
QString TrendNodes::TickKey(const TrendNode& n) const {
    return n.ieeeText.isEmpty() ? QStringLiteral("short:") + n.shortText : n.ieeeText;
}

int TrendNodes::ensure(const ShortAddress& address) {
    return ensure(address, QString::fromStdString(ShortAddressText(address)));
}

int TrendNodes::ensure(const ShortAddress& address, const QString& shortText) {
    // Done before the lookup, so a row that addSample() made earlier also stops counting as known
    // only from a reply.
    replyOnly_.remove(Key(address));
    const int found = find(address);
    return found >= 0 ? found : Add(address, shortText);
}

// Callers must have found no row for the address: a second Add() would point rowOf_ at the new row
// and leave the old one unreachable by address.
int TrendNodes::Add(const ShortAddress& address, const QString& shortText) {
    const int row = count();
    auto n = std::make_unique<TrendNode>();
    n->address = address;
    n->shortText = shortText;
    // The IEEE address is still empty here, so only a tick remembered under the short address is
    // found; setIdentity() looks again under the IEEE address.
    n->ticked = rememberedTicks_.contains(TickKey(*n));
    // Qt needs this call before the rows change. The hash is filled before endInsertRows(), so a
    // slot that runs on the insertion can already find() the node.
    beginInsertRows({}, row, row);
    nodes_.push_back(std::move(n));
    rowOf_.insert(Key(address), row);
    endInsertRows();
    return row;
}

void TrendNodes::setIdentity(int row, const QString& ieeeText, const QString& name) {
    if (row < 0 || row >= count())
        return;
    TrendNode& n = *nodes_[static_cast<std::size_t>(row)];
    if (n.ieeeText == ieeeText && n.name == name)
        return;
    const bool newIeee = n.ieeeText != ieeeText;
    n.ieeeText = ieeeText;
    n.name = name;
    // The scale and the remembered tick both hang on the IEEE address, so a mere change of name
    // leaves them alone and reads no file.
    if (newIeee) {
        n.scale = ieeeText.isEmpty() ? TrendScale{} : scales_.load(ieeeText);
        // The tick moves either way under the new key: a remembered one ticks the row, and a row
        // already ticked is remembered. A node ticked as "short:796f" is thus also found by its
        // IEEE address later.
        const bool ticked = rememberedTicks_.contains(TickKey(n));
        if (ticked && !n.ticked) {
            n.ticked = true;
            emit tickedChanged(row, true);
        } else if (n.ticked) {
            rememberedTicks_.insert(TickKey(n));
        }
    }
    // The whole row, since the label, the scale cells and the scaled newest value may all differ
    // now.
    emit dataChanged(index(row, 0), index(row, trendcolumn::kCount - 1));
    emit nodeChanged(row);
}

int TrendNodes::addSample(const ShortAddress& address, std::int64_t timeMs, std::uint16_t raw) {
    int row = find(address);
    if (row < 0) {
        row = Add(address, QString::fromStdString(ShortAddressText(address)));
        replyOnly_.insert(Key(address));
    }
    nodes_[static_cast<std::size_t>(row)]->samples.append(timeMs, raw);
    // Only these two texts depend on a new value, so the views need not repaint the rest of the
    // row.
    emit dataChanged(index(row, trendcolumn::kNewest), index(row, trendcolumn::kSamples),
                     {Qt::DisplayRole});
    emit sampleAdded(row);
    return row;
}

void TrendNodes::addMiss(const ShortAddress& address, std::int64_t timeMs) {
    const int row = find(address);
    if (row < 0)
        return;
    nodes_[static_cast<std::size_t>(row)]->samples.appendGap(timeMs);
    // Names no roles, because the silent-since time and the accessible description can change
    // along with the text.
    emit dataChanged(index(row, trendcolumn::kNewest), index(row, trendcolumn::kNewest));
    emit sampleAdded(row);
}

void TrendNodes::clear() {
    // The reset voids every model index, and row numbers held elsewhere lose their meaning too.
    beginResetModel();
    nodes_.clear();
    rowOf_.clear();
    replyOnly_.clear();
    endResetModel();
}

void TrendNodes::setTicked(int row, bool ticked) {
    if (row < 0 || row >= count())
        return;
    TrendNode& n = *nodes_[static_cast<std::size_t>(row)];
    // Updated before the early return below, so the set follows the request under the row's
    // current key even when the tick itself does not change.
    if (ticked)
        rememberedTicks_.insert(TickKey(n));
    else
        rememberedTicks_.remove(TickKey(n));
    // An unchanged tick emits nothing, so a slot that writes the same state back cannot start a
    // loop.
    if (n.ticked == ticked)
        return;
    n.ticked = ticked;
    const QModelIndex at = index(row, trendcolumn::kNode);
    emit dataChanged(at, at, {Qt::CheckStateRole});
    emit tickedChanged(row, ticked);
}

std::vector<ShortAddress> TrendNodes::tickedNodes() const {
    std::vector<ShortAddress> ticked;
    for (const auto& n : nodes_) {
        if (n->ticked)
            ticked.push_back(n->address);
    }
    return ticked;
}

// A bad row or a node without an IEEE address returns false and leaves error untouched; only a
// failed save fills it.
bool TrendNodes::setScale(int row, const TrendScale& scale, QString* error) {
    if (row < 0 || row >= count() || node(row).ieeeText.isEmpty())
        return false;
    TrendNode& n = *nodes_[static_cast<std::size_t>(row)];
    QString reason;
    // Saved before the row changes, so the table does not show a scale the file lacks.
    if (!scales_.save(n.ieeeText, scale, &reason)) {
        if (error != nullptr)
            *error = FileErrorText("write", scales_.filePath(), reason);
        return false;
    }
    n.scale = scale;
    // Samples are kept raw and scaled when read, so a new scale needs no pass over them, only a
    // refresh of the newest value and the scale cells.
    emit dataChanged(index(row, trendcolumn::kNewest), index(row, trendcolumn::kUnit));
    emit nodeChanged(row);
    return true;
}

std::optional<std::pair<std::int64_t, std::int64_t>> TrendNodes::timeSpan(bool tickedOnly) const {
    std::optional<std::pair<std::int64_t, std::int64_t>> span;
    for (const auto& n : nodes_) {
        // Empty series are skipped first because timeAt(0) and back() need a sample.
        if (n->samples.empty() || (tickedOnly && !n->ticked))
            continue;
        // Takes the ends of each series as its earliest and latest times, which relies on samples
        // being appended in time order. Series of 100 to 500 and 300 to 900 give 100 to 900.
        const std::int64_t first = n->samples.timeAt(0);
        const std::int64_t last = n->samples.back().timeMs;
        if (!span) {
            span.emplace(first, last);
        } else {
            span->first = std::min(span->first, first);
            span->second = std::max(span->second, last);
        }
    }
    return span;
}

std::size_t TrendNodes::sampleCount() const {
    std::size_t total = 0;
    for (const auto& n : nodes_)
        total += n->samples.size();
    return total;
}

}  // namespace pellicor
