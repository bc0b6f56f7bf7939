#pragma once
// A tidy drawing of a tree, as a pure function of its shape and its nodes' widths: every node of
// a level on one line (levels never move up or down), parents centred over their children (the
// middle of the first and the last child), no crossing edges, no two boxes of a level closer
// than the gap. Plain C++.
//
// Stable: the nodes are placed in one left-to-right sweep, each as far left as the nodes before
// it on its level allow, and a parent's box is kept clear of its left neighbour through its first
// child alone (a parent only moves right as children join it). So adding a node as the last child
// of any node moves nothing that comes before it in the tree's left-to-right order (every node but
// its ancestors and what follows it): what is to its right may shift sideways, its ancestors
// re-centre over their children.

#include <vector>

namespace pellicor {

struct TreeSpacing {
    double nodeHeight = 40;  // every box's height
    double levelGap = 30;    // between a level's boxes and the next level's
    double siblingGap = 12;  // between two boxes of a level, at least
};

struct TreeNodeBox {
    double left = 0;
    double top = 0;
    double width = 0;
    int depth = -1;  // -1: not in the tree (not reachable from the root)

    double centerX() const { return left + width / 2; }
    double right() const { return left + width; }
};

struct TreeLayoutResult {
    std::vector<TreeNodeBox> boxes;  // by node
    double width = 0;                // of everything placed, from x 0
    double height = 0;               // from y 0
};

// Nodes are numbered 0 .. widths.size()-1; children[n] lists node n's children in order. The
// root's box is at depth 0 (y 0); no box starts left of x 0, and the first box of every level
// starts as near to it as its parent allows. Nodes not reachable from the root, and a node
// reached a second time (not a tree there), are not placed.
TreeLayoutResult LayOutTree(const std::vector<double>& widths,
                            const std::vector<std::vector<int>>& children, int root,
                            const TreeSpacing& spacing);

}  // namespace pellicor
