/*
 * Turns the node hierarchy into placed boxes and edges, and paints them. The constructor measures
 * the font and calls relayout, which walks the tree from the adapter, sizes a box from its label
 * lines, has LayOutTree place the boxes and then works out the edges. Painting and hit tests read
 * only these stored results, so a change in the hierarchy shows after the next relayout. Box 0 is
 * the adapter, and a parent's box comes before those of its children.
 */
#include "app/MapDrawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "network/HierarchyModel.h"
#include "network/TreeLayout.h"

namespace pellicor {

namespace {

// The most lines a box has: name, type and address, two notes.
constexpr int kMostLines = 4;

struct Look {
    QColor fill;
    QColor frame;
};

Look LookOf(const MapDrawing::Box& box) {
    // The adapter's deviceType stays 0, so its flag has to be tested before the type.
    if (box.adapter)
        return {QColor(0xf0, 0xf0, 0xf0), QColor(0x30, 0x30, 0x30)};
    switch (box.deviceType) {
        case kTypeRouter:
            return {QColor(0xdb, 0xe9, 0xf7), QColor(0x1f, 0x4e, 0x79)};
        case kTypeEndDevice:
            return {QColor(0xe3, 0xf2, 0xdc), QColor(0x2e, 0x6b, 0x1f)};
        default:
            return {QColor(0xfb, 0xf1, 0xd8), QColor(0x6b, 0x4e, 0x10)};
    }
}

// An end device's box: rounded at both ends.
double EndRadius(const QRectF& rect) {
    // Half the shorter side makes the ends full half circles: a box 98 wide and 40 high gets a
    // radius of 20.
    return std::min(rect.height(), rect.width()) / 2;
}

}  // namespace

QStringList MapLabelLines(const HierarchyModel& hierarchy, int node) {
    if (node < 0)
        return {QStringLiteral("Adapter"), DeviceTypeWord(kTypeCoordinator)};
    // Only negative numbers are caught above; any other must be below nodes().size(), since it is
    // used as an index unchecked.
    const HierarchyModel::Node& shown = hierarchy.nodes()[static_cast<std::size_t>(node)];
    QStringList lines;
    if (!shown.name.isEmpty())
        lines << shown.name;
    lines << DeviceTypeWord(shown.deviceType) + QLatin1Char(' ') +
                 QString::fromStdString(ShortAddressText(shown.shortAddress));
    if (shown.parentUnknown)
        lines << QStringLiteral("parent unknown");
    if (shown.reportedChildren > kStoredChildren)
        lines << QStringLiteral("more children than stored (%1)").arg(shown.reportedChildren);
    return lines;
}

MapDrawing::MapDrawing(const HierarchyModel& hierarchy, const QFont& font)
    : hierarchy_(hierarchy), font_(font) {
    const QFontMetricsF metrics(font_);
    lineHeight_ = metrics.height();
    padding_ = std::ceil(lineHeight_ * 0.5);
    relayout();
}

double MapDrawing::lineWidth(const QString& line) {
    const auto found = widths_.constFind(line);
    // Cached by the text alone: the font is set once, in the constructor, so a stored width stays
    // right over later relayouts.
    if (found != widths_.constEnd())
        return *found;
    const double width = QFontMetricsF(font_).horizontalAdvance(line);
    widths_.insert(line, width);
    return width;
}

void MapDrawing::relayout() {
    boxes_.clear();
    // A node that the walk from the adapter does not reach keeps -1, and boxOf answers null for
    // it.
    boxOfNode_.assign(hierarchy_.nodes().size(), -1);
    std::vector<TreeNodeShape> shapes;
    std::vector<std::vector<int>> children;
    // The boxes in the tree's order, the adapter first.
    auto add = [&](auto&& self, int node, int parentBox) -> void {
        Box box;
        box.node = node;
        box.parent = parentBox;
        box.adapter = node < 0;
        box.lines = MapLabelLines(hierarchy_, node);
        if (node >= 0) {
            const HierarchyModel::Node& shown = hierarchy_.nodes()[static_cast<std::size_t>(node)];
            box.deviceType = shown.deviceType;
            box.parentUnknown = shown.parentUnknown;
        }
        double text = 0;
        for (const QString& line : box.lines)
            text = std::max(text, lineWidth(line));
        const double height = static_cast<double>(box.lines.size()) * lineHeight_ + padding_;
        double width = std::ceil(text) + 2 * padding_;
        if (!box.adapter && box.deviceType == kTypeEndDevice)
            width += height * 0.5;  // room for the rounded ends
        box.rect = QRectF(0, 0, width, height);
        // boxes_, shapes and children grow by one entry per call, so this index means the same box
        // in all three and in the layout's result. Adding to one without the others would shift
        // the placements.
        const int index = static_cast<int>(boxes_.size());
        if (node >= 0)
            boxOfNode_[static_cast<std::size_t>(node)] = index;
        boxes_.push_back(box);
        shapes.push_back({.width = width,
                          .height = height,
                          .hangs = !box.adapter && box.deviceType == kTypeEndDevice});
        children.emplace_back();
        if (parentBox >= 0)
            children[static_cast<std::size_t>(parentBox)].push_back(index);
        // Going down only after the box is stored gives parents lower indexes than their children,
        // and makes the adapter box 0, the root passed to LayOutTree.
        for (const int child : hierarchy_.childrenOf(node))
            self(self, child, index);
    };
    add(add, -1, -1);

    const TreeSpacing spacing{.nodeHeight = kMostLines * lineHeight_ + padding_,
                              .levelGap = 2 * lineHeight_,
                              .siblingGap = lineHeight_,
                              .columnIndent = lineHeight_,
                              .columnGap = std::ceil(lineHeight_ * 0.5)};
    const TreeLayoutResult layout = LayOutTree(shapes, children, 0, spacing);
    const double margin = lineHeight_;
    for (std::size_t k = 0; k < boxes_.size(); ++k) {
        const TreeNodeBox& placed = layout.boxes[k];
        boxes_[k].rect.moveTopLeft(QPointF(placed.left + margin, placed.top + margin));
    }
    // The edges, from the bottom of the parent: to the top of a box on the level, or down the
    // column's line and across to the box's side.
    for (std::size_t k = 1; k < boxes_.size(); ++k) {
        // The loop starts at 1 because the adapter's parent is -1, which is no index.
        Box& box = boxes_[k];
        const TreeNodeBox& placed = layout.boxes[k];
        const QRectF& from = boxes_[static_cast<std::size_t>(box.parent)].rect;
        const QPointF start(from.center().x(), from.bottom());
        if (!placed.hanging) {
            box.edge = QPolygonF({start, QPointF(box.rect.center().x(), box.rect.top())});
            continue;
        }
        const double line = placed.lineX + margin;
        const double middle = box.rect.center().y();
        if (placed.lineTop == placed.top)
            box.edge << start;  // the first of the column: from the parent to the line's top
        // Later boxes of a column get no start point. Each adds its own piece of the line, from
        // lineTop down to its middle and then across.
        box.edge << QPointF(line, placed.lineTop + margin) << QPointF(line, middle)
                 << QPointF(box.rect.left(), middle);
    }
    bounds_ = QRectF(0, 0, layout.width + 2 * margin, layout.height + 2 * margin);
}

const MapDrawing::Box* MapDrawing::boxOf(int node) const {
    if (node == -1)
        return boxes_.empty() ? nullptr : &boxes_.front();
    if (node < 0 || node >= static_cast<int>(boxOfNode_.size()))
        return nullptr;
    const int index = boxOfNode_[static_cast<std::size_t>(node)];
    return index < 0 ? nullptr : &boxes_[static_cast<std::size_t>(index)];
}

int MapDrawing::nodeAt(const QPointF& point) const {
    for (const Box& box : boxes_) {
        if (box.rect.contains(point))
            return box.node;
    }
    return kNoNode;
}

void MapDrawing::paint(QPainter& painter, const QRectF& exposed, int selectedNode) const {
    const QRectF area = exposed.isNull() ? bounds_ : exposed;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(area, Qt::white);

    // Edges first.
    QPen solid(QColor(0x55, 0x55, 0x55), 1.2);
    QPen dashed = solid;
    dashed.setStyle(Qt::DashLine);
    for (const Box& box : boxes_) {
        // A straight vertical edge has a bounding rectangle of zero width, which
        // QRectF::intersects reports as meeting nothing. Growing it by 1 on each side keeps such
        // an edge from being culled, and covers the pen's width.
        if (box.edge.isEmpty() || !box.edge.boundingRect().adjusted(-1, -1, 1, 1).intersects(area))
            continue;
        painter.setPen(box.parentUnknown ? dashed : solid);
        painter.drawPolyline(box.edge);
    }

    painter.setFont(font_);
    for (const Box& box : boxes_) {
        // Culling tests the ring rather than the bare box, so exposing only the strip around a
        // selected box still repaints its dotted frame.
        const QRectF ring = box.rect.adjusted(-4, -4, 4, 4);
        if (!ring.intersects(area))
            continue;
        const Look look = LookOf(box);
        // kNoNode is -2 and matches no box: the adapter is -1 and nodes count from 0.
        const bool selected = box.node == selectedNode;
        painter.setBrush(look.fill);
        painter.setPen(QPen(look.frame, selected ? 3.0 : 1.3));
        if (box.adapter) {
            painter.drawRect(box.rect);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(look.frame, 1.0));
            painter.drawRect(box.rect.adjusted(3, 3, -3, -3));
        } else if (box.deviceType == kTypeEndDevice) {
            const double radius = EndRadius(box.rect);
            painter.drawRoundedRect(box.rect, radius, radius);
        } else if (box.deviceType == kTypeRouter) {
            painter.drawRect(box.rect);
        } else {
            // Any other type: a box with cut corners.
            const double cut = padding_ * 0.6;
            const QRectF& r = box.rect;
            QPainterPath path;
            // Clockwise from the top left, with each corner cut by 0.6 of the padding: 4.8 for a
            // padding of 8.
            path.moveTo(r.left() + cut, r.top());
            path.lineTo(r.right() - cut, r.top());
            path.lineTo(r.right(), r.top() + cut);
            path.lineTo(r.right(), r.bottom() - cut);
            path.lineTo(r.right() - cut, r.bottom());
            path.lineTo(r.left() + cut, r.bottom());
            path.lineTo(r.left(), r.bottom() - cut);
            path.lineTo(r.left(), r.top() + cut);
            path.closeSubpath();
            painter.drawPath(path);
        }
        if (selected) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Qt::black, 1.0, Qt::DotLine));
            painter.drawRect(ring);
        }
        painter.setPen(QColor(0x20, 0x20, 0x20));
        // Half the padding goes above the text and half stays below: two lines of 16 in a box 40
        // high leave 4 at each end.
        double y = box.rect.top() + padding_ / 2;
        for (const QString& line : box.lines) {
            painter.drawText(QRectF(box.rect.left(), y, box.rect.width(), lineHeight_),
                             Qt::AlignCenter, line);
            y += lineHeight_;
        }
    }
    painter.restore();
}

}  // namespace pellicor
