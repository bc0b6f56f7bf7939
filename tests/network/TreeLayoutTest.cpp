// The map's layout as a table of trees, each grown one node at a time (every node joins as the
// last child of its parent, as the hierarchy adds them). Leaves marked to hang (end devices) hang
// in their parent's column. After every step: no two boxes closer than the gap where they share
// any height, no box on a column's line, every parent centred over what hangs under it (its first
// and last child on the level, the column's line the last), levels one pitch apart and a column's
// boxes one under the other, no edges cross; and the step moved nothing that comes before the new
// node (its ancestors aside) and nothing up or down.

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
const TreeSpacing kSpacing{
    .nodeHeight = 40, .levelGap = 30, .siblingGap = 12, .columnIndent = 12, .columnGap = 6};

struct TreeCase {
    std::string name;
    std::vector<int> parents;  // node 0 is the root (-1); every other node's parent comes before it
    std::vector<double> widths;
    std::vector<bool> hangs;      // none when empty
    std::vector<double> heights;  // 28 each when empty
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

// Marks every leaf of the finished tree to hang; with a generator, about one in `every` of them
// stands on its level instead.
void HangLeaves(TreeCase& tree, int every, Lcg* random) {
    tree.hangs.assign(tree.parents.size(), true);
    for (std::size_t k = 1; k < tree.parents.size(); ++k)
        tree.hangs[static_cast<std::size_t>(tree.parents[k])] = false;
    tree.hangs[0] = false;
    for (std::size_t k = 0; k < tree.parents.size(); ++k) {
        if (random != nullptr && random->next(every) == 0)
            tree.hangs[k] = false;
    }
}

// 9 routers under the adapter, 4 end devices under each: the routers join first, then the end
// devices router by router, as a discovery finds them.
TreeCase NineRoutersOfFour() {
    TreeCase tree{"9 routers of 4 end devices", {-1}, {90}, {false}, {40}};
    for (int r = 0; r < 9; ++r) {
        tree.parents.push_back(0);
        tree.widths.push_back(100);
    }
    for (int e = 0; e < 36; ++e) {
        tree.parents.push_back(1 + e / 4);
        tree.widths.push_back(130);
    }
    tree.hangs.resize(tree.parents.size(), false);
    std::fill(tree.hangs.begin() + 10, tree.hangs.end(), true);
    tree.heights.assign(tree.parents.size(), 28);
    return tree;
}

std::vector<TreeCase> Cases() {
    std::vector<TreeCase> cases;
    cases.push_back({"one node", {-1}, {90}, {}, {}});
    {
        TreeCase chain{"a chain", {}, {}, {}, {}};
        for (int k = 0; k < 12; ++k) {
            chain.parents.push_back(k - 1);
            chain.widths.push_back(k % 2 == 0 ? 160 : 60);  // wide over narrow, and back
        }
        cases.push_back(chain);
    }
    {
        TreeCase wide{"a wide level", {-1}, {80}, {}, {}};
        for (int k = 1; k <= 60; ++k) {
            wide.parents.push_back(0);
            wide.widths.push_back(50 + (k * 37) % 90);
        }
        cases.push_back(wide);
        wide.name = "a long column";
        HangLeaves(wide, 1, nullptr);
        wide.heights.clear();
        for (int k = 0; k <= 60; ++k)
            wide.heights.push_back(16 + k % 25);
        cases.push_back(wide);
    }
    {
        // A wide parent whose narrow children join one by one, beside a neighbour on its left.
        cases.push_back({"a wide parent between neighbours",
                         {-1, 0, 0, 2, 2, 2, 0, 1, 6, 2},
                         {70, 60, 300, 40, 40, 40, 120, 200, 50, 40},
                         {},
                         {}});
    }
    cases.push_back(NineRoutersOfFour());
    {
        // End devices under the adapter between its routers, a router with routers and end
        // devices under it, a deep router after a column that is still growing, end devices
        // wider than their routers and one that stands on its level (no mark).
        TreeCase mixed{"routers and end devices mixed",
                       {-1, 0, 1, 1, 0, 0, 0, 4, 4, 1, 0, 7, 11, 11, 7, 0, 9, 9, 0, 12, 0},
                       {90,  100, 140, 60,  100, 150, 100, 110, 40,  220, 130,
                        100, 90,  160, 120, 200, 70,  180, 90,  250, 60},
                       {},
                       {}};
        HangLeaves(mixed, 1, nullptr);
        mixed.hangs[15] = false;
        for (std::size_t k = 0; k < mixed.parents.size(); ++k)
            mixed.heights.push_back(static_cast<double>(18 + (k * 7) % 22));
        cases.push_back(mixed);
    }
    for (const std::uint32_t seed : {1u, 7u, 42u}) {
        // 200 nodes, the table's room: each joins under one of the nodes before it, more often a
        // recent one (a discovery goes level by level); most leaves hang.
        TreeCase big{"200 nodes, seed " + std::to_string(seed), {-1}, {80}, {}, {}};
        Lcg random(seed);
        for (int k = 1; k < 200; ++k) {
            const int recent = std::max(0, k - 1 - random.next(30));
            big.parents.push_back(random.next(4) == 0 ? random.next(k) : recent);
            big.widths.push_back(40 + random.next(150));
        }
        for (int k = 0; k < 200; ++k)
            big.heights.push_back(14 + random.next(27));
        cases.push_back(big);
        if (seed != 42u) {
            HangLeaves(big, 4, &random);  // three in four leaves
            big.name += ", leaves hanging";
            cases.push_back(big);
        }
    }
    {
        // A late node whose parent is unknown: it joins under the root, after a deep tree.
        TreeCase late{"a late node with an unknown parent", {-1}, {80}, {}, {}};
        for (int k = 1; k < 30; ++k) {
            late.parents.push_back(k <= 3 ? 0 : (k - 1) / 2);
            late.widths.push_back(60 + (k * 53) % 100);
        }
        late.parents.push_back(0);
        late.widths.push_back(220);
        cases.push_back(late);
        late.name += ", leaves hanging";
        HangLeaves(late, 1, nullptr);
        cases.push_back(late);
    }
    return cases;
}

struct Grown {
    std::vector<TreeNodeShape> shapes;
    std::vector<std::vector<int>> children;
    std::vector<bool> hanging;  // marked and without children
};

// The first n nodes of the case.
Grown GrowTo(const TreeCase& tree, std::size_t n) {
    Grown grown;
    grown.children.resize(n);
    for (std::size_t k = 1; k < n; ++k)
        grown.children[static_cast<std::size_t>(tree.parents[k])].push_back(static_cast<int>(k));
    for (std::size_t k = 0; k < n; ++k) {
        const bool hangs = !tree.hangs.empty() && tree.hangs[k];
        grown.shapes.push_back({.width = tree.widths[k],
                                .height = tree.heights.empty() ? 28 : tree.heights[k],
                                .hangs = hangs});
        grown.hanging.push_back(hangs && grown.children[k].empty());
    }
    return grown;
}

// A node's children on the level, then its column: the order of what hangs under it.
std::vector<int> InLayoutOrder(const Grown& grown, int node) {
    std::vector<int> order;
    for (const int c : grown.children[static_cast<std::size_t>(node)]) {
        if (!grown.hanging[static_cast<std::size_t>(c)])
            order.push_back(c);
    }
    for (const int c : grown.children[static_cast<std::size_t>(node)]) {
        if (grown.hanging[static_cast<std::size_t>(c)])
            order.push_back(c);
    }
    return order;
}

bool Overlap(double a0, double a1, double b0, double b1) {
    return a0 < b1 - kEps && b0 < a1 - kEps;
}

void ExpectTidy(const TreeCase& tree, const Grown& grown, const TreeLayoutResult& layout) {
    const std::size_t n = grown.shapes.size();
    const auto& boxes = layout.boxes;
    double right = 0;
    double bottom = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const TreeNodeBox& box = boxes[k];
        ASSERT_GE(box.depth, 0) << "node " << k << " not placed";
        EXPECT_DOUBLE_EQ(box.width, tree.widths[k]);
        EXPECT_EQ(box.hanging, grown.hanging[k]) << "node " << k;
        EXPECT_DOUBLE_EQ(box.height, box.hanging ? grown.shapes[k].height : 40) << "node " << k;
        EXPECT_GE(box.left, -kEps) << "node " << k;
        right = std::max(right, box.right());
        bottom = std::max(bottom, box.bottom());
        if (k == 0) {
            EXPECT_DOUBLE_EQ(box.top, 0);
        }
        const std::vector<int> under = InLayoutOrder(grown, static_cast<int>(k));
        if (under.empty())
            continue;
        // A parent centred over its first and last child on the level, its column's line the last.
        auto anchor = [&](int c) {
            const TreeNodeBox& child = boxes[static_cast<std::size_t>(c)];
            return child.hanging ? child.lineX : child.centerX();
        };
        EXPECT_NEAR(box.centerX(), (anchor(under.front()) + anchor(under.back())) / 2, kEps)
            << "node " << k;
        // Its level one pitch (40 + 30) below it; its column starts there, one box under the
        // other (6 apart) to the right of one line (12 from it).
        const TreeNodeBox* above = nullptr;
        for (const int c : under) {
            const TreeNodeBox& child = boxes[static_cast<std::size_t>(c)];
            EXPECT_EQ(child.depth, box.depth + 1);
            if (!child.hanging || above == nullptr) {
                EXPECT_DOUBLE_EQ(child.top, box.top + 70) << "node " << c;
            }
            if (child.hanging) {
                if (above != nullptr) {
                    EXPECT_DOUBLE_EQ(child.top, above->bottom() + 6) << "node " << c;
                    EXPECT_DOUBLE_EQ(child.lineX, above->lineX) << "node " << c;
                    EXPECT_DOUBLE_EQ(child.lineTop, above->middleY()) << "node " << c;
                } else {
                    EXPECT_DOUBLE_EQ(child.lineTop, child.top) << "node " << c;
                }
                EXPECT_DOUBLE_EQ(child.left, child.lineX + 12) << "node " << c;
                above = &child;
            }
        }
    }
    EXPECT_NEAR(layout.width, right, kEps);
    EXPECT_NEAR(layout.height, bottom, kEps);

    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) {
            const TreeNodeBox& one = boxes[a];
            const TreeNodeBox& other = boxes[b];
            if (a < b && Overlap(one.top, one.bottom(), other.top, other.bottom())) {
                // Side by side where they share any height, the gap kept.
                EXPECT_TRUE(other.left >= one.right() + 12 - kEps ||
                            one.left >= other.right() + 12 - kEps)
                    << "nodes " << a << " and " << b << " too close";
            }
            if (a != b && one.hanging) {
                // Nothing on a column's line: the piece down to the box's middle, the turn to it.
                const bool onLine = other.left - kEps <= one.lineX &&
                                    one.lineX <= other.right() + kEps &&
                                    Overlap(one.lineTop, one.middleY(), other.top, other.bottom());
                const bool onTurn = other.top - kEps <= one.middleY() &&
                                    one.middleY() <= other.bottom() + kEps &&
                                    Overlap(one.lineX, one.left, other.left, other.right());
                EXPECT_FALSE(onLine || onTurn) << "node " << b << " lies on the line to node " << a;
            }
        }
    }

    // No crossing edges: the ends of the edges that come down to a height, left to right (a
    // box on a level, a column's line at its top), have their parents left to right too.
    struct End {
        double top;
        double x;
        int parent;
    };
    std::vector<End> ends;
    for (std::size_t k = 1; k < n; ++k) {
        const TreeNodeBox& box = boxes[k];
        if (!box.hanging || box.lineTop == box.top)
            ends.push_back({box.top, box.hanging ? box.lineX : box.centerX(), tree.parents[k]});
    }
    std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) {
        return a.top != b.top ? a.top < b.top : a.x < b.x;
    });
    for (std::size_t i = 1; i < ends.size(); ++i) {
        if (ends[i].top != ends[i - 1].top)
            continue;
        EXPECT_LE(boxes[static_cast<std::size_t>(ends[i - 1].parent)].centerX(),
                  boxes[static_cast<std::size_t>(ends[i].parent)].centerX() + kEps)
            << "edges at " << ends[i - 1].x << " and " << ends[i].x << " cross";
    }
}

