// The About box shows where the program keeps Manager.ini and FileRecive.txt.

#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/CAboutDlg.h"
#include "support/QtTestApp.h"

namespace pellicor {
namespace {

TEST(AboutBox, ShowsBothFilesFullPathsReadOnlyAndNamedByTheirLabels) {
    test::QtTestApp();
    const QString config = QStringLiteral("/home/ann/.config/Pellicor");
    const QString data = QStringLiteral("/home/ann/.local/share/Pellicor");
    CAboutDlg about(FileLocations(config, data));

    auto* settings = about.item<QLineEdit>(aboutid::kSettingsPath);
    auto* received = about.item<QLineEdit>(aboutid::kReceivedPath);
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

}  // namespace
}  // namespace pellicor
