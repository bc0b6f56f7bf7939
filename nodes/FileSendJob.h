#pragma once
// Sending a file to an end device as a job (see link/Job.h): command 0x56 naming the node (unless
// no node is named: the "End Device" box is checked), 50 ms, then the file's bytes raw on the line
// in 50-byte chunks, each full chunk followed by 377 ms, the rest (0 to 49 bytes) last with no
// pause after it; a file of 50 bytes or fewer goes out as one chunk. The file is read chunk by
// chunk, never held whole; its length is taken once, at the start.
//
// Errors as the transfer has always reported them: a failed write of the request or of a chunk
// shows "File transfer error" and the transfer goes on; with the port closed a chunk is skipped
// without a word (the pause still takes place); an empty path shows "Please select a file." (after
// the request); a file that cannot be opened or read is reported with its name and the reason.
//
// Cancelled, it stops after the write in progress: bytesWritten() says how much went out.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "link/ByteLink.h"
#include "link/Clock.h"
#include "link/FrameRecorder.h"
#include "link/Job.h"
#include "link/SessionError.h"
#include "protocol/Commands.h"

namespace pellicor {

struct FileSendContext {
    ByteLink& link;
    Clock& clock;
    // The node to name in command 0x56; nothing: no request.
    std::optional<ShortAddress> destination;
    // The file to send ("File path:" when the send began), opened once the request has gone out.
    QString filePath;
    // Reports an error, shown as a message box (a write that failed, no file, a file error).
    std::function<void(const SessionError&)> message;
    // "Sending report.txt: 2,450 of 10,240 bytes".
    std::function<void(const JobProgress&)> progress;
    // Gets the request and each chunk written (none: nothing is recorded).
    FrameRecorder* recorder = nullptr;
};

class FileSendJob final : public Job {
  public:
    explicit FileSendJob(FileSendContext ctx) : ctx_(std::move(ctx)) {}

    // The file's name (without its folder), its length and the bytes of it written so far.
    const QString& fileName() const { return fileName_; }
    std::int64_t fileSize() const { return fileSize_; }
    std::int64_t bytesWritten() const { return written_; }

  private:
    QCoro::Task<> Run() override;
    JobRunner& runner() override { return runner_; }
    // One raw chunk on the line; see above for a closed port and a failed write.
    void WriteChunk(const QByteArray& chunk);
    void Report();

    FileSendContext ctx_;
    QString fileName_;
    std::int64_t fileSize_ = 0;
    std::int64_t handled_ = 0;  // bytes of the file taken through, written or not
    std::int64_t written_ = 0;  // bytes of the file written to the port
    JobRunner runner_;          // last: destroyed first, while the rest of the job still exists
};

// "2,450": byte counts as the job's lines show them.
QString ByteCountText(std::int64_t bytes);

}  // namespace pellicor
