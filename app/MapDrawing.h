#pragma once
// The network map as a picture: the boxes and edges of the core's hierarchy, laid out as a tidy
// tree (network/TreeLayout) at the size of their labels in the given font, and painted onto any
// QPainter: the map's view, a PNG image, an SVG file, the clipboard. One drawing for all of them,
// so what is saved is what is shown.
//
// A box holds the node's name (when one is stored), its type and short address ("router 1a2b")
// and its notes ("parent unknown", "more children than stored"). Routers are square-cornered
// boxes, end devices rounded at both ends, the adapter a box with a double frame: the shape and
// the word tell the type, the fill only repeats it. End devices without children of their own hang
// in a column under their parent, the line dropping from it with a short turn to each, as an
// organisation chart stacks them, so a level of routers stays as wide as its routers. A node
// whose parent is unknown hangs from the adapter on a dashed edge.

#include <QFont>
#include <QHash>
#include <QPolygonF>
#include <QRectF>
#include <QStringList>
#include <vector>

class QPainter;

namespace pellicor {

class HierarchyModel;

class MapDrawing {
  public:
    // What a box shows, and where.
    struct Box {
        int node = -1;    // the hierarchy's node number; -1: the adapter
        int parent = -1;  // the box of its parent (an index into boxes()); -1 for the adapter
        QRectF rect;
        QPolygonF edge;  // the line from its parent's box to it; empty for the adapter
        QStringList lines;
        std::uint8_t deviceType = 0;
        bool adapter = false;
        bool parentUnknown = false;
    };

    // Kept for the paint's culling and the hit tests: nothing is kept of the model itself.
    MapDrawing(const HierarchyModel& hierarchy, const QFont& font);

    // Lays the boxes out again from the hierarchy as it is now.
    void relayout();
    // Everything drawn, with a margin.
    QRectF bounds() const { return bounds_; }
    const std::vector<Box>& boxes() const { return boxes_; }
    // The box of a node (-1: the adapter), or null when it is not drawn.
    const Box* boxOf(int node) const;
    // The node whose box holds the point: its number, -1 for the adapter, or kNoNode.
    int nodeAt(const QPointF& point) const;
    static constexpr int kNoNode = -2;

    // Paints the part of the drawing in `exposed` (all of it when null); the selected node's box
    // (kNoNode: none) is framed thick with a dotted ring around it.
    void paint(QPainter& painter, const QRectF& exposed, int selectedNode) const;

  private:
    double lineWidth(const QString& line);

    const HierarchyModel& hierarchy_;
    QFont font_;
    double lineHeight_ = 0;
    double padding_ = 0;
    std::vector<Box> boxes_;
    std::vector<int> boxOfNode_;  // by node number; -1 where none
    QRectF bounds_;
    QHash<QString, double> widths_;  // of the label lines met so far
};

// The lines of a node's box, as MapDrawing shows them.
QStringList MapLabelLines(const HierarchyModel& hierarchy, int node);

}  // namespace pellicor