TEST(TreeLayout, EveryTreeOfTheTableIsTidyAndStableNodeByNode) {
    for (const TreeCase& tree : Cases()) {
        SCOPED_TRACE(tree.name);
        ASSERT_EQ(tree.parents.size(), tree.widths.size());
        TreeLayoutResult before;
        for (std::size_t n = 1; n <= tree.parents.size(); ++n) {
            SCOPED_TRACE("with " + std::to_string(n) + " nodes");
            const Grown grown = GrowTo(tree, n);
            const TreeLayoutResult layout = LayOutTree(grown.shapes, grown.children, 0, kSpacing);
            ASSERT_NO_FATAL_FAILURE(ExpectTidy(tree, grown, layout));
            if (n == 1) {
                before = layout;
                continue;
            }
            // The new node n-1: what comes before it in the layout's order (depth first, each
            // node's level before its column), its ancestors aside, keeps its place; nothing
            // moves up or down.
            const int added = static_cast<int>(n - 1);
            std::vector<bool> ancestor(n, false);
            for (int up = tree.parents[n - 1]; up >= 0;
                 up = tree.parents[static_cast<std::size_t>(up)])
                ancestor[static_cast<std::size_t>(up)] = true;
            std::vector<int> order;
            std::function<void(int)> walk = [&](int node) {
                order.push_back(node);
                for (const int c : InLayoutOrder(grown, node))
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
            for (std::size_t k = 0; k + 1 < n; ++k) {
                EXPECT_DOUBLE_EQ(layout.boxes[k].top, before.boxes[k].top)
                    << "node " << k << " moved up or down when node " << added << " joined";
            }
            before = layout;
        }
    }
}

TEST(TreeLayout, NineRoutersOfFourEndDevicesAreNineColumnsWide) {
    const TreeCase tree = NineRoutersOfFour();
    const Grown grown = GrowTo(tree, tree.parents.size());
    const TreeLayoutResult layout = LayOutTree(grown.shapes, grown.children, 0, kSpacing);
    // Each router's end devices hang under it, 12 right of the line from its centre, 28 high and
    // 6 apart: 130 + 12 wide and a gap of 12 to the next router's line. The first router's left
    // half (50) comes before its line: 50 + 8 × 154 + 142 wide, not 36 boxes side by side.
    EXPECT_DOUBLE_EQ(layout.width, 1424);
    EXPECT_DOUBLE_EQ(layout.height, 242 + 28);
    for (int e = 0; e < 36; ++e) {
        const TreeNodeBox& device = layout.boxes[static_cast<std::size_t>(10 + e)];
        const TreeNodeBox& router = layout.boxes[static_cast<std::size_t>(1 + e / 4)];
        EXPECT_DOUBLE_EQ(device.lineX, router.centerX()) << "end device " << e;
        EXPECT_DOUBLE_EQ(device.left, router.centerX() + 12) << "end device " << e;
        EXPECT_DOUBLE_EQ(device.top, 140 + (e % 4) * 34) << "end device " << e;
    }
    for (int r = 0; r < 9; ++r)
        EXPECT_DOUBLE_EQ(layout.boxes[static_cast<std::size_t>(1 + r)].centerX(), 50 + r * 154);
    EXPECT_DOUBLE_EQ(layout.boxes[0].centerX(), (50 + 50 + 8 * 154) / 2.0);
}

TEST(TreeLayout, NodesOffTheTreeAndLoopsAreLeftUnplaced) {
    // Node 3 is not reachable from the root; node 2 lists the root again.
    const std::vector<TreeNodeShape> shapes(4, TreeNodeShape{.width = 50, .height = 20});
    const TreeLayoutResult layout = LayOutTree(shapes, {{1, 2}, {}, {0}, {}}, 0, kSpacing);
    EXPECT_EQ(layout.boxes[0].depth, 0);
    EXPECT_EQ(layout.boxes[2].depth, 1);
    EXPECT_EQ(layout.boxes[3].depth, -1);
    EXPECT_EQ(LayOutTree({}, {}, 0, kSpacing).boxes.size(), 0u);
}

}  // namespace
}  // namespace pellicor
