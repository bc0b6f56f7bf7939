#pragma once
// A tidy drawing of a tree, as a pure function of its shape and its nodes' sizes. Plain C++.
//
// A node either stands on a level or hangs in a column. The nodes of a level stand on one line,
// a level below their parent; a leaf marked to hang (an end device) hangs instead in its parent's
// column, as an organisation chart stacks them: the column's line drops from the parent and its
// boxes hang to the right of it, one below the other. So a router with its end devices takes the
// width of one box, not of all of them side by side. A parent is centred over what hangs under it
// (the middle of its first and last child on the level below, the column's line counting as one
// child, the last); no box comes closer to another than the gap, none lies on a column's line, and
// edges do not cross.
//
// Stable: the nodes are placed in one left-to-right sweep (a node's children on the level first,
// in order, then its column), each as far left as the boxes placed before it allow; a parent's box
// is kept clear of its left neighbour through its first child alone (a parent only moves right as
// children join it), and a column's line starts right of everything placed before it below its
// top, so its boxes never meet what came before, however long it grows. Where a box sits in
// height follows from its ancestors and the boxes above it in its column alone. So adding a node
// as the last child of any node (the last of the level's children, or the last of the column)
// moves nothing that comes before it in that left-to-right order (its ancestors aside) and nothing
// up or down: what is to its right may shift sideways, its ancestors re-centre over their
// children. A leaf marked to hang that gets children of its own stands on the level from then on
// (the boxes below it in the column move up): the mark is meant for nodes that have none.

#include <vector>

namespace pellicor {

struct TreeSpacing {
    double nodeHeight = 40;  // a level's height: every box standing on a level is at most this high
    double levelGap = 30;    // between a level and the next
    double siblingGap = 12;  // between two boxes side by side, at least
    double columnIndent = 12;  // from a column's line to its boxes
    double columnGap = 6;      // between two boxes of a column
};

struct TreeNodeShape {
    double width = 0;
    double height = 0;   // its own height, as it hangs in a column (on a level: nodeHeight)
    bool hangs = false;  // hangs in its parent's column while it has no children
};

struct TreeNodeBox {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;     // the height it takes: nodeHeight on a level, its own in a column
    int depth = -1;        // -1: not in the tree (not reachable from the root)
    bool hanging = false;  // in its parent's column
    // Hanging: the column's line, and where this box's piece of it starts (the column's top for
    // the first box, the middle of the box above for the others). The piece runs down to the
    // box's middle and turns right to its left edge; the first box's piece also meets the
    // parent's edge at the column's top.
    double lineX = 0;
    double lineTop = 0;

    double centerX() const { return left + width / 2; }
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    double middleY() const { return top + height / 2; }
};

struct TreeLayoutResult {
    std::vector<TreeNodeBox> boxes;  // by node
    double width = 0;                // of everything placed, from x 0
    double height = 0;               // from y 0
};

// Nodes are numbered 0 .. shapes.size()-1; children[n] lists node n's children in order. The
// root's box is at depth 0 (y 0); no box starts left of x 0. Nodes not reachable from the root,
// and a node reached a second time (not a tree there), are not placed.
TreeLayoutResult LayOutTree(const std::vector<TreeNodeShape>& shapes,
                            const std::vector<std::vector<int>>& children, int root,
                            const TreeSpacing& spacing);

}  // namespace pellicor
