// The file an open-file dialog's answer names.

#include "ui/Prompts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pellicor {
namespace {

TEST(ChosenFilePath, TakesTheNamedFileAndAddsTheDefaultSuffixOnlyWhereThatNamesOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"image", "notes.txt", "report", "report.txt"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const std::pair<const char*, const char*> cases[] = {
        {"image", "image"},      // a file without a suffix is taken as it is
        {"notes", "notes.txt"},  // typed without its suffix
        {"report", "report"},    // both exist: the one named
        {"missing", "missing"},  // nothing exists: as typed, the send reports it
        {"missing.bin", "missing.bin"},
    };
    for (const auto& [answer, chosen] : cases) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(ChosenFilePath(dir.filePath(answer), "txt"), dir.filePath(chosen));
    }
    EXPECT_EQ(ChosenFilePath(dir.filePath("notes"), ""), dir.filePath("notes"));
}

}  // namespace
}  // namespace pellicor
