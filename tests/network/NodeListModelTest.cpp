// A node list's rows found by their address values: the indexes stay true through insertions at
// the top, changed addresses, edited texts, rows that share an address and clear(), checked
// against a search of the rows' values after every step; a row is found by the address it
// carries whatever its text shows.

#include "network/NodeListModel.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/CoreTestApp.h"

namespace pellicor {
namespace {

// The topmost row whose values satisfy the rule, by reading every row.
template <typename Rule>
int Search(const NodeListModel& rows, Rule rule) {
    for (int row = 0; row < rows.rows(); ++row) {
        if (rule(*rows.values(row)))
            return row;
    }
    return -1;
}

TEST(NodeListModel, RowsAreFoundByTheirAddressesThroughEveryChange) {
    test::CoreTestApp();
    NodeListModel rows;
    // Few texts, so rows share them; upper case and a text too short read as other addresses.
    const QStringList shorts{"796f", "1234", "", "ABCD", "abcd"};
    const QStringList macs{"00124b0001020304", "00124B0001020304", "0011223344556677", "",
                           "00124b000102030",  "00124b0001020304 "};
    const std::vector<IeeeAddress> addresses{{0x04, 0x03, 0x02, 0x01, 0x00, 0x4b, 0x12, 0x00},
                                             {0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00},
                                             {0x00, 0x03, 0x02, 0x01, 0x00, 0x4b, 0x12, 0x00}};
    const std::vector<ShortAddress> shortValues{
        {0x79, 0x6f}, {0x12, 0x34}, {0xab, 0xcd}, ShortAddressFromText("")};
    std::mt19937 random(7);
    const auto pick = [&](const QStringList& texts) {
        return texts[static_cast<qsizetype>(random() % static_cast<unsigned>(texts.size()))];
    };
    for (int step = 0; step < 3000; ++step) {
        const auto what = static_cast<unsigned>(random() % 100);
        if (what < 30 || rows.rows() == 0) {
            const int row = rows.insertTopRow(QStringLiteral("Node %1").arg(rows.rows() + 1));
            ASSERT_EQ(row, 0);
            rows.setCell(row, column::kShortAddress, pick(shorts));
            rows.setCell(row, column::kMacAddress, pick(macs));
        } else if (what < 98) {
            const int row = static_cast<int>(random() % static_cast<unsigned>(rows.rows()));
            const auto index = static_cast<std::size_t>(random() % 3);
            switch (what % 4) {
                case 0:
                    rows.setCell(row, column::kShortAddress, pick(shorts));
                    break;
                case 1:
                    rows.setCell(row, column::kMacAddress, pick(macs));
                    break;
                case 2:  // the value set, or only the shown text edited
                    if (what < 64)
                        rows.setShortAddress(row, shortValues[index]);
                    else
                        rows.setData(rows.index(row, column::kShortAddress), pick(shorts));
                    break;
                default:
                    if (what < 64)
                        rows.setIeee(row, addresses[index]);
                    else
                        rows.setData(rows.index(row, column::kMacAddress), pick(macs));
                    break;
            }
        } else {
            rows.clear();
        }
        SCOPED_TRACE(step);
        for (const ShortAddress& address : shortValues) {
            ASSERT_EQ(rows.findShortAddress(address), Search(rows, [&](const NodeRowValues& v) {
                          return v.shortAddress == address;
                      }));
        }
        for (const IeeeAddress& ieee : addresses) {
            ASSERT_EQ(rows.findIeee(ieee),
                      Search(rows, [&](const NodeRowValues& v) { return v.ieee == ieee; }));
        }
    }
}

// A row is found by the address it carries, not by what its cells show: with the text edited to
// another address, written in upper case, or left empty, the row's values find it and the shown
// texts do not.
TEST(NodeListModel, ARowIsFoundByItsAddressValuesWhateverItsTextsShow) {
    test::CoreTestApp();
    struct Case {
        const char* what;
        QString shortText;  // shown in place of "796f"
        QString macText;    // shown in place of "00124b0001020304"
    };
    const std::vector<Case> cases{
        {"the texts of another node", "1111", "0011223344556677"},
        {"upper case", "796F", "00124B0001020304"},
        {"empty texts", "", ""},
    };
    const ShortAddress address{0x79, 0x6f};
    const IeeeAddress ieee{0x04, 0x03, 0x02, 0x01, 0x00, 0x4b, 0x12, 0x00};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NodeListModel rows;
        rows.insertTopRow(QStringLiteral("Node 1"));
        rows.setShortAddress(0, address);
        rows.setIeee(0, ieee);
        rows.insertTopRow(QStringLiteral("Node 2"));  // the node's row is now row 1
        rows.setShortAddress(0, {0x11, 0x11});
        rows.setIeee(0, {0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00});
        ASSERT_TRUE(rows.setData(rows.index(1, column::kShortAddress), c.shortText));
        ASSERT_TRUE(rows.setData(rows.index(1, column::kMacAddress), c.macText));
        EXPECT_EQ(rows.cell(1, column::kShortAddress), c.shortText);
        EXPECT_EQ(rows.findShortAddress(address), 1);
        EXPECT_EQ(rows.findIeee(ieee), 1);
        EXPECT_EQ(rows.findShortAddress({0x11, 0x11}), 0) << "the other row keeps its own";
    }
}

// A text written into an address column gives the value that text reads as by the hex-pair rule
// (a missing or non-hex character counts as the zero nibble/byte, as the requests always read
// it); a text edited through setData changes what the row shows, not where its requests go.
TEST(NodeListModel, AddressTextsGiveTheValuesTheyReadAsAndEditsLeaveThem) {
    test::CoreTestApp();
    for (const char* text : {"796f", "796F", "79", "", "zz6f", "796f00", "7"}) {
        SCOPED_TRACE(text);
        NodeListModel rows;
        rows.insertTopRow(QStringLiteral("Node 1"));
        rows.setCell(0, column::kShortAddress, QString::fromLatin1(text));
        EXPECT_EQ(rows.shortAddress(0), ShortAddressFromText(text));
        EXPECT_EQ(rows.cell(0, column::kShortAddress), QString::fromLatin1(text));
    }
    NodeListModel rows;
    rows.insertTopRow(QStringLiteral("Node 1"));
    EXPECT_FALSE(rows.values(0)->ieee.has_value()) << "an empty MAC text: no IEEE address";
    EXPECT_EQ(rows.shortAddress(0), ShortAddressFromText("")) << "as its empty text reads";
    rows.setCell(0, column::kMacAddress, QStringLiteral("00124b00010203"));
    ASSERT_TRUE(rows.values(0)->ieee.has_value());
    // The missing eighth pair reads as the rule reads it, as the announcements' match does.
    EXPECT_EQ(*rows.values(0)->ieee,
              (IeeeAddress{HexPairAt("", 0), 0x03, 0x02, 0x01, 0x00, 0x4b, 0x12, 0x00}));
    EXPECT_EQ(rows.findIeee(*rows.values(0)->ieee), 0);

    rows.setShortAddress(0, {0x79, 0x6f});
    EXPECT_EQ(rows.cell(0, column::kShortAddress), "796f");
    EXPECT_TRUE(rows.setData(rows.index(0, column::kShortAddress), QStringLiteral("1111")));
    EXPECT_EQ(rows.cell(0, column::kShortAddress), "1111");
    EXPECT_EQ(rows.shortAddress(0), (ShortAddress{0x79, 0x6f}));
    EXPECT_EQ(rows.findShortAddress({0x79, 0x6f}), 0) << "the lookups follow the values";
    EXPECT_EQ(rows.findShortAddress({0x11, 0x11}), -1);
    EXPECT_FALSE(rows.values(1).has_value());
    EXPECT_FALSE(rows.data(rows.index(0, 0), role::kSettings).isValid());
}

}  // namespace
}  // namespace pellicor
