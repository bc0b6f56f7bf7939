// The dialog templates and the window builder, with real widgets (offscreen).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <set>
#include <stdexcept>
#include <vector>

#include "support/AccessibleName.h"
#include "support/QtTestApp.h"
#include "ui/DialogUnits.h"
#include "ui/Resources.h"
#include "ui/TemplateDialog.h"

namespace pellicor {
namespace {

// Keeps the template's order and its repeated -1 entries, so comparing the result checks the
// number and the place of the controls without an id as well.
std::vector<int> Ids(const DialogTemplate& tpl) {
    std::vector<int> ids;
    for (const ControlTemplate& c : tpl.controls)
        ids.push_back(c.id);
    return ids;
}

// None of these classes derives from another, so the order of the casts doesn't matter. A null
// widget gives "missing", which makes an absent control fail a comparison by name before anyone
// uses the pointer.
QString KindOf(QWidget* w) {
    if (w == nullptr)
        return "missing";
    if (qobject_cast<QPushButton*>(w))
        return "button";
    if (qobject_cast<QCheckBox*>(w))
        return "check";
    if (qobject_cast<QLineEdit*>(w))
        return "edit";
    if (qobject_cast<QPlainTextEdit*>(w))
        return "multiedit";
    if (qobject_cast<QComboBox*>(w))
        return "combo";
    if (qobject_cast<QTreeView*>(w))
        return "list";
    if (qobject_cast<QGroupBox*>(w))
        return "group";
    if (qobject_cast<QLabel*>(w))
        return "label";
    return "other";
}

class TemplateDialogTest : public ::testing::Test {
  protected:
    // Qt needs its application object before the first widget or font is made, hence this call
    // ahead of each test.
    void SetUp() override { test::QtTestApp(); }
};

TEST_F(TemplateDialogTest, TemplatesKeepCaptionSizeAndControlOrder) {
    // The two literals are joined at compile time, so PELLICOR_VERSION has to be a string literal.
    const char* kMainWindowTitle = "Pellicor V" PELLICOR_VERSION;  // the build's version
    struct Case {
        int id;
        const char* caption;
        // In dialog units, not pixels; GeometryFollowsTheDialogFont turns the 425 by 313 of
        // template 102 into pixels.
        int cx, cy;
        // The controls in template order, which is also the order of the Tab key. -1 marks a
        // control without an id of its own and may occur many times.
        std::vector<int> ids;
    };
    const std::vector<Case> cases = {
        {100, "About Pellicor", 235, 97, {-1, -1, 1, -1, -1, 1001, -1, 1002}},
        {102, kMainWindowTitle, 425, 313, {1000, 1060, 1001, 1005, 1009, -1,   1010, -1,
                                           -1,   -1,   1012, 1013, 1014, 1016, 1017, 1018,
                                           1019, 1020, -1,   -1,   1022, 1011, 1007, 1036,
                                           1037, -1,   1038, 1039, -1,   1008, 1040, -1,
                                           1051, -1,   -1,   1054, 1061, 1062, 1063}},
        {129,
         "Edit Device information",
         205,
         122,
         {-1, 1035, -1, 1031, 1022, -1, 1051, -1, 1033, -1, 1034, 1, 2}},
        {130, "ZigBee Configurate", 251, 160, {1,    1046, 1041, -1,   -1,   1000, -1,
                                               1031, 1022, 1047, 1048, -1,   -1,   -1,
                                               1001, 1049, -1,   1050, 1051, 1018}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const DialogTemplate& tpl = DialogTemplateById(c.id);
        EXPECT_EQ(tpl.caption, c.caption);
        EXPECT_EQ(tpl.cx, c.cx);
        EXPECT_EQ(tpl.cy, c.cy);
        EXPECT_EQ(tpl.fontPointSize, 8);
        EXPECT_EQ(tpl.fontFace, "MS Shell Dlg");
        EXPECT_EQ(Ids(tpl), c.ids);
    }
    // An id without a template throws; it doesn't give an empty template.
    EXPECT_THROW(DialogTemplateById(101), std::invalid_argument);
}

TEST_F(TemplateDialogTest, MainWindowControlsHaveTheirKindsTextsAndVisibility) {
    TemplateDialog dlg(102);
    struct Case {
        int id;
        const char* kind;
        const char* text;
        bool shown;
    };
    const Case cases[] = {
        {1000, "label", "", true},
        {1060, "label", "", true},
        {1001, "button", "Open Port", true},
        {1005, "combo", "", true},
        {1009, "button", "Send", true},
        {1010, "multiedit", "", true},
        {1012, "button", "Refresh", false},
        {1013, "check", "Broadcast", false},
        {1014, "button", "RSSI", false},
        {1016, "button", "Digital", true},
        {1017, "check", "End Device", true},
        {1018, "button", "ADC", true},
        {1019, "button", "Baud", false},
        {1020, "combo", "", true},
        {1022, "check", "Flow Control", true},
        {1011, "list", "", true},
        {1007, "list", "", true},
        {1036, "button", "Edit_window_Call", false},
        {1037, "button", "Browse", true},
        {1038, "edit", "", true},
        {1039, "edit", "", false},
        {1008, "edit", "", false},
        {1040, "button", "Configuration", true},
        {1051, "combo", "", true},
        {1054, "check", "Add short address", true},
        {1061, "button", "Map", true},
        {1062, "button", "Trends", true},
        {1063, "button", "Frames", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QWidget* w = dlg.itemWidget(c.id);
        // Ends the test when the control is missing or of another kind, before w is used below.
        ASSERT_EQ(KindOf(w), c.kind);
        EXPECT_EQ(w->objectName(), QStringLiteral("id%1").arg(c.id));
        // The dialog is never shown, so isVisible() would be false for every control. isHidden()
        // is true only for those hidden themselves.
        EXPECT_EQ(w->isHidden(), !c.shown);
        // The text is compared for push buttons and check boxes only. For the other kinds the
        // empty text in the table is not checked here.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(b->text(), c.text);
        }
        EXPECT_TRUE(w->isEnabled());  // start-up enable states belong to the window
    }

    // Labels and frames: the texts of the id -1 controls, the hidden one included.
    std::set<QString> shownLabels;
    QString hiddenLabel;
    // Object names are made as "id" and the number, so the labels without an id all share "id-1"
    // and have to be told apart by their texts. The set makes the order in which they are found
    // irrelevant.
    for (QLabel* label : dlg.findChildren<QLabel*>(QStringLiteral("id-1"))) {
        if (label->isHidden()) {
            hiddenLabel = label->text();
        } else {
            shownLabels.insert(label->text());
        }
    }
    EXPECT_EQ(shownLabels,
              (std::set<QString>{"End Device list:", "Message receive:", "Router list:",
                                 "Baud rate:", "COM Port:", "File path:", "Data Mode:"}));
    EXPECT_EQ(hiddenLabel, "File save:");
    std::set<QString> frames;
    for (QGroupBox* box : dlg.findChildren<QGroupBox*>())
        frames.insert(box->title());
    // Titles are compared to the letter, including the space at the end of "PC System command ".
    EXPECT_EQ(frames,
              (std::set<QString>{"PC System command ", "File transfer", "RS232 Host Adapter"}));

    auto* log = dlg.item<QPlainTextEdit>(1010);
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(dlg.item<QLineEdit>(1038)->isReadOnly());
    // 1039 is hidden in this template but can be edited, unlike 1038.
    EXPECT_FALSE(dlg.item<QLineEdit>(1039)->isReadOnly());
    for (int id : {1005, 1020, 1051})
        EXPECT_FALSE(dlg.item<QComboBox>(id)->isEditable());
    for (int id : {1011, 1007}) {
        auto* list = dlg.item<QTreeView>(id);
        EXPECT_FALSE(list->rootIsDecorated());
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_TRUE(list->uniformRowHeights());
        // With sorting off, a click on the header leaves the rows in the model's order.
        EXPECT_FALSE(list->isSortingEnabled());
        EXPECT_FALSE(list->header()->isHidden());
    }
}

TEST_F(TemplateDialogTest, OtherTemplatesBuildTheirControls) {
    TemplateDialog devinfo(129);
    EXPECT_EQ(devinfo.windowTitle(), "Edit Device information");
    EXPECT_EQ(KindOf(devinfo.itemWidget(1035)), "edit");
    EXPECT_FALSE(devinfo.item<QLineEdit>(1035)->isReadOnly());
    EXPECT_TRUE(devinfo.item<QLineEdit>(1033)->isReadOnly());
    EXPECT_TRUE(devinfo.item<QLineEdit>(1034)->isReadOnly());
    EXPECT_EQ(KindOf(devinfo.itemWidget(1031)), "combo");
    EXPECT_EQ(KindOf(devinfo.itemWidget(1051)), "combo");
    // Ids are unique only within a template: 1022 reads "Flow Control" in 102, "Flow control" here
    // and "FlowControl" in 130.
    EXPECT_EQ(devinfo.item<QCheckBox>(1022)->text(), "Flow control");
    // The default button is the one Enter presses.
    EXPECT_TRUE(devinfo.item<QPushButton>(1)->isDefault());
    EXPECT_FALSE(devinfo.item<QPushButton>(2)->isDefault());
    EXPECT_EQ(devinfo.item<QPushButton>(2)->text(), "Cancel");

    TemplateDialog config(130);
    EXPECT_EQ(config.item<QLabel>(1000)->text(), "Static");
    EXPECT_EQ(config.item<QLabel>(1047)->text(), "");
    EXPECT_EQ(config.item<QCheckBox>(1022)->text(), "FlowControl");
    EXPECT_TRUE(config.item<QLineEdit>(1049)->isReadOnly());
    EXPECT_FALSE(config.item<QLineEdit>(1046)->isReadOnly());
    for (int id : {1001, 1050, 1018})
        EXPECT_EQ(KindOf(config.itemWidget(id)), "button");
    for (int id : {1041, 1031, 1048, 1051})
        EXPECT_EQ(KindOf(config.itemWidget(id)), "combo");
    EXPECT_TRUE(config.item<QPushButton>(1)->isDefault());

    TemplateDialog about(100);
    auto labels = about.findChildren<QLabel*>();
    // As many as template 100 has entries with id -1. Checked first, because the lines below pick
    // labels by their place in the list.
    ASSERT_EQ(labels.size(), 5);
    EXPECT_FALSE(labels[0]->pixmap().isNull());  // the application icon
    EXPECT_EQ(labels[1]->text(), "Pellicor Version " PELLICOR_VERSION);
    EXPECT_EQ(labels[2]->text(), "Licence: GNU GPL, version 3 or later");
    for (int id : {1001, 1002})
        EXPECT_TRUE(about.item<QLineEdit>(id)->isReadOnly());
}

TEST_F(TemplateDialogTest, DialogUnitsRoundLikeTheDialogManager) {
    // The base is 6 by 13 pixels; a horizontal unit is a quarter of the one and a vertical unit an
    // eighth of the other, so x is multiplied by 1.5 and y by 1.625.
    const DialogUnits units(6, 13);
    EXPECT_EQ(units.toPixels(425, 289), QSize(638, 470));  // 637.5 and 469.625 round up
    // Each of the four numbers is rounded on its own: 10.5 to 11, 102.375 to 102, 397.5 to 398 and
    // 159.25 to 159. A width taken from rounded edges would differ: the right edge, 272 units, is
    // 408 pixels, and 408 - 11 is 397.
    EXPECT_EQ(units.toPixels(7, 63, 265, 98), QRect(11, 102, 398, 159));
    EXPECT_EQ(units.toPixelsX(0), 0);

    QFont font = TemplateFont(8);
    const QFontMetrics metrics(font);
    const int sum =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const DialogUnits fromFont(font);
    // The sum covers 52 letters, so sum / 26 is twice the average width, and adding 1 before
    // halving rounds it. A sum of 312 gives 12 and then 6; 338 gives 13 and then 7.
    EXPECT_EQ(fromFont.baseX(), (sum / 26 + 1) / 2);
    EXPECT_EQ(fromFont.baseY(), metrics.height());

    QFont twice = font;
    twice.setPointSize(16);
    const DialogUnits bigger(twice);
    // Widths and heights are whole pixels at both sizes, so twice the point size need not give
    // exactly twice the base. The bounds leave room for that rounding.
    EXPECT_GE(bigger.baseX(), 2 * fromFont.baseX() - 1);
    EXPECT_GE(bigger.baseY(), 2 * fromFont.baseY() - 2);
}

// Every control sits where its dialog units put it in the dialog's own font, and the whole
// layout follows the application's font family.
TEST_F(TemplateDialogTest, GeometryFollowsTheDialogFont) {
    // The application's font is shared by all tests in the process and has to be put back.
    const QFont saved = QApplication::font();
    std::vector<QSize> sizes;
    for (const char* family : {"DejaVu Sans", "DejaVu Sans Condensed"}) {
        SCOPED_TRACE(family);
        // Qt puts another family in place of one that is not installed. QFontInfo names the family
        // really used, so a difference means the font is missing. The skip comes before the
        // application's font is changed.
        if (QFontInfo(QFont(family)).family() != family)
            GTEST_SKIP() << family << " missing";
        // 11 points differs from the template's 8 on purpose of the checks below: the dialog takes
        // the family from here but not the size.
        QApplication::setFont(QFont(family, 11));
        TemplateDialog dlg(102);
        // Put back as soon as the dialog is built and before the first check. The dialog has to
        // keep the font it was built with.
        QApplication::setFont(saved);

        EXPECT_EQ(QFontInfo(dlg.font()).family(), family);
        EXPECT_EQ(dlg.font().pointSize(), 8);
        const DialogUnits units(dlg.font());
        EXPECT_EQ(dlg.size(), units.toPixels(425, 313));
        // Equal limits mean that the window can't be resized, so the pixel positions hold for as
        // long as it lives.
        EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
        sizes.push_back(dlg.size());
        for (const ControlTemplate& c : dlg.dialogTemplate().controls) {
            // Many controls share -1, so itemWidget() can't be asked for a particular one.
            if (c.id == -1)
                continue;
            SCOPED_TRACE(c.id);
            const QRect expected = units.toPixels(c.x, c.y, c.cx, c.cy);
            const QRect actual = dlg.itemWidget(c.id)->geometry();
            if (c.kind == ControlKind::ComboBox) {
                // The template gives the opened list's height; the closed box is one line.
                EXPECT_EQ(actual.topLeft(), expected.topLeft());
                EXPECT_EQ(actual.width(), expected.width());
                EXPECT_LT(actual.height(), expected.height());
            } else {
                EXPECT_EQ(actual, expected);
            }
        }
    }
    // The condensed face is narrower on average, so the same template makes a narrower window.
    EXPECT_LT(sizes[1].width(), sizes[0].width());
}

TEST_F(TemplateDialogTest, InputsAreNamedAfterTheirLabelControlsAfterTheirOwnText) {
    TemplateDialog main(102);
    const std::pair<int, const char*> named[] = {
        {1005, "COM Port:"},
        {1020, "Baud rate:"},
        {1051, "Data Mode:"},
        {1011, "Router list:"},
        {1007, "End Device list:"},
        {1010, "Message receive:"},
        {1038, "File path:"},
        {1039, "File save:"},
        {1001, "Open Port"},
        {1054, "Add short address"},
        {1000, ""},
    };
    for (const auto& [id, name] : named) {
        SCOPED_TRACE(id);
        EXPECT_EQ(test::AccessibleName(main.itemWidget(id)), name);
    }
    // Reads the property itself: this edit has no label to be named after.
    EXPECT_EQ(main.itemWidget(1008)->accessibleName(), "");

    TemplateDialog devinfo(129);
    EXPECT_EQ(devinfo.itemWidget(1035)->accessibleName(), "Device name");
    EXPECT_EQ(devinfo.itemWidget(1034)->accessibleName(), "IEEE address");
    TemplateDialog config(130);
    EXPECT_EQ(config.itemWidget(1046)->accessibleName(), "PAN ID:");
    EXPECT_EQ(config.itemWidget(1048)->accessibleName(), "Select COM:");
    EXPECT_EQ(config.itemWidget(1049)->accessibleName(), "IEEE Address:");
    EXPECT_EQ(config.itemWidget(1051)->accessibleName(), "");  // stands without a label

    // Controls with text of their own are heard by the text they show now.
    qobject_cast<QPushButton*>(main.itemWidget(1001))->setText("Close Port");
    // A name stored when the dialog was built would still say "Open Port" here.
    EXPECT_EQ(test::AccessibleName(main.itemWidget(1001)), "Close Port");
    EXPECT_EQ(test::AccessibleName(config.itemWidget(1000)), "Static");
    qobject_cast<QLabel*>(config.itemWidget(1000))->setText("Setting finish");
    EXPECT_EQ(test::AccessibleName(config.itemWidget(1000)), "Setting finish");
}

TEST_F(TemplateDialogTest, TabOrderIsTemplateOrder) {
    TemplateDialog dlg(129);
    std::vector<QString> order;
    QWidget* w = dlg.itemWidget(1035);
    // Eight steps cover each control that takes Tab once; a ninth would come round to 1035 again.
    for (int i = 0; i < 8; ++i) {
        order.push_back(w->objectName());
        // Moves on at least once and passes over widgets that Tab doesn't stop at, such as labels.
        // The focus chain is a ring, so the loop ends at the latest when it is back where it
        // began.
        do {
            w = w->nextInFocusChain();
        } while ((w->focusPolicy() & Qt::TabFocus) == 0);
    }
    // The ids of template 129 in order, without the -1 entries. The read-only edits 1033 and 1034
    // are stops too.
    EXPECT_EQ(order, (std::vector<QString>{"id1035", "id1031", "id1022", "id1051", "id1033",
                                           "id1034", "id1", "id2"}));
}

TEST_F(TemplateDialogTest, FramesLetClicksThroughToTheControlsInside) {
    TemplateDialog dlg(102);
    for (int id : {1001, 1005, 1040, 1037}) {
        SCOPED_TRACE(id);
        QWidget* w = dlg.itemWidget(id);
        // Frames and controls are siblings, so a frame that takes the mouse and lies above a
        // control would be found here in its place.
        QWidget* hit = dlg.childAt(w->geometry().center());
        // The hit may be a part inside the control, so its parents are followed up to w. From a
        // frame the way leads through the dialog to null, and the comparison below fails.
        while (hit != nullptr && hit != w)
            hit = hit->parentWidget();
        EXPECT_EQ(hit, w);
        // geometry() counts from the parent's corner, so the point handed to childAt() is the
        // right one only when the dialog is that parent.
        EXPECT_EQ(w->parentWidget(), &dlg);
    }
}

TEST_F(TemplateDialogTest, OkAcceptsAndCancelRejects) {
    TemplateDialog ok(129);
    // Shown first, so that being invisible afterwards means the click closed it. click() runs the
    // handlers before it returns, and no event loop is needed.
    ok.show();
    ok.item<QPushButton>(1)->click();
    EXPECT_EQ(ok.result(), QDialog::Accepted);
    EXPECT_FALSE(ok.isVisible());

    TemplateDialog cancel(129);
    cancel.show();
    cancel.item<QPushButton>(2)->click();
    // Rejected is also the result of a dialog that nobody has answered yet; that the button did
    // its work shows in the dialog closing.
    EXPECT_EQ(cancel.result(), QDialog::Rejected);
    EXPECT_FALSE(cancel.isVisible());
}

TEST_F(TemplateDialogTest, ResourcesHoldTheIconAndTheAboutString) {
    const QIcon icon = LoadIconResource(kIconApplication);
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(icon.pixmap(size, size).size(), QSize(size, size));
        // Asks for an image of exactly this size in the icon, since a pixmap of the right size
        // could also have been scaled down from a larger one.
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const QImage image = icon.pixmap(size, size).toImage();
        // An image that loads but is fully transparent in the middle would fail here.
        EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 0);
    }
    // Unknown ids give a null icon and an empty string, where DialogTemplateById() throws.
    EXPECT_TRUE(LoadIconResource(127).isNull());
    EXPECT_EQ(LoadStringResource(kStringAboutBox), "&About Pellicor...");
    EXPECT_EQ(LoadStringResource(102), "");
}

}  // namespace
}  // namespace pellicor
