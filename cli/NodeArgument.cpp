#include "cli/NodeArgument.h"

#include <QRegularExpression>

#include "nodes/NodeSettingsStore.h"

namespace pellicor::cli {

std::optional<NodeSpec> ParseNode(const QString& argument, QString* error) {
    // Anchored at both ends: "$" alone would also match before a final line break.
    static const QRegularExpression shortForm(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{4}")));
    static const QRegularExpression ieeeForm(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{16}")));
    static const QLatin1String namePrefix("name:");

    NodeSpec spec;
    if (argument.startsWith(namePrefix)) {
        spec.kind = NodeSpec::Kind::Name;
        spec.text = argument.mid(namePrefix.size());
    } else if (shortForm.match(argument).hasMatch()) {
        spec.kind = NodeSpec::Kind::Short;
        spec.text = argument.toLower();
        spec.shortAddress = ShortAddressFromText(spec.text.toStdString());
        return spec;
    } else if (ieeeForm.match(argument).hasMatch()) {
        spec.kind = NodeSpec::Kind::Ieee;
        spec.text = argument.toLower();
        return spec;
    } else {
        spec.kind = NodeSpec::Kind::Name;
        spec.text = argument;
    }
    if (spec.text.isEmpty()) {
        if (error)
            *error = QStringLiteral("NODE is empty");
        return std::nullopt;
    }
    return spec;
}

bool KnownName(const FileLocations& files, const NodeSpec& spec, QString* error) {
    if (spec.kind != NodeSpec::Kind::Name ||
        NodeSettingsStore(files.settingsDir).HasName(spec.text))
        return true;
    if (error) {
        *error = QStringLiteral(
                     "%1 is no address (four or sixteen hex digits) and no node's name "
                     "in Manager.ini")
                     .arg(NodeSpecText(spec));
    }
    return false;
}

std::vector<const HierarchyModel::Node*> MatchNodes(
    const NodeSpec& spec, const std::vector<HierarchyModel::Node>& nodes) {
    std::vector<const HierarchyModel::Node*> found;
    for (const HierarchyModel::Node& node : nodes) {
        if (!node.present)
            continue;  // left out of a cancelled discovery
        bool match = false;
        switch (spec.kind) {
            case NodeSpec::Kind::Short:
                match = node.shortAddress == spec.shortAddress;
                break;
            case NodeSpec::Kind::Ieee:
                match = node.ieeeText == spec.text;
                break;
            case NodeSpec::Kind::Name:
                match = !node.name.isEmpty() && node.name == spec.text;
                break;
        }
        if (match)
            found.push_back(&node);
    }
    return found;
}

QString NodeSpecText(const NodeSpec& spec) {
    if (spec.kind == NodeSpec::Kind::Name)
        return QLatin1Char('"') + spec.text + QLatin1Char('"');
    return spec.text;
}

QString NotFoundText(const NodeSpec& spec) {
    return QStringLiteral("node %1 was not found on the network").arg(NodeSpecText(spec));
}

QString AmbiguousText(const NodeSpec& spec, const std::vector<const HierarchyModel::Node*>& nodes) {
    QStringList listed;
    for (const HierarchyModel::Node* node : nodes) {
        const QString shortText = QString::fromStdString(ShortAddressText(node->shortAddress));
        listed << (node->ieeeText.isEmpty()
                       ? shortText
                       : QStringLiteral("%1 (%2)").arg(shortText, node->ieeeText));
    }
    return QStringLiteral("%1 names %2 nodes: %3")
        .arg(NodeSpecText(spec))
        .arg(nodes.size())
        .arg(listed.join(QLatin1String(", ")));
}

}  // namespace pellicor::cli
