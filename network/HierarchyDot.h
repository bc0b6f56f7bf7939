#pragma once
// The hierarchy as a Graphviz DOT graph, for people who render it themselves: the adapter, every
// node under its parent (routers as boxes, end devices as ellipses, each labelled with its name,
// type and short address, and its IEEE address), "parent unknown" on a dashed edge, and a note on
// a node that reported more children than the table stores. Names are escaped for DOT's quoted
// strings.

#include <QString>

namespace pellicor {

class HierarchyModel;

QString HierarchyDot(const HierarchyModel& hierarchy);

// The text as a DOT quoted string, quotes included: a backslash and a quote are escaped, and a
// control character (a line break in a hand-edited name) becomes a space, so a label is the
// text as it stands.
QString DotQuoted(const QString& text);

}  // namespace pellicor
