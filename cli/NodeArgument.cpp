/*
 * Turns the NODE argument into a NodeSpec and compares it with stored names and discovered nodes.
 * ParseNode settles the kind from the text alone; KnownName then checks a name against the
 * settings store, and MatchNodes compares the one field that belongs to the kind. An empty result
 * or one with several nodes is not an error here: NotFoundText and AmbiguousText word those two
 * outcomes for the caller.
 */
#include "cli/NodeArgument.h"

#include <QRegularExpression>

#include "nodes/NodeSettingsStore.h"

namespace pellicor::cli {

// The prefix is tested first and the hex forms before plain names. So 796F is the short address
// 796f, name:796F is a node called 796F, and a node called cafe can be reached by name only as
// name:cafe. Five hex digits fit neither form and are a name.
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
        // The pattern has already ensured sixteen hex digits, so the zero address is not used.
        spec.ieee = IeeeFromText(spec.text).value_or(IeeeAddress{});
        return spec;
    } else {
        spec.kind = NodeSpec::Kind::Name;
        spec.text = argument;
    }
    // Reached by names only, since the address branches have returned.
    if (spec.text.isEmpty()) {
        if (error)
            *error = QStringLiteral("NODE is empty");
        return std::nullopt;
    }
    return spec;
}

std::optional<IeeeAddress> IeeeFromText(const QString& text) {
    if (text.size() != 16)
        return std::nullopt;
    const auto nibble = [&](qsizetype at) {
        const char16_t c = text.at(at).unicode();
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    };
    IeeeAddress ieee{};
    for (std::size_t k = 0; k < 8; ++k) {
        const int high = nibble(static_cast<qsizetype>(2 * k));
        const int low = nibble(static_cast<qsizetype>(2 * k + 1));
        if (high < 0 || low < 0)
            return std::nullopt;
        // The text starts with the most significant byte and the array with the least: for
        // 00124b0001020304, k = 0 puts 0x00 in ieee[7] and k = 7 puts 0x04 in ieee[0].
        ieee[7 - k] = static_cast<std::uint8_t>((high << 4) | low);
    }
    return ieee;
}

bool KnownName(const FileLocations& files, const NodeSpec& spec, QString* error) {
    // For an address the test ends here and no settings store is made.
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

// The pointers lead into the vector passed in and hold only while it is neither changed nor
// destroyed. A name may fit several nodes, so all matches are returned.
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
                match = node.ieee == spec.ieee;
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
