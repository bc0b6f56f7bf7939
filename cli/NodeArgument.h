#pragma once
// The NODE argument: four hex digits are a short address ("796f"), sixteen an IEEE address
// ("00124b0001020304"), anything else a node's name in Manager.ini; "name:X" makes X a name
// whatever it looks like. Hex digits may be given in either case; addresses are shown in lower
// case.
//
// A short address needs no discovery. An IEEE address or a name is looked up among the nodes a
// discovery found (the hierarchy's nodes, which carry the names Manager.ini gives them).

#include <QString>
#include <optional>
#include <vector>

#include "network/HierarchyModel.h"
#include "nodes/FileLocations.h"
#include "protocol/Commands.h"

namespace pellicor::cli {

struct NodeSpec {
    enum class Kind { Short, Ieee, Name };
    Kind kind = Kind::Short;
    ShortAddress shortAddress{};  // Short
    IeeeAddress ieee{};           // Ieee
    QString text;                 // Short and Ieee: the lower-case address; Name: the name
};

// The IEEE address sixteen hex digits give (most significant byte first, in either case);
// nothing for any other text.
std::optional<IeeeAddress> IeeeFromText(const QString& text);

// Nothing (and a reason) for an argument that names no node: an empty one, or "name:" alone.
std::optional<NodeSpec> ParseNode(const QString& argument, QString* error = nullptr);

// Whether a name is one that Manager.ini gives a node (addresses always are): a name no node
// has is refused before the port is opened, as no discovery could find it. The reason in error.
bool KnownName(const FileLocations& files, const NodeSpec& spec, QString* error = nullptr);

// The discovered nodes that the spec names, in discovery order: by short address, by IEEE
// address, or by name (exactly as stored).
std::vector<const HierarchyModel::Node*> MatchNodes(const NodeSpec& spec,
                                                    const std::vector<HierarchyModel::Node>& nodes);

// How the spec reads in messages: 796f, 00124b0001020304, "Pump 1".
QString NodeSpecText(const NodeSpec& spec);

// "node "Pump 1" was not found on the network"
QString NotFoundText(const NodeSpec& spec);
// ""Pump" names 2 nodes: 3c4d (00124b0001000003), 5e6f (00124b0001000004)"
QString AmbiguousText(const NodeSpec& spec, const std::vector<const HierarchyModel::Node*>& nodes);

}  // namespace pellicor::cli
