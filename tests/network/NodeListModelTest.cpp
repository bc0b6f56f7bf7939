// A node list's rows found by their addresses: the indexes stay true through insertions at the
// top, changed texts, rows that share an address and clear(), checked against a search of the
// texts after every step.

#include "network/NodeListModel.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/CoreTestApp.h"

namespace pellicor {
namespace {

// The topmost row whose text in the column satisfies the rule, by reading every row.
template <typename Rule>
int Search(const NodeListModel& rows, int column, Rule rule) {
    for (int row = 0; row < rows.rows(); ++row) {
        if (rule(rows.cell(row, column)))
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
            if (what % 2 == 0)
                rows.setCell(row, column::kShortAddress, pick(shorts));
            else
                rows.setCell(row, column::kMacAddress, pick(macs));
        } else {
            rows.clear();
        }
        SCOPED_TRACE(step);
        for (const QString& text : shorts) {
            ASSERT_EQ(rows.findShortAddress(text),
                      Search(rows, column::kShortAddress,
                             [&](const QString& cell) { return cell == text; }));
        }
        for (const QString& text : macs) {
            ASSERT_EQ(rows.findMacAddress(text),
                      Search(rows, column::kMacAddress,
                             [&](const QString& cell) { return cell == text; }));
        }
        // The hex-pair rule of the announcements: all eight bytes of the text's first 16
        // characters.
        for (const IeeeAddress& ieee : addresses) {
            ASSERT_EQ(rows.findIeee(ieee),
                      Search(rows, column::kMacAddress, [&](const QString& cell) {
                          const std::string text = cell.left(16).toStdString();
                          for (std::size_t k = 0; k < 8; ++k) {
                              if (HexPairAt(text, k) != ieee[7 - k])
                                  return false;
                          }
                          return true;
                      }));
        }
    }
}

}  // namespace
}  // namespace pellicor
