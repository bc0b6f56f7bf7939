// The About box as the program shows it: the build's version, the licence, and where this copy
// keeps its files (a portable copy: beside the program).
//
// With PELLICOR_SCREENSHOT_DIR set, the box is saved there as about.png.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/AboutBox.h"
#include "support/QtTestApp.h"

namespace pellicor::test {
namespace {

TEST(AboutBoxE2E, ShowsTheVersionTheLicenceAndTheFilesOfThisCopy) {
    QtTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AboutBox about(FileLocations(dir.path()));
    about.show();
    QStringList texts;
    for (const QLabel* label : about.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Pellicor Version " PELLICOR_VERSION)))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Licence: GNU GPL, version 3 or later")));
    EXPECT_EQ(about.item<QLineEdit>(aboutid::kSettingsPath)->text(),
              dir.filePath(QStringLiteral("Manager.ini")));
    EXPECT_EQ(about.item<QLineEdit>(aboutid::kReceivedPath)->text(),
              dir.filePath(QStringLiteral("FileRecive.txt")));
    if (const QString shots = qEnvironmentVariable("PELLICOR_SCREENSHOT_DIR"); !shots.isEmpty()) {
        EXPECT_TRUE(about.grab().save(shots + QStringLiteral("/about.png")));
    }
}

}  // namespace
}  // namespace pellicor::test
