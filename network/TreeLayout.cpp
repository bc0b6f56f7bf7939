#include "network/TreeLayout.h"

#include <algorithm>
#include <limits>

namespace pellicor {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Boxes that only touch (one ends where the other starts) do not share any height.
constexpr double kTouch = 1e-6;

class Sweep {
  public:
    Sweep(const std::vector<TreeNodeShape>& shapes, const std::vector<std::vector<int>>& children,
          const TreeSpacing& spacing, std::vector<TreeNodeBox>& boxes)
        : shapes_(shapes),
          children_(children),
          spacing_(spacing),
          boxes_(boxes),
          seen_(shapes.size(), false) {}

    // Places the node's subtree, the node on a level with its box's top at `top` and its centre at
    // least minCenter. Returns the node's centre.
    double place(int node, int depth, double top, double minCenter) {
        const double width = shapes_[static_cast<std::size_t>(node)].width;
        const double pitch = spacing_.nodeHeight + spacing_.levelGap;
        seen_[static_cast<std::size_t>(node)] = true;
        // As far left as the boxes placed before it allow, with the edge that comes down to it.
        const double least = std::max(
            minCenter, clearOf(top - spacing_.levelGap, top + spacing_.nodeHeight) + width / 2);
        // The first child takes the node's own bound, so the node, centred over its children,
        // is clear of its left neighbour whatever joins it on the right.
        double first = 0;
        double last = 0;
        bool any = false;
        std::vector<int> column;
        for (const int child : children_[static_cast<std::size_t>(node)]) {
            if (child < 0 || child >= static_cast<int>(seen_.size()))
                continue;
            const auto c = static_cast<std::size_t>(child);
            if (shapes_[c].hangs && children_[c].empty()) {
                column.push_back(child);
                continue;
            }
            if (seen_[c])
                continue;  // not a tree there: each node is placed once
            last = place(child, depth + 1, top + pitch, any ? -kInfinity : least);
            if (!any)
                first = last;
            any = true;
        }
        if (const double line = hang(column, depth + 1, top + pitch, any ? -kInfinity : least);
            line > -kInfinity) {
            if (!any)
                first = line;
            last = line;
            any = true;
        }
        const double center = any ? (first + last) / 2 : least;
        TreeNodeBox& box = boxes_[static_cast<std::size_t>(node)];
        box.width = width;
        box.height = spacing_.nodeHeight;
        box.left = center - width / 2;
        box.top = top;
        box.depth = depth;
        occupy(top - spacing_.levelGap, top + spacing_.nodeHeight, box.right());
        return center;
    }

    double right() const { return right_; }
    double bottom() const { return bottom_; }

  private:
    // A node's column, its top at `top`: the line is right of everything placed before it from
    // the top down (however far the column grows, its boxes meet nothing placed before) and at
    // least at minLine. Returns the line's x, or -infinity when no box hangs there.
    double hang(const std::vector<int>& column, int depth, double top, double minLine) {
        double line = -kInfinity;
        double y = top;
        double pieceTop = top;
        double above = top - spacing_.levelGap;  // the height this box's piece of line spans
        for (const int member : column) {
            const auto k = static_cast<std::size_t>(member);
            if (seen_[k])
                continue;
            seen_[k] = true;
            if (line == -kInfinity)
                line = std::max(minLine, clearOf(top - spacing_.levelGap, kInfinity));
            TreeNodeBox& box = boxes_[k];
            box.width = shapes_[k].width;
            box.height = shapes_[k].height;
            box.left = line + spacing_.columnIndent;
            box.top = y;
            box.depth = depth;
            box.hanging = true;
            box.lineX = line;
            box.lineTop = pieceTop;
            occupy(above, box.bottom(), box.right());
            pieceTop = box.middleY();
            above = box.bottom();
            y = box.bottom() + spacing_.columnGap;
        }
        return line;
    }

    // The least left edge for a box spanning top..bottom: clear of every box placed before it that
    // shares some of that height, by the gap.
    double clearOf(double top, double bottom) const {
        double least = 0;
        for (const Occupied& placed : occupied_) {
            if (placed.top < bottom - kTouch && top < placed.bottom - kTouch)
                least = std::max(least, placed.right + spacing_.siblingGap);
        }
        return least;
    }

    void occupy(double top, double bottom, double right) {
        occupied_.push_back({top, bottom, right});
        right_ = std::max(right_, right);
        bottom_ = std::max(bottom_, bottom);
    }

    struct Occupied {
        double top;
        double bottom;
        double right;
    };

    const std::vector<TreeNodeShape>& shapes_;
    const std::vector<std::vector<int>>& children_;
    const TreeSpacing& spacing_;
    std::vector<TreeNodeBox>& boxes_;
    std::vector<bool> seen_;
    std::vector<Occupied> occupied_;  // in the order placed
    double right_ = 0;
    double bottom_ = 0;
};

}  // namespace

TreeLayoutResult LayOutTree(const std::vector<TreeNodeShape>& shapes,
                            const std::vector<std::vector<int>>& children, int root,
                            const TreeSpacing& spacing) {
    TreeLayoutResult result;
    result.boxes.resize(shapes.size());
    if (root < 0 || root >= static_cast<int>(shapes.size()) || children.size() < shapes.size())
        return result;
    Sweep sweep(shapes, children, spacing, result.boxes);
    sweep.place(root, 0, 0, -kInfinity);
    result.width = sweep.right();
    result.height = sweep.bottom();
    return result;
}

}  // namespace pellicor
