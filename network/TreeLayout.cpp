#include "network/TreeLayout.h"

#include <algorithm>
#include <limits>

namespace pellicor {

namespace {

class Sweep {
  public:
    Sweep(const std::vector<double>& widths, const std::vector<std::vector<int>>& children,
          const TreeSpacing& spacing, std::vector<TreeNodeBox>& boxes)
        : widths_(widths),
          children_(children),
          spacing_(spacing),
          boxes_(boxes),
          seen_(widths.size(), false) {}

    // Places the node's subtree; its centre is at least minCenter. Returns the node's centre.
    double place(int node, int depth, double minCenter) {
        const double width = widths_[static_cast<std::size_t>(node)];
        if (static_cast<int>(rightEdge_.size()) <= depth)
            rightEdge_.push_back(-spacing_.siblingGap);  // the first box of a level starts at 0
        // As far left as the boxes before it on its level allow.
        const double least = std::max(minCenter, rightEdge_[static_cast<std::size_t>(depth)] +
                                                     spacing_.siblingGap + width / 2);
        seen_[static_cast<std::size_t>(node)] = true;
        double center = least;
        // The first child takes the node's own bound, so the node, centred over its children,
        // is clear of its left neighbour whatever joins it on the right.
        double first = 0;
        double last = 0;
        bool any = false;
        for (const int child : children_[static_cast<std::size_t>(node)]) {
            if (child < 0 || child >= static_cast<int>(seen_.size()) ||
                seen_[static_cast<std::size_t>(child)])
                continue;  // not a tree there: each node is placed once
            last = place(child, depth + 1, any ? -std::numeric_limits<double>::infinity() : least);
            if (!any)
                first = last;
            any = true;
        }
        if (any)
            center = (first + last) / 2;
        TreeNodeBox& box = boxes_[static_cast<std::size_t>(node)];
        box.width = width;
        box.left = center - width / 2;
        box.depth = depth;
        box.top = depth * (spacing_.nodeHeight + spacing_.levelGap);
        rightEdge_[static_cast<std::size_t>(depth)] = box.right();
        return center;
    }

    const std::vector<double>& rightEdges() const { return rightEdge_; }

  private:
    const std::vector<double>& widths_;
    const std::vector<std::vector<int>>& children_;
    const TreeSpacing& spacing_;
    std::vector<TreeNodeBox>& boxes_;
    std::vector<bool> seen_;
    std::vector<double> rightEdge_;  // by depth: the right edge of the level's last box so far
};

}  // namespace

TreeLayoutResult LayOutTree(const std::vector<double>& widths,
                            const std::vector<std::vector<int>>& children, int root,
                            const TreeSpacing& spacing) {
    TreeLayoutResult result;
    result.boxes.resize(widths.size());
    if (root < 0 || root >= static_cast<int>(widths.size()) || children.size() < widths.size())
        return result;
    Sweep sweep(widths, children, spacing, result.boxes);
    sweep.place(root, 0, -std::numeric_limits<double>::infinity());
    const std::vector<double>& edges = sweep.rightEdges();
    for (const double edge : edges)
        result.width = std::max(result.width, edge);
    const auto levels = static_cast<double>(edges.size());
    result.height = levels * spacing.nodeHeight + (levels - 1) * spacing.levelGap;
    return result;
}

}  // namespace pellicor
