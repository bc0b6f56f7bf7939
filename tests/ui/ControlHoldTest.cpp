// Controls held back and given back: each takes the state it had when it was held, or the one it
// was asked for while held; a control that is not held changes at once, and one that has gone
// meanwhile is passed over.

#include "ui/ControlHold.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "support/QtTestApp.h"

namespace pellicor {
namespace {

class ControlHoldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::QtTestApp();
        parent = std::make_unique<QWidget>();
    }
    std::unique_ptr<QWidget> parent;
};

TEST_F(ControlHoldTest, EachHeldControlGetsItsWantedStateBack) {
    struct Case {
        const char* name;
        bool before;                   // enabled when held
        std::optional<bool> askedFor;  // set through the hold while it is held
        bool after;                    // enabled once released
    };
    const std::vector<Case> cases{
        {"enabled, left alone", true, std::nullopt, true},
        {"disabled, left alone", false, std::nullopt, false},
        {"enabled, disabled meanwhile", true, false, false},
        {"disabled, enabled meanwhile", false, true, true},
        {"enabled, enabled again meanwhile", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = new QPushButton(parent.get());
        button->setEnabled(c.before);
        ControlHold hold;
        hold.hold({button});
        EXPECT_TRUE(hold.holds(button));
        EXPECT_FALSE(button->isEnabled());
        if (c.askedFor) {
            hold.setEnabled(button, *c.askedFor);
            EXPECT_FALSE(button->isEnabled()) << "a held control stays held back";
        }
        hold.release();
        EXPECT_EQ(button->isEnabled(), c.after);
        EXPECT_FALSE(hold.holds(button));
        EXPECT_TRUE(hold.empty());
    }
}

TEST_F(ControlHoldTest, AControlNotHeldChangesAtOnceAndIsNotTouchedOnRelease) {
    auto* held = new QPushButton(parent.get());
    auto* other = new QPushButton(parent.get());
    ControlHold hold;
    hold.hold({held, nullptr});
    hold.setEnabled(other, false);
    EXPECT_FALSE(other->isEnabled());
    EXPECT_FALSE(hold.holds(other));
    other->setEnabled(true);  // changed by the window itself
    hold.release();
    EXPECT_TRUE(held->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    hold.setEnabled(held, false);  // the hold is over: at once
    EXPECT_FALSE(held->isEnabled());
}

TEST_F(ControlHoldTest, AControlHeldTwiceKeepsTheStateItWasFirstHeldWith) {
    auto* button = new QPushButton(parent.get());
    ControlHold hold;
    hold.hold(std::vector<QWidget*>{button});
    hold.hold({button});  // now disabled; that is not its state to come back to
    hold.release();
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(ControlHoldTest, AControlThatWentAwayWhileHeldIsPassedOver) {
    auto* gone = new QPushButton(parent.get());
    auto* kept = new QPushButton(parent.get());
    ControlHold hold;
    hold.hold({gone, kept});
    delete gone;
    hold.release();
    EXPECT_TRUE(kept->isEnabled());
    EXPECT_TRUE(hold.empty());
}

}  // namespace
}  // namespace pellicor
