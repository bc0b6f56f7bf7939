/*
 * Turns the placed nodes of a HierarchyModel into DOT text. HierarchyDot makes a short-lived
 * Writer, which starts with the adapter and walks down depth first from topLevel(), writing each
 * node's statement, the edge from its parent and then its children. Ids are made from short
 * addresses and kept unique within one Writer, while free text goes through Escaped on its way
 * into a label.
 */
#include "network/HierarchyDot.h"

#include <QSet>
#include <QStringList>

#include "network/HierarchyModel.h"

namespace pellicor {

namespace {

// The text as it goes between the quotes.
QString Escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c.unicode() < 0x20 || c.unicode() == 0x7f ? QChar(QLatin1Char(' ')) : c;
    }
    return out;
}

// A label's lines, escaped each, joined by DOT's centred line break.
QString Label(const QStringList& lines) {
    QStringList escaped;
    for (const QString& line : lines)
        escaped << Escaped(line);
    // The separator is a backslash and an n, joined in after escaping; escaped with the rest it
    // would show as text instead of breaking the line.
    return QLatin1Char('"') + escaped.join(QStringLiteral("\\n")) + QLatin1Char('"');
}

}  // namespace

QString DotQuoted(const QString& text) {
    return QLatin1Char('"') + Escaped(text) + QLatin1Char('"');
}

namespace {

// Good for one write(): out_ and ids_ are filled as it goes and not reset.
class Writer {
  public:
    explicit Writer(const HierarchyModel& hierarchy) : hierarchy_(hierarchy) {}

    QString write() {
        out_ += QStringLiteral("digraph network {\n");
        out_ += QStringLiteral("  node [fontname=\"sans-serif\"];\n");
        out_ += QStringLiteral("  adapter [label=%1, shape=doubleoctagon];\n")
                    .arg(Label({QStringLiteral("Adapter"), QStringLiteral("coordinator")}));
        for (const int node : hierarchy_.topLevel())
            writeNode(node, QStringLiteral("adapter"));
        out_ += QStringLiteral("}\n");
        return out_;
    }

  private:
    void writeNode(int number, const QString& parentId) {
        const HierarchyModel::Node& node = hierarchy_.nodes()[static_cast<std::size_t>(number)];
        const QString shortText = QString::fromStdString(ShortAddressText(node.shortAddress));
        // Its id is its short address; a second node with the same one gets a suffix.
        QString id = QStringLiteral("n") + shortText;
        // Counting starts at 2: three nodes with one address get the plain id, then _2 and _3.
        for (int k = 2; ids_.contains(id); ++k)
            id = QStringLiteral("n%1_%2").arg(shortText).arg(k);
        ids_.insert(id);

        QStringList lines;
        if (!node.name.isEmpty())
            lines << node.name;
        lines << DeviceTypeWord(node.deviceType) + QLatin1Char(' ') + shortText;
        if (!node.ieeeText.isEmpty())
            lines << node.ieeeText;
        if (node.reportedChildren > kStoredChildren)
            lines << QStringLiteral("more children than stored (%1)").arg(node.reportedChildren);
        const QString shape = node.deviceType == kTypeEndDevice ? QStringLiteral("ellipse")
                              : node.deviceType == kTypeRouter  ? QStringLiteral("box")
                                                                : QStringLiteral("diamond");
        // All values go into one arg() call, which fills the places in a single pass, so a name
        // that contains %1 is left as it is.
        out_ += QStringLiteral("  %1 [label=%2, shape=%3];\n").arg(id, Label(lines), shape);
        if (node.parentUnknown) {
            out_ += QStringLiteral("  %1 -> %2 [style=dashed, label=\"parent unknown\"];\n")
                        .arg(parentId, id);
        } else {
            out_ += QStringLiteral("  %1 -> %2;\n").arg(parentId, id);
        }
        // Children come last, since they need this node's final id for their edges.
        for (const int child : node.children)
            writeNode(child, id);
    }

    const HierarchyModel& hierarchy_;
    QString out_;
    QSet<QString> ids_;
};

}  // namespace

QString HierarchyDot(const HierarchyModel& hierarchy) {
    return Writer(hierarchy).write();
}

}  // namespace pellicor
