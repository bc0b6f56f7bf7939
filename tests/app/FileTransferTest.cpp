// Sending a file to an end device in paced raw chunks, and saving the file blocks that arrive.

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>

#include "app/NodeOpsFixture.h"

namespace pellicor::nodetest {
namespace {

// Runs the window's file send and its handling of received file blocks against a simulated port
// and clock. The send tests choose a patterned file, call Send, then compare the writes and their
// times, counted from startMs, with the expected chunks. A send is one request frame, a 50 ms
// pause, then chunks of up to 50 bytes spaced 377 ms apart; with the End Device box checked, the
// request and its pause drop out. The block tests bypass the port: they hand frames straight to
// the session and read back the file it wrote.
const ByteList kRequestTo796f{0x02, 0x00, 0x56, 0x02, 0x79, 0x6F, 0x42};

class FileTransferTest : public NodeOpsTest {
  protected:
    void SetEndDeviceBox(bool checked) {
        dlg->item<QCheckBox>(idc::kEndDevice)->setChecked(checked);
    }
};

TEST_F(FileTransferTest, ChunksAndPausesBySize) {
    struct Case {
        std::size_t size;
        std::vector<std::pair<std::uint32_t, std::size_t>> chunks;  // at ms, size
        std::uint32_t totalMs;
    };
    // Each further chunk comes 377 ms after the last: 50, 50 + 377 = 427, 427 + 377 = 804. Sizes 0
    // and 100 end in a write of no bytes, while size 50 ends with its one full chunk.
    const Case cases[] = {
        {0, {{50, 0}}, 50},
        {50, {{50, 50}}, 50},
        {51, {{50, 50}, {427, 1}}, 427},
        {100, {{50, 50}, {427, 50}, {804, 0}}, 804},
        {120, {{50, 50}, {427, 50}, {804, 20}}, 804},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes");
        // Reopening the port and resetting startMs makes each case count its writes and times from
        // zero.
        dlg->session().releasePort();
        OpenPort();
        startMs = clock.nowMs();
        // The listed row outlives the port, so a second call would add a duplicate.
        if (RowCount(dlg->endDeviceList()) == 0)
            ListEndDevice();
        const ByteList content = Pattern(c.size);
        ChooseFile(content);

        Send();

        std::vector<Write> expected{{0, kRequestTo796f}};
        std::size_t offset = 0;
        // Slices follow one another through the file, so a repeated, skipped or reordered chunk
        // fails even when the sizes are right.
        for (const auto& [at, size] : c.chunks) {
            expected.push_back({at, Slice(content, offset, size)});
            offset += size;
        }
        EXPECT_EQ(Writes(), expected);
        EXPECT_EQ(Elapsed(), c.totalMs);
        EXPECT_TRUE(prompts.messages.isEmpty());
        // An override cursor applies to the whole application until it is restored, so none may
        // remain after a send.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(FileTransferTest, EndDeviceBoxSendsOnlyTheFileWithoutASelectedRow) {
    OpenPort();
    SetEndDeviceBox(true);
    const ByteList content = Pattern(51);
    ChooseFile(content);

    Send();

    // No request means no 50 ms pause either: the first chunk goes out at 0 and the single byte
    // left of 51 at 377.
    EXPECT_EQ(Writes(), (std::vector<Write>{{0, Slice(content, 0, 50)}, {377, {content[50]}}}));
    EXPECT_TRUE(prompts.messages.isEmpty());

    // An empty file: a write of no bytes, nothing on the line.
    ChooseFile({});
    Send();
    EXPECT_EQ(Written(), content);
}

// The port is never opened here. The 120 bytes still make three chunks with two pauses between
// them, 754 ms in all.
TEST_F(FileTransferTest, ClosedPortWritesNothingSaysNothingAndKeepsThePauses) {
    SetEndDeviceBox(true);
    ChooseFile(Pattern(120));

    Send();

    EXPECT_TRUE(model.received().empty());
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(Elapsed(), 2u * 377u);
}

TEST_F(FileTransferTest, EveryFailedWriteIsReportedAndTheTransferGoesOn) {
    WriteFaults faults;
    // The request is 7 bytes, offsets 0 to 6, so byte 7 is the first of the file's content.
    faults.failFromByte = 7;  // the request goes out, every chunk fails
    OpenPort(faults);
    ListEndDevice();
    ChooseFile(Pattern(120));

    Send();

    EXPECT_EQ(Written(), kRequestTo796f);
    // One request and three chunks of 50, 50 and 20 bytes; a failed chunk is neither retried nor
    // ends the send, hence three messages.
    EXPECT_EQ(WriteCalls(), 4u);
    EXPECT_EQ(prompts.messages, QStringList(3, "File transfer error"));
    EXPECT_EQ(Elapsed(), 50u + 2u * 377u);
}

// Pins the order of the checks: the selection is tested before anything is written, the file path
// only after the request.
TEST_F(FileTransferTest, MissingSelectionFileOrPath) {
    OpenPort();
    ListEndDevice(/*selected=*/false);
    ChooseFile(Pattern(10));
    Send();
    EXPECT_EQ(prompts.messages, QStringList{"Please select one End Device node."});
    EXPECT_TRUE(Written().empty());

    // No file chosen: the request has gone out before the complaint.
    prompts.messages.clear();
    Select(dlg->endDeviceList(), 0);
    dlg->item<QLineEdit>(idc::kFilePath)->clear();
    Send();
    EXPECT_EQ(prompts.messages, QStringList{"Please select a file."});
    EXPECT_EQ(Written(), kRequestTo796f);

    // A file that cannot be opened: a message naming it and why; no chunk goes out.
    prompts.messages.clear();
    // With the box checked no second request goes out, although the row is still selected, so
    // Written() keeps the one from the step before.
    SetEndDeviceBox(true);
    const QString missing = ExePath("gone.txt");
    dlg->item<QLineEdit>(idc::kFilePath)->setText(missing);
    Send();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith("Cannot open file \"" +
                                               QDir::toNativeSeparators(missing) + "\": "))
        << prompts.messages[0].toStdString();
    EXPECT_EQ(Written(), kRequestTo796f);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FileTransferTest, BrowseFillsThePathOnlyWhenAFileIsChosen) {
    auto* path = dlg->item<QLineEdit>(idc::kFilePath);
    prompts.answer = "/data/notes.txt";
    dlg->fileTransfer().OnBrowse();
    EXPECT_EQ(path->text(), "/data/notes.txt");
    EXPECT_EQ(prompts.lastSuffix, "txt");
    ASSERT_EQ(prompts.lastFilters.size(), 2);
    EXPECT_EQ(prompts.lastFilters[0], "TXT Files (*.txt)");
    EXPECT_TRUE(prompts.lastFilters[1].startsWith("All Files (*"));
    // What each filter shows, by the patterns in its parentheses.
    auto shows = [](const QString& filter, const QString& name) {
        // Takes what follows the first parenthesis and drops the closing one: "TXT Files (*.txt)"
        // gives "*.txt". Several patterns would be separated by spaces.
        const QString patterns = filter.section('(', 1).chopped(1);
        return QDir::match(patterns.split(' ', Qt::SkipEmptyParts), name);
    };
    // Names without a dot, such as "image", are the telling ones: a pattern like *.* would hide
    // them.
    for (const char* name : {"notes.txt", "image", "firmware.bin", "archive.tar.gz", ".profile"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(shows(prompts.lastFilters[1], name));
        EXPECT_EQ(shows(prompts.lastFilters[0], name), QString(name).endsWith(".txt"));
    }

    // An empty answer stands for a cancelled dialog; the earlier path must survive it.
    prompts.answer.clear();
    dlg->fileTransfer().OnBrowse();
    EXPECT_EQ(path->text(), "/data/notes.txt");
}

// ---- Receiving -----------------------------------------------------------------------------

class ReceivedBlocksTest : public NodeOpsTest {
  protected:
    // Hands the session a received 0x46 block of the kind.
    void Block(std::uint8_t kind, const std::string& data) {
        // The bytes begin at the direction, with no 02 start and no check byte, because the frame
        // skips the link. The count covers the three bytes after it plus the data, so "one " gives
        // 7; data over 252 bytes would wrap it.
        Frame frame;
        frame.bytes = {kDirectionFromAdapter,
                       CMD_FILE_DATA,
                       static_cast<std::uint8_t>(3 + data.size()),
                       0xAA,
                       0xBB,
                       kind};
        frame.bytes.insert(frame.bytes.end(), data.begin(), data.end());
        dlg->session().dispatchFrame(frame);
    }
    QByteArray Received() const {
        QFile file(ExePath("FileRecive.txt"));
        // The marker tells a missing file from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
};

TEST_F(ReceivedBlocksTest, KindsCreateAppendOrDoNothing) {
    // Old contents make the first check meaningful: kind 1 must replace the file, not add to it.
    QFile old(ExePath("FileRecive.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();

    Block(1, "one ");
    EXPECT_EQ(Received(), "one ");
    // Kinds 2 and 4 append, 0 and 3 leave the file alone, and 5 starts it afresh with its own
    // data, line ending kept byte for byte.
    Block(2, "two ");
    Block(2, "three ");
    Block(4, "four");
    EXPECT_EQ(Received(), "one two three four");
    Block(0, "zero");
    Block(3, "three");
    EXPECT_EQ(Received(), "one two three four");
    Block(5, "Hi!\r\n");
    EXPECT_EQ(Received(), "Hi!\r\n");
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ReceivedBlocksTest, AppendWithoutAFileIsReportedAndTheNextBlockStandsAlone) {
    Block(2, "lost");
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith(
        "Cannot open file \"" + QDir::toNativeSeparators(ExePath("FileRecive.txt")) + "\": "))
        << prompts.messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(ExePath("FileRecive.txt")));

    // Each append without a file gets its own message and its data is dropped, so the later kind 1
    // block holds only "kept".
    Block(4, "lost too");
    EXPECT_EQ(prompts.messages.size(), 2);
    Block(1, "kept");
    EXPECT_EQ(Received(), "kept");
    EXPECT_EQ(prompts.messages.size(), 2);
}

TEST_F(ReceivedBlocksTest, TheFileLandsBesideTheExecutableNotInTheCurrentDirectory) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString before = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    Block(1, "here");
    // The current directory belongs to the whole process: it goes back before the checks and
    // before the temporary directory is removed.
    QDir::setCurrent(before);

    EXPECT_EQ(Received(), "here");
    EXPECT_FALSE(QFile::exists(elsewhere.path() + "/FileRecive.txt"));
}

TEST_F(ReceivedBlocksTest, ANameInTheHiddenFieldIsUsedTrimmed) {
    // The spaces must not reach the file name; the file still lands beside the executable.
    dlg->item<QLineEdit>(idc::kFileSave)->setText("  other.txt ");
    Block(1, "named");
    QFile file(ExePath("other.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "named");
}

}  // namespace
}  // namespace pellicor::nodetest
