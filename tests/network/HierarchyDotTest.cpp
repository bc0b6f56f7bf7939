// The hierarchy as Graphviz DOT: the whole text for a small network with a named node (quotes,
// backslash and a line break in its name), a stranger, and a node with more children than stored.

#include "network/HierarchyDot.h"

#include <gtest/gtest.h>

#include "link/Frame.h"
#include "network/HierarchyModel.h"
#include "support/CoreTestApp.h"

namespace pellicor {
namespace {

Frame Reply(std::uint8_t command, std::vector<std::uint8_t> payload) {
    Frame frame;
    frame.bytes = {kDirectionFromAdapter, command, static_cast<std::uint8_t>(payload.size())};
    frame.bytes.insert(frame.bytes.end(), payload.begin(), payload.end());
    return frame;
}

TEST(HierarchyDot, WritesTheTreeWithEscapedNamesShapesAndMarks) {
    test::CoreTestApp();
    NodeTable table;
    AddressList addresses;
    HierarchyModel model;
    model.setStoredLookup([](const QString& ieee) -> std::optional<HierarchyModel::Stored> {
        if (ieee == "00124b0001000001")
            return HierarchyModel::Stored{"Pump \"A\\B\"\nSouth", "9600 baud"};
        return std::nullopt;
    });
    StoreAddressList(addresses,
                     PayloadReader(Reply(CMD_ADDRESS_LIST, {2, 0x1a, 0x2b, 0x2b, 0x3c}).bytes));
    // 1a2b: a router with one child, 3c4d; 2b3c: a router that reported six children.
    AppendNodeType(table, PayloadReader(Reply(CMD_NODE_TYPE, {0x1a, 0x2b, 1}).bytes));
    FillNodeInfo(
        table,
        PayloadReader(
            Reply(CMD_NODE_INFO, {0x1a, 0x2b, 1, 0, 0, 1, 0, 0x4b, 0x12, 0, 1, 0x3c, 0x4d}).bytes));
    AppendNodeType(table, PayloadReader(Reply(CMD_NODE_TYPE, {0x2b, 0x3c, 1}).bytes));
    FillNodeInfo(
        table,
        PayloadReader(Reply(CMD_NODE_INFO, {0x2b, 0x3c, 2, 0, 0, 1, 0, 0x4b, 0x12, 0, 6}).bytes));
    AppendNodeType(table, PayloadReader(Reply(CMD_NODE_TYPE, {0x3c, 0x4d, 2}).bytes));
    model.update(table, addresses);
    model.announce({0x00, 0x11}, {0xff, 0, 0, 1, 0, 0x4b, 0x12, 0}, kTypeEndDevice);

    EXPECT_EQ(HierarchyDot(model).toStdString(),
              "digraph network {\n"
              "  node [fontname=\"sans-serif\"];\n"
              "  adapter [label=\"Adapter\\ncoordinator\", shape=doubleoctagon];\n"
              "  n1a2b [label=\"Pump \\\"A\\\\B\\\" South\\nrouter 1a2b\\n00124b0001000001\", "
              "shape=box];\n"
              "  adapter -> n1a2b;\n"
              "  n3c4d [label=\"end device 3c4d\", shape=ellipse];\n"
              "  n1a2b -> n3c4d;\n"
              "  n2b3c [label=\"router 2b3c\\n00124b0001000002\\nmore children than stored "
              "(6)\", shape=box];\n"
              "  adapter -> n2b3c;\n"
              "  n0011 [label=\"end device 0011\\n00124b00010000ff\", shape=ellipse];\n"
              "  adapter -> n0011 [style=dashed, label=\"parent unknown\"];\n"
              "}\n");
    EXPECT_EQ(DotQuoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
}

}  // namespace
}  // namespace pellicor
