// The About box says under which licence Pellicor is and where it keeps Manager.ini and
// FileRecive.txt.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "app/AboutBox.h"
#include "support/QtTestApp.h"

namespace pellicor {
namespace {

// The two folders differ, so mixing up the settings folder and the data folder would show in the
// paths.
TEST(AboutBox, ShowsBothFilesFullPathsReadOnlyAndNamedByTheirLabels) {
    test::QtTestApp();
    const QString config = QStringLiteral("/home/ann/.config/Pellicor");
    const QString data = QStringLiteral("/home/ann/.local/share/Pellicor");
    AboutBox about(FileLocations(config, data));

    auto* settings = about.item<QLineEdit>(aboutid::kSettingsPath);
    auto* received = about.item<QLineEdit>(aboutid::kReceivedPath);
    // An ASSERT, because going on would dereference a null pointer.
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(settings->text(), "/home/ann/.config/Pellicor/Manager.ini");
    EXPECT_EQ(received->text(), "/home/ann/.local/share/Pellicor/FileRecive.txt");
    for (QLineEdit* path : {settings, received}) {
        EXPECT_TRUE(path->isReadOnly());
        EXPECT_EQ(path->cursorPosition(), 0) << "a long path shows from its start";
        EXPECT_EQ(path->toolTip(), path->text());
    }
    EXPECT_EQ(settings->accessibleName(), "Node settings:");
    EXPECT_EQ(received->accessibleName(), "Received files:");
}

TEST(AboutBox, SaysTheLicenceInOneLine) {
    test::QtTestApp();
    AboutBox about(FileLocations(QStringLiteral("/home/ann/pellicor")));
    // The label is looked up by its whole text, so any change of wording leaves this null and
    // stops the test below.
    QLabel* licence = nullptr;
    for (QLabel* label : about.findChildren<QLabel*>()) {
        if (label->text() == "Licence: GNU GPL, version 3 or later")
            licence = label;
    }
    ASSERT_NE(licence, nullptr);
    // sizeHint gives the width the text needs, and width() what the layout gave it.
    EXPECT_LE(licence->sizeHint().width(), licence->width()) << "the line is not cut off";
    EXPECT_TRUE(about.rect().contains(licence->geometry()));
    for (QWidget* other : about.findChildren<QWidget*>()) {
        // Only direct children are compared, because geometry() is relative to the parent. The box
        // is never shown here, so isVisibleTo asks whether a widget would be visible if it were.
        if (other != licence && other->parentWidget() == &about && other->isVisibleTo(&about)) {
            EXPECT_FALSE(other->geometry().intersects(licence->geometry()))
                << other->objectName().toStdString();
        }
    }
}

// An empty settings folder must change only its own field: the received file still has a folder
// and keeps its full path.
TEST(AboutBox, AFileWithoutAFolderIsShownAsNotSaved) {
    test::QtTestApp();
    FileLocations files(QString(), QStringLiteral("/home/ann/.local/share/Pellicor"));
    AboutBox about(files);
    EXPECT_EQ(about.item<QLineEdit>(aboutid::kSettingsPath)->text(),
              "(not saved: there is no folder for it)");
    EXPECT_EQ(about.item<QLineEdit>(aboutid::kReceivedPath)->text(),
              "/home/ann/.local/share/Pellicor/FileRecive.txt");
}

}  // namespace
}  // namespace pellicor
