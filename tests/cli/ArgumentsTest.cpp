// The command line's pure rules: the NODE argument, the CSV reader of set-node --from, and the
// usage errors of the argument parser.

#include <gtest/gtest.h>

#include "cli/Arguments.h"
#include "cli/Csv.h"
#include "cli/NodeArgument.h"

namespace pellicor::cli {
namespace {

using Kind = NodeSpec::Kind;

// ParseNode decides by the argument's shape: exactly four hex digits give a short address, exactly
// sixteen give an IEEE address, and other text that is not empty is a name. The prefix "name:"
// skips that test, which is how a node whose name looks like an address can still be reached. An
// argument with nothing left after the prefix is refused.
TEST(NodeArgument, FourHexDigitsAreAShortAddressSixteenAnIeeeAddressAnythingElseAName) {
    struct Case {
        const char* argument;
        std::optional<Kind> kind;  // nothing: refused
        const char* text;
        // Bytes in the order they are typed, so 796f is {0x79, 0x6F}; the IEEE address below runs
        // the other way.
        ShortAddress shortAddress;
        IeeeAddress ieee{};  // least significant byte first, as on the line
    };
    const Case cases[] = {
        {"796f", Kind::Short, "796f", {0x79, 0x6F}},
        {"796F", Kind::Short, "796f", {0x79, 0x6F}},
        {"0000", Kind::Short, "0000", {0x00, 0x00}},
        {"00124B0001020304",
         Kind::Ieee,
         "00124b0001020304",
         {},
         {0x04, 0x03, 0x02, 0x01, 0x00, 0x4b, 0x12, 0x00}},
        {"fFeEdDcCbBaA9988",
         Kind::Ieee,
         "ffeeddccbbaa9988",
         {},
         {0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}},
        {"Pump 1", Kind::Name, "Pump 1", {}},
        {"beef1", Kind::Name, "beef1", {}},                      // five digits: no address
        {"796g", Kind::Name, "796g", {}},                        // not hex
        {"00124b000102030", Kind::Name, "00124b000102030", {}},  // fifteen digits
        {"name:beef", Kind::Name, "beef", {}},                   // forced: a node named beef
        {"name:00124b0001020304", Kind::Name, "00124b0001020304", {}},
        {"796f\n", Kind::Name, "796f\n", {}},  // a final line break: no address
        {"00124b0001020304\n", Kind::Name, "00124b0001020304\n", {}},
        {"name:", std::nullopt, "", {}},
        {"", std::nullopt, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        QString error;
        const auto spec = ParseNode(QString::fromUtf8(c.argument), &error);
        // Ends the test on a mismatch, so past this line either both hold a value or neither does,
        // and *c.kind can be read once spec is known to be set.
        ASSERT_EQ(spec.has_value(), c.kind.has_value());
        if (!spec) {
            // An empty argument and a bare "name:" get the same message.
            EXPECT_EQ(error, "NODE is empty");
            continue;
        }
        EXPECT_EQ(spec->kind, *c.kind);
        // The text comes back normalised: addresses in lower case (796F becomes 796f), names as
        // typed but without the "name:" prefix. A name keeps its case and even a final line break.
        EXPECT_EQ(spec->text, QString::fromUtf8(c.text));
        // Just the address that the kind calls for is compared; the other one in the case is left
        // at zeros and says nothing about the result.
        if (spec->kind == Kind::Short) {
            EXPECT_EQ(spec->shortAddress, c.shortAddress);
        }
        if (spec->kind == Kind::Ieee) {
            EXPECT_EQ(spec->ieee, c.ieee);
            // The normalised text must lead back to the same bytes. The pairs of digits are
            // reversed on the way: the last pair of 00124b0001020304, 04, becomes byte 0.
            EXPECT_EQ(IeeeFromText(spec->text), c.ieee);
        }
    }
}

// Only sixteen hex digits are an IEEE address.
TEST(NodeArgument, IeeeFromTextTakesSixteenHexDigitsOnly) {
    // Fifteen digits, seventeen, and a wrong last digit come first. The next three are sixteen
    // characters long but start with a blank, a sign or 0x, which a general number parser may let
    // through, so a check of the length alone would not be enough.
    for (const char* text : {"00124b000102030", "00124b00010203045", "00124b000102030g",
                             " 0124b0001020304", "+0124b0001020304", "0x124b0001020304", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(IeeeFromText(QString::fromLatin1(text)).has_value());
    }
}

// MatchNodes can return several nodes, because names need not be unique: nodes 0 and 1 are both
// called Pump and differ in their addresses. The two texts at the end are what a user reads when a
// NODE argument fits more than one node or none.
TEST(NodeArgument, MatchesDiscoveredNodesByAddressOrExactName) {
    std::vector<HierarchyModel::Node> nodes(3);
    nodes[0].shortAddress = {0x1a, 0x2b};
    nodes[0].ieee = IeeeAddress{0x01, 0x00, 0x00, 0x01, 0x00, 0x4b, 0x12, 0x00};
    nodes[0].ieeeText = "00124b0001000001";
    nodes[0].name = "Pump";
    nodes[1].shortAddress = {0x3c, 0x4d};
    nodes[1].ieee = IeeeAddress{0x03, 0x00, 0x00, 0x01, 0x00, 0x4b, 0x12, 0x00};
    nodes[1].ieeeText = "00124b0001000003";
    nodes[1].name = "Pump";
    nodes[2].shortAddress = {0x79, 0x6f};  // details unknown, no name
    struct Case {
        const char* argument;
        // Indices into nodes, in the order MatchNodes must give them; empty when nothing fits.
        std::vector<int> found;
    };
    // Hex digits match in either case (00124B0001000003 finds node 1), but names are compared
    // exactly, so "pump" finds nothing. An IEEE address that no node has gives an empty result,
    // not an error.
    const Case cases[] = {
        {"3c4d", {1}}, {"796f", {2}},         {"00124B0001000003", {1}}, {"Pump", {0, 1}},
        {"pump", {}},  {"name:Pump", {0, 1}}, {"00124b0001000009", {}},  {"Tank", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // The result of ParseNode is dereferenced unchecked, so each argument in the table has to
        // be one that it accepts; an empty one belongs in the test of ParseNode above.
        const auto found = MatchNodes(*ParseNode(c.argument), nodes);
        std::vector<int> indices;
        // The matches are pointers to the elements of nodes, so subtracting the start of the array
        // gives the index. This holds while the vector is not resized.
        for (const auto* node : found)
            indices.push_back(static_cast<int>(node - nodes.data()));
        EXPECT_EQ(indices, c.found);
    }
    // An ambiguous name is answered with the short and IEEE addresses of every match, either of
    // which can be typed instead to pick one node.
    EXPECT_EQ(AmbiguousText(*ParseNode("Pump"), MatchNodes(*ParseNode("Pump"), nodes)),
              "\"Pump\" names 2 nodes: 1a2b (00124b0001000001), 3c4d (00124b0001000003)");
    EXPECT_EQ(NotFoundText(*ParseNode("00124b0001000009")),
              "node 00124b0001000009 was not found on the network");
}

// Each record carries the line of the text on which it starts, counted from 1, so later messages
// can point into the file. Skipped blank lines and line breaks inside quotes count as lines but
// give no records of their own.
TEST(Csv, ReadsQuotedFieldsLineBreaksAndBlankLines) {
    struct Case {
        const char* name;
        const char* text;
        // The line on which the record starts, then its fields.
        std::vector<std::pair<int, QStringList>> records;
    };
    const Case cases[] = {
        {"plain, LF",
         "796f,Pump 1,19200,1,8,E,1\n",
         {{1, {"796f", "Pump 1", "19200", "1", "8", "E", "1"}}}},
        {"quoted mode, CRLF, no last break",
         "node,name,baud,flow,mode\r\n796f,Pump 1,19200,1,\"8,E,1\"",
         {{1, {"node", "name", "baud", "flow", "mode"}},
          {2, {"796f", "Pump 1", "19200", "1", "8,E,1"}}}},
        {"doubled quotes and a comma in a name",
         "3c4d,\"Tank \"\"north\"\", left\",,,\n",
         {{1, {"3c4d", "Tank \"north\", left", "", "", ""}}}},
        {"a line break inside quotes; the next record keeps its line",
         "796f,\"two\nlines\"\n3c4d,b\n",
         {{1, {"796f", "two\nlines"}}, {3, {"3c4d", "b"}}}},
        {"blanks around unquoted fields go, inside quotes they stay",
         "  796f ,  \" Pump \"  \n",
         {{1, {"796f", " Pump "}}}},
        {"blank lines are skipped",
         "\n796f,a\n\n  \n3c4d,b\n",
         {{2, {"796f", "a"}}, {5, {"3c4d", "b"}}}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto records = ReadCsv(QString::fromUtf8(c.text), &error);
        ASSERT_TRUE(records.has_value()) << error.toStdString();
        // Stops here on a wrong count, since the loop below indexes the result by the expected
        // records.
        ASSERT_EQ(records->size(), c.records.size());
        for (std::size_t k = 0; k < c.records.size(); ++k) {
            EXPECT_EQ((*records)[k].line, c.records[k].first);
            EXPECT_EQ((*records)[k].fields, c.records[k].second);
        }
    }
}

// Broken quoting fails the whole text, even when earlier records were good. For a quote that never
// closes the line given is the one where it opens, 2 in the first case, not the end of the text
// where the reader notices.
TEST(Csv, RefusesBrokenQuotingWithItsLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"796f,a\n3c4d,\"open\n", "line 2: a quoted field is not closed"},
        {"796f,\"Pump\"1\n", "line 1: text after a closing quote"},
        {"796f,a\n3c4d,Pu\"mp\n", "line 2: a quote inside an unquoted field"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(ReadCsv(QString::fromUtf8(text), &error).has_value());
        EXPECT_EQ(error, expected);
    }
}

// The parser reports a single error, compared here as exact text, so changing any wording means
// changing this table. The hint at the end names the command once it is known; with no command, an
// unknown one or an option in its place it points to the general help.
TEST(Arguments, UsageErrorsAreOneLineWithTheHelpToSee) {
    // Some rows have more than one fault and so fix which is reported: configure with a bad --pan
    // or --channel also lacks other options, yet the bad value is named first. For times the limit
    // is 4294967 whole seconds, as 4294967000 ms still fits 32 bits (at most 4294967295) while
    // 4294967.5 s, or 4294967500 ms, does not.
    const std::pair<QStringList, const char*> cases[] = {
        {{}, "a command is needed: see 'pellicor-cli --help'"},
        {{"frobnicate"}, "unknown command 'frobnicate': see 'pellicor-cli --help'"},
        {{"-p", "x", "discover"},
         "the command comes first, then its options ('-p'): see 'pellicor-cli --help'"},
        {{"discover"}, "-p PORT is needed: see 'pellicor-cli discover --help'"},
        {{"adc", "-p", "x"}, "NODE is missing: see 'pellicor-cli adc --help'"},
        {{"send", "-p", "x", "796f"}, "FILE is missing: see 'pellicor-cli send --help'"},
        {{"digital", "-p", "x", "796f", "3c4d"},
         "unexpected argument '3c4d': see 'pellicor-cli digital --help'"},
        {{"discover", "-p", "x", "--baud", "1234"},
         "--baud: '1234' is not a baud rate (4800, 9600, 19200, 38400, 57600, 115200): see "
         "'pellicor-cli discover --help'"},
        {{"discover", "-p", "x", "--mode", "7,N,1"},
         "--mode: '7,N,1' is not a data mode (8,N,1 8,N,2 8,E,1 8,E,2 8,O,1 8,O,2): see "
         "'pellicor-cli discover --help'"},
        {{"discover", "-p"}, "option '-p' needs a value: see 'pellicor-cli discover --help'"},
        {{"discover", "-p", "x", "--every", "1"},
         "unknown option '--every': see 'pellicor-cli discover --help'"},
        {{"discover", "-p", "x", "--dot", "--json"},
         "--dot and --json do not go together: see 'pellicor-cli discover --help'"},
        {{"adc", "-p", "x", "796f", "--dot"},
         "unknown option '--dot': see 'pellicor-cli adc --help'"},
        {{"adc", "-p", "x", "796f", "--count", "3"},
         "--count goes with --every: see 'pellicor-cli adc --help'"},
        {{"adc", "-p", "x", "796f", "--every", "0"},
         "--every: '0' is not a number of seconds above 0: see 'pellicor-cli adc --help'"},
        {{"adc", "-p", "x", "796f", "3c4d"},
         "several nodes need --every: see 'pellicor-cli adc --help'"},
        {{"adc", "-p", "x", "796f", "--csv", "--json"},
         "--csv and --json do not go together: see 'pellicor-cli adc --help'"},
        {{"set-node", "-p", "x", "796f", "--flow", "yes"},
         "--flow: 'yes' is neither 0 nor 1: see 'pellicor-cli set-node --help'"},
        {{"set-node", "-p", "x", "--from", "f.csv", "--name", "a"},
         "--from takes every setting from the file: see 'pellicor-cli set-node --help'"},
        {{"scan", "--baud", "9600"}, "unknown option '--baud': see 'pellicor-cli scan --help'"},
        {{"configure", "-p", "x", "--pan", "12"},
         "--pan: '12' is not four hex digits: see 'pellicor-cli configure --help'"},
        {{"configure", "-p", "x", "--pan", "1234", "--channel", "27"},
         "--channel: '27' is not a channel from 11 to 26: see 'pellicor-cli configure --help'"},
        {{"configure", "-p", "x", "--pan", "1234"},
         "configure needs --pan, --channel, --new-baud and --new-mode: see 'pellicor-cli configure "
         "--help'"},
        {{"ports", "--flow"}, "unknown option '--flow': see 'pellicor-cli ports --help'"},
        // Times beyond a 32-bit count of milliseconds, and numbers that are none.
        {{"adc", "-p", "x", "796f", "--every", "1e308"},
         "--every: '1e308' is more than the most, 4294967 seconds (49 days): see 'pellicor-cli "
         "adc --help'"},
        {{"listen", "-p", "x", "--for", "4294967.5"},
         "--for: '4294967.5' is more than the most, 4294967 seconds (49 days): see 'pellicor-cli "
         "listen --help'"},
        {{"listen", "-p", "x", "--for", "inf"},
         "--for: 'inf' is not a number of seconds above 0: see 'pellicor-cli listen --help'"},
        {{"adc", "-p", "x", "796f", "--every", "nan"},
         "--every: 'nan' is not a number of seconds above 0: see 'pellicor-cli adc --help'"},
        {{"adc", "-p", "x", "796f", "--every", "1", "--count", "2147483648"},
         "--count: '2147483648' is more than the most, 2147483647: see 'pellicor-cli adc --help'"},
        {{"adc", "-p", "x", "796f", "--every", "1", "--count", "99999999999999999999"},
         "--count: '99999999999999999999' is more than the most, 2147483647: see 'pellicor-cli "
         "adc --help'"},
        {{"adc", "-p", "x", "796f", "--every", "1", "--count", "-1"},
         "--count: '-1' is not a whole number above 0: see 'pellicor-cli adc --help'"},
        // Patterns match the whole text: a final line break is no hex digit.
        {{"set-node", "-p", "x", "796f", "--ieee", "00124b0001020304\n"},
         "--ieee: '00124b0001020304\n' is not sixteen hex digits: see 'pellicor-cli set-node "
         "--help'"},
        {{"configure", "-p", "x", "--pan", "1234\n"},
         "--pan: '1234\n' is not four hex digits: see 'pellicor-cli configure --help'"},
    };
    for (const auto& [words, expected] : cases) {
        SCOPED_TRACE(words.join(' ').toStdString());
        EXPECT_EQ(ParseArguments(words).error, expected);
    }
    // The longest times are taken.
    EXPECT_EQ(ParseArguments({"listen", "-p", "x", "--for", "4294967"}).invocation.forSeconds,
              4294967.0);
    // The largest signed 32-bit number is accepted; the table above refuses the next one,
    // 2147483648, so the two together pin the limit.
    EXPECT_EQ(ParseArguments({"adc", "-p", "x", "796f", "--every", "1", "--count", "2147483647"})
                  .invocation.count,
              2147483647);
}

TEST(Arguments, CommonOptionsReachTheAdapterAndSetNodeKeepsItsOwn) {
    // Covers the ways to attach a value: joined to a short option, after an equals sign, and as
    // the next word. The mode is accepted in lower case.
    auto parsed = ParseArguments(
        {"discover", "-p/dev/ttyUSB0", "--baud=38400", "--mode", "8,e,1", "--flow", "--json"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.invocation.port, "/dev/ttyUSB0");
    // Indices count from 0 in the order the usage errors list the choices: 4800, 9600, 19200,
    // 38400 makes 38400 index 3, and 8,N,1, 8,N,2, 8,E,1 makes 8,E,1 index 2.
    EXPECT_EQ(parsed.invocation.line.baudIndex, 3);
    EXPECT_EQ(parsed.invocation.line.dataModeIndex, 2);
    EXPECT_TRUE(parsed.invocation.line.flow);
    EXPECT_TRUE(parsed.invocation.json);

    // In set-node --baud, --mode and --flow are the node's; the line's have names of their own.
    parsed = ParseArguments({"set-node", "-p", "x", "796f", "--ieee", "00124B0001020304", "--name",
                             "Pump 1", "--baud", "19200", "--flow", "1", "--mode", "8,E,1",
                             "--line-baud", "57600"});
    ASSERT_EQ(parsed.error, "");
    // A reference into parsed, not a copy: after the next assignment to parsed it would show that
    // result, so the checks through inv have to come before it.
    const Invocation& inv = parsed.invocation;
    // Option values such as "Pump 1" must not end up among the positional arguments.
    EXPECT_EQ(inv.arguments, QStringList{"796f"});
    EXPECT_EQ(inv.ieee, "00124b0001020304");
    EXPECT_EQ(inv.name, "Pump 1");
    EXPECT_EQ(inv.nodeBaudIndex, 2);
    EXPECT_EQ(inv.nodeFlow, true);
    EXPECT_EQ(inv.nodeDataModeIndex, 2);
    EXPECT_EQ(inv.line.baudIndex, 4);
    // No mode was given for the line, so it stays at index 0, 8,N,1; the 8,E,1 above must reach
    // the node's setting without touching this one.
    EXPECT_EQ(inv.line.dataModeIndex, 0);

    // --help needs nothing else; "--" ends the options.
    EXPECT_TRUE(ParseArguments({"send", "--help"}).invocation.help);
    // Without the "--" the last word would be read as an option; behind it, it is taken as the
    // FILE argument even though it starts with dashes.
    parsed = ParseArguments({"send", "-p", "x", "--", "796f", "--odd-name"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.invocation.arguments, (QStringList{"796f", "--odd-name"}));
}

}  // namespace
}  // namespace pellicor::cli
