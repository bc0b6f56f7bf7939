// The map's layout as a table of trees, each grown one node at a time (every node joins as the
// last child of its parent, as the hierarchy adds them). After every step: no two boxes of a level
// overlap or come closer than the gap, every parent sits a level above its children and centred
// over them, no edges cross, levels sit at fixed heights; and the step moved nothing that comes
// before the new node (its ancestors aside) and nothing up or down.

#include "network/TreeLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pellicor {
namespace {

constexpr double kEps = 1e-9;
const TreeSpacing kSpacing{.nodeHeight = 40, .levelGap = 30, .siblingGap = 12};

struct TreeCase {
    std::string name;
    std::vector<int> parents;  // node 0 is the root (-1); every other node's parent comes before it
    std::vector<double> widths;
};

// A small deterministic generator, so the big trees are the same on every run.
class Lcg {
  public:
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    int next(int bound) {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<int>((state_ >> 8) % static_cast<std::uint32_t>(bound));
    }

  private:
    std::uint32_t state_;
};

std::vector<TreeCase> Cases() {
    std::vector<TreeCase> cases;
    cases.push_back({"one node", {-1}, {90}});
    {
        TreeCase chain{"a chain", {}, {}};
        for (int k = 0; k < 12; ++k) {
            chain.parents.push_back(k - 1);
            chain.widths.push_back(k % 2 == 0 ? 160 : 60);  // wide over narrow, and back
        }
        cases.push_back(chain);
    }
    {
        TreeCase wide{"a wide level", {-1}, {80}};
        for (int k = 1; k <= 60; ++k) {
            wide.parents.push_back(0);
            wide.widths.push_back(50 + (k * 37) % 90);
        }
        cases.push_back(wide);
    }
    {
        // A wide parent whose narrow children join one by one, beside a neighbour on its left.
        cases.push_back({"a wide parent between neighbours",
                         {-1, 0, 0, 2, 2, 2, 0, 1, 6, 2},
                         {70, 60, 300, 40, 40, 40, 120, 200, 50, 40}});
    }
    for (const std::uint32_t seed : {1u, 7u, 42u}) {
        // 200 nodes, the table's room: each joins under one of the nodes before it, more often a
        // recent one (a discovery goes level by level).
        TreeCase big{"200 nodes, seed " + std::to_string(seed), {-1}, {80}};
        Lcg random(seed);
        for (int k = 1; k < 200; ++k) {
            const int recent = std::max(0, k - 1 - random.next(30));
            big.parents.push_back(random.next(4) == 0 ? random.next(k) : recent);
            big.widths.push_back(40 + random.next(150));
        }
        cases.push_back(big);
    }
    {
        // A late node whose parent is unknown: it joins under the root, after a deep tree.
        TreeCase late{"a late node with an unknown parent", {-1}, {80}};
        for (int k = 1; k < 30; ++k) {
            late.parents.push_back(k <= 3 ? 0 : (k - 1) / 2);
            late.widths.push_back(60 + (k * 53) % 100);
        }
        late.parents.push_back(0);
        late.widths.push_back(220);
        cases.push_back(late);
    }
    return cases;
}

// The first n nodes of the case as children lists.
std::vector<std::vector<int>> ChildrenOf(const TreeCase& tree, std::size_t n) {
    std::vector<std::vector<int>> children(n);
    for (std::size_t k = 1; k < n; ++k)
        children[static_cast<std::size_t>(tree.parents[k])].push_back(static_cast<int>(k));
    return children;
}

void ExpectTidy(const TreeCase& tree, std::size_t n, const TreeLayoutResult& layout) {
    const auto children = ChildrenOf(tree, n);
    const auto& boxes = layout.boxes;
    double leftmost = 1e18;
    std::vector<std::vector<int>> levels;
    for (std::size_t k = 0; k < n; ++k) {
        const TreeNodeBox& box = boxes[k];
        ASSERT_GE(box.depth, 0) << "node " << k << " not placed";
        EXPECT_DOUBLE_EQ(box.width, tree.widths[k]);
        EXPECT_DOUBLE_EQ(box.top, box.depth * (kSpacing.nodeHeight + kSpacing.levelGap))
            << "node " << k;
        EXPECT_LE(box.right(), layout.width + kEps);
        leftmost = std::min(leftmost, box.left);
        if (levels.size() <= static_cast<std::size_t>(box.depth))
            levels.resize(static_cast<std::size_t>(box.depth) + 1);
        levels[static_cast<std::size_t>(box.depth)].push_back(static_cast<int>(k));
        // A parent a level above, centred over its first and last child.
        if (!children[k].empty()) {
            const TreeNodeBox& first = boxes[static_cast<std::size_t>(children[k].front())];
            const TreeNodeBox& last = boxes[static_cast<std::size_t>(children[k].back())];
            EXPECT_NEAR(box.centerX(), (first.centerX() + last.centerX()) / 2, kEps)
                << "node " << k;
            for (const int c : children[k])
                EXPECT_EQ(boxes[static_cast<std::size_t>(c)].depth, box.depth + 1);
        }
    }
    EXPECT_GE(leftmost, -kEps);
    EXPECT_NEAR(layout.height,
                static_cast<double>(levels.size()) * kSpacing.nodeHeight +
                    static_cast<double>(levels.size() - 1) * kSpacing.levelGap,
                kEps);
    for (std::vector<int>& level : levels) {
        std::sort(level.begin(), level.end(), [&](int a, int b) {
            return boxes[static_cast<std::size_t>(a)].left <
                   boxes[static_cast<std::size_t>(b)].left;
        });
        for (std::size_t i = 1; i < level.size(); ++i) {
            const TreeNodeBox& before = boxes[static_cast<std::size_t>(level[i - 1])];
            const TreeNodeBox& after = boxes[static_cast<std::size_t>(level[i])];
            // No overlap, the gap kept.
            EXPECT_GE(after.left, before.right() + kSpacing.siblingGap - kEps)
                << "nodes " << level[i - 1] << " and " << level[i];
            // No crossing edges: left to right on a level, their parents left to right too.
            if (level[i - 1] != 0 && level[i] != 0) {
                const auto pa =
                    static_cast<std::size_t>(tree.parents[static_cast<std::size_t>(level[i - 1])]);
                const auto pb =
                    static_cast<std::size_t>(tree.parents[static_cast<std::size_t>(level[i])]);
                EXPECT_LE(boxes[pa].centerX(), boxes[pb].centerX() + kEps)
                    << "edges to " << level[i - 1] << " and " << level[i] << " cross";
            }
        }
    }
}

TEST(TreeLayout, EveryTreeOfTheTableIsTidyAndStableNodeByNode) {
    for (const TreeCase& tree : Cases()) {
        SCOPED_TRACE(tree.name);
        ASSERT_EQ(tree.parents.size(), tree.widths.size());
        TreeLayoutResult before;
        for (std::size_t n = 1; n <= tree.parents.size(); ++n) {
            SCOPED_TRACE("with " + std::to_string(n) + " nodes");
            const auto children = ChildrenOf(tree, n);
            const std::vector<double> widths(tree.widths.begin(),
                                             tree.widths.begin() + static_cast<std::ptrdiff_t>(n));
            const TreeLayoutResult layout = LayOutTree(widths, children, 0, kSpacing);
            ASSERT_NO_FATAL_FAILURE(ExpectTidy(tree, n, layout));
            if (n == 1) {
                before = layout;
                continue;
            }
            // The new node n-1: what comes before it in the tree's order (depth first, left to
            // right), its ancestors aside, keeps its place; nothing moves up or down.
            const int added = static_cast<int>(n - 1);
            std::vector<bool> ancestor(n, false);
            for (int up = tree.parents[n - 1]; up >= 0;
                 up = tree.parents[static_cast<std::size_t>(up)])
                ancestor[static_cast<std::size_t>(up)] = true;
            std::vector<int> order;
            std::function<void(int)> walk = [&](int node) {
                order.push_back(node);
                for (const int c : children[static_cast<std::size_t>(node)])
                    walk(c);
            };
            walk(0);
            for (const int node : order) {
                if (node == added)
                    break;
                const auto k = static_cast<std::size_t>(node);
                if (!ancestor[k]) {
                    EXPECT_DOUBLE_EQ(layout.boxes[k].left, before.boxes[k].left)
                        << "node " << node << " moved when node " << added << " joined";
                }
            }
            for (std::size_t k = 0; k + 1 < n; ++k)
                EXPECT_DOUBLE_EQ(layout.boxes[k].top, before.boxes[k].top);
            before = layout;
        }
    }
}

TEST(TreeLayout, NodesOffTheTreeAndLoopsAreLeftUnplaced) {
    // Node 3 is not reachable from the root; node 2 lists the root again.
    const TreeLayoutResult layout =
        LayOutTree({50, 50, 50, 50}, {{1, 2}, {}, {0}, {}}, 0, kSpacing);
    EXPECT_EQ(layout.boxes[0].depth, 0);
    EXPECT_EQ(layout.boxes[2].depth, 1);
    EXPECT_EQ(layout.boxes[3].depth, -1);
    EXPECT_EQ(LayOutTree({}, {}, 0, kSpacing).boxes.size(), 0u);
}

}  // namespace
}  // namespace pellicor
