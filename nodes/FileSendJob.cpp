/*
 * Feeds a file to the link as a coroutine that gives up control only at its timed pauses. Run
 * sends the optional request, opens the file, then alternates between reading a chunk, handing it
 * to WriteChunk and calling Report. The counters are shared: WriteChunk advances them and Report
 * turns them into progress. Each way out of Run calls runner_.finish() first, and a new early
 * return must do the same.
 */
#include "nodes/FileSendJob.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "link/JobWaits.h"
#include "link/SendFrame.h"
#include "nodes/FileErrors.h"

namespace pellicor {

namespace {

constexpr qint64 kChunkSize = 50;
constexpr std::uint32_t kAfterRequestMs = 50;
constexpr std::uint32_t kAfterChunkMs = 377;

}  // namespace

// The locale is fixed to English, so the grouping comma does not vary with the user's settings.
QString ByteCountText(std::int64_t bytes) {
    return QLocale(QLocale::English).toString(static_cast<qlonglong>(bytes));
}

// Shows handled_, not written_, so progress moves on even when chunks are skipped or fail. The
// text carries the full 64-bit counts; the two numbers beside it are capped at INT32_MAX to fit an
// int.
void FileSendJob::Report() {
    if (!ctx_.progress)
        return;
    ctx_.progress(
        JobProgress{QStringLiteral("Sending %1: %2 of %3 bytes")
                        .arg(fileName_, ByteCountText(handled_), ByteCountText(fileSize_)),
                    static_cast<int>(std::min<std::int64_t>(handled_, INT32_MAX)),
                    static_cast<int>(std::min<std::int64_t>(fileSize_, INT32_MAX))});
}

void FileSendJob::WriteChunk(const QByteArray& chunk) {
    // Counted before the port check; written_ grows only after a successful write, so the two
    // differ once a chunk is lost.
    handled_ += chunk.size();
    if (!ctx_.link.isOpen())
        return;
    const auto* data = reinterpret_cast<const std::uint8_t*>(chunk.constData());
    if (WriteWhole(ctx_.link, {data, static_cast<std::size_t>(chunk.size())}, RecordKind::RawData,
                   ctx_.recorder)) {
        written_ += chunk.size();
    } else if (ctx_.message) {
        ctx_.message(FileTransferError());
    }
}

QCoro::Task<> FileSendJob::Run() {
    if (runner_.stopped()) {  // stopped before it began: nothing is written
        runner_.finish();
        co_return;
    }
    if (ctx_.destination) {
        if (ctx_.progress)
            ctx_.progress(JobProgress{QStringLiteral("Sending"), 0, 0});
        if (!WriteWhole(ctx_.link, FileSendRequest(*ctx_.destination), RecordKind::Frame,
                        ctx_.recorder) &&
            ctx_.message)
            ctx_.message(FileTransferError());
        // A false result means the job was stopped during the pause, so the file is never opened.
        if (!co_await Pause(ctx_.clock, runner_.stopSwitch(), kAfterRequestMs)) {
            runner_.finish();
            co_return;
        }
    }

    const QString& path = ctx_.filePath;
    if (path.isEmpty()) {
        if (ctx_.message)
            ctx_.message(NoFileChosenError());
        runner_.finish();
        co_return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (ctx_.message)
            ctx_.message({ErrorKind::FileError, FileErrorText("open", path, file.errorString())});
        runner_.finish();
        co_return;
    }
    fileName_ = QFileInfo(path).fileName();
    fileSize_ = file.size();
    Report();

    // Reads the next chunk of up to size bytes. A file that has shrunk since its length was taken
    // gives a shorter chunk (its bytes only); a read error is reported and gives nothing.
    auto readChunk = [&](qint64 size) -> std::optional<QByteArray> {
        QByteArray chunk(size, Qt::Uninitialized);
        // With size 0 the read is skipped and the result is an empty chunk, not an error.
        const qint64 got = size > 0 ? file.read(chunk.data(), size) : 0;
        if (got < 0) {
            if (ctx_.message)
                ctx_.message(
                    {ErrorKind::FileError, FileErrorText("read", path, file.errorString())});
            return std::nullopt;
        }
        chunk.truncate(got);
        return chunk;
    };

    if (fileSize_ <= kChunkSize) {
        if (const auto chunk = readChunk(fileSize_))
            WriteChunk(*chunk);
        Report();
        runner_.finish();
        co_return;
    }
    // For 120 bytes this gives 2 full chunks, and the remainder 120 % 50 leaves 20 bytes for the
    // last write.
    const qint64 fullChunks = fileSize_ / kChunkSize;
    for (qint64 i = 0; i < fullChunks; ++i) {
        const auto chunk = readChunk(kChunkSize);
        if (!chunk) {
            runner_.finish();
            co_return;
        }
        WriteChunk(*chunk);
        Report();
        if (!co_await Pause(ctx_.clock, runner_.stopSwitch(), kAfterChunkMs)) {
            runner_.finish();
            co_return;
        }
    }
    // The rest, a write of no bytes when the length is a multiple of the chunk size.
    if (const auto chunk = readChunk(fileSize_ % kChunkSize))
        WriteChunk(*chunk);
    Report();
    runner_.finish();
}

}  // namespace pellicor
