/*
 * Keeps captured records as finished pcapng packets in at most two unlinked segment files, so a
 * save is little more than a header followed by byte copies. append() builds a packet in a pending
 * buffer, opens the spool on first use and writes the buffer out in batches. The first failure to
 * make or write a file sends packets to a bounded queue in memory instead, until clear().
 * snapshot() flushes and then shares the segments with their sizes of that moment, and writeTo()
 * puts out header, segments and memory in that order, oldest record first.
 */
#include "capture/CaptureSpool.h"

#include <unistd.h>

#include <QIODevice>
#include <QLocale>
#include <QSaveFile>
#include <QtEndian>
#include <cerrno>

#include "capture/Pcapng.h"
#include "files/UnlinkedFiles.h"

namespace pellicor {

namespace {

constexpr qsizetype kWriteBytes = 64 * 1024;
constexpr qsizetype kCopyBytes = 1024 * 1024;

QString Count(std::int64_t n) {
    return QLocale(QLocale::English).toString(static_cast<qlonglong>(n));
}

// Splits gathered packets into one byte array each (each block carries its length).
std::vector<QByteArray> SplitPackets(const QByteArray& packets) {
    // Packets come back in the order they were gathered. Bytes 4 to 7 hold a packet's whole
    // length, at least 12 for its type and two lengths; stopping below that also keeps a length of
    // 0 from looping forever.
    std::vector<QByteArray> split;
    qsizetype at = 0;
    while (packets.size() - at >= 8) {
        const auto total = qFromLittleEndian<std::uint32_t>(packets.constData() + at + 4);
        if (total < 12 || at + total > packets.size())
            break;
        split.push_back(packets.mid(at, total));
        at += total;
    }
    return split;
}

}  // namespace

// The sizes are noted beside the shared segments because a segment may still grow after the
// snapshot; a save copies no further than the size held here.
struct CaptureSpool::Snapshot::Data {
    std::vector<std::pair<std::shared_ptr<Segment>, std::int64_t>> segments;  // and their sizes
    std::vector<QByteArray> memory;
    std::int64_t records = 0;
    std::int64_t droppedByCap = 0;
    std::int64_t droppedInMemory = 0;
    std::int64_t segmentBytes = 0;
    QString error;
};

CaptureSpool::Snapshot::Snapshot() : d_(std::make_shared<const Data>()) {}
CaptureSpool::Snapshot::~Snapshot() = default;
CaptureSpool::Snapshot::Snapshot(const Snapshot&) = default;
CaptureSpool::Snapshot& CaptureSpool::Snapshot::operator=(const Snapshot&) = default;

std::int64_t CaptureSpool::Snapshot::records() const {
    return d_->records;
}

CaptureSpool::CaptureSpool() = default;
CaptureSpool::~CaptureSpool() = default;  // the descriptors close with their segments

void CaptureSpool::setSegmentBytes(std::int64_t bytes) {
    segmentBytes_ = std::max<std::int64_t>(1, bytes);
}

void CaptureSpool::clear() {
    segments_.clear();
    pending_.clear();
    pendingRecords_ = 0;
    records_ = 0;
    droppedByCap_ = 0;
    droppedInMemory_ = 0;
    error_.clear();
    memory_.clear();
    state_ = State::NotStarted;
}

void CaptureSpool::append(const FrameRecord& record) {
    ++records_;
    if (state_ == State::NotStarted)
        Start();
    if (state_ == State::Failed) {
        QByteArray packet;
        AppendPacket(packet, record);
        Remember(packet);
        return;
    }
    const qsizetype before = pending_.size();
    AppendPacket(pending_, record);
    const qsizetype size = pending_.size() - before;
    // An open spool has at least one segment: Start() ends either with one made or in the failed
    // state.
    const Segment& newest = *segments_.back();
    const std::int64_t inSegment = newest.bytes + before;
    // With a limit of 640, 500 bytes written, 100 pending and a packet of 60 the sum is 660, so a
    // new segment starts. A packet larger than the limit still goes whole into an empty segment,
    // hence the test for 0.
    if (inSegment > 0 && inSegment + size > segmentBytes_) {
        // The packet starts the next segment: what came before it goes into this one.
        const QByteArray packet = pending_.right(size);
        pending_.truncate(before);
        if (!WritePending() || !StartSegment()) {
            Remember(packet);
            return;
        }
        pending_ = packet;
    }
    // Counted after the switch, since WritePending() credits the count to the old segment and sets
    // it to 0.
    ++pendingRecords_;
    if (pending_.size() >= kWriteBytes)
        WritePending();
}

void CaptureSpool::flush() {
    if (state_ == State::Open)
        WritePending();
}

bool CaptureSpool::Start() {
    QString reason;
    folder_ = UnlinkedFilesFolder(&reason);
    if (folder_.isEmpty()) {
        Fail(reason);
        return false;
    }
    // Set before StartSegment(), so that a failure there has the last word on the state.
    state_ = State::Open;
    return StartSegment();
}

bool CaptureSpool::StartSegment() {
    int error = 0;
    const int fd = OpenUnlinkedFile(folder_, "pellicor-capture-XXXXXX.pcapng", true, &error);
    if (fd < 0) {
        Fail(QStringLiteral("cannot make a file in \"%1\": %2").arg(folder_, ErrnoText(error)));
        return false;
    }
    // The new file exists by now, so failing to make it costs no older records. A snapshot that
    // shares the dropped segment can still read it.
    if (segments_.size() == 2) {
        droppedByCap_ += segments_.front()->items;
        segments_.erase(segments_.begin());
    }
    segments_.push_back(std::make_shared<Segment>(fd));
    return true;
}

bool CaptureSpool::WritePending() {
    if (pending_.isEmpty())
        return true;
    Segment& newest = *segments_.back();
    if (!WriteAll(newest.fd, pending_.constData(), pending_.size())) {
        // Taken before ftruncate() and lseek(), which may change errno.
        const int error = errno;
        // What is in the file stays as far as it was whole; the packets not written are kept in
        // memory.
        if (::ftruncate(newest.fd, newest.bytes) != 0 ||
            ::lseek(newest.fd, newest.bytes, SEEK_SET) < 0) {
            // The file may now hold part of a packet past its known size; it is never read.
        }
        const QByteArray failed = pending_;
        pending_.clear();
        pendingRecords_ = 0;
        Fail(QStringLiteral("cannot write to the temporary folder \"%1\": %2")
                 .arg(folder_, ErrnoText(error)));
        for (const QByteArray& packet : SplitPackets(failed))
            Remember(packet);
        return false;
    }
    // Size and count advance after a complete write, so the sizes in a snapshot end between
    // packets.
    newest.bytes += pending_.size();
    newest.items += pendingRecords_;
    pending_.clear();
    pendingRecords_ = 0;
    return true;
}

void CaptureSpool::Fail(const QString& reason) {
    state_ = State::Failed;
    error_ = reason;
}

void CaptureSpool::Remember(const QByteArray& packet) {
    memory_.push_back(packet);
    if (memory_.size() > kMemoryRecords) {
        memory_.pop_front();
        ++droppedInMemory_;
    }
}

CaptureSpool::Snapshot CaptureSpool::snapshot() {
    // Comes first: a write that fails here moves packets to memory and sets the error, both of
    // which are copied below.
    flush();
    auto data = std::make_shared<Snapshot::Data>();
    for (const auto& segment : segments_)
        data->segments.emplace_back(segment, segment->bytes);
    data->memory.assign(memory_.begin(), memory_.end());
    // With 1,000 appended, 200 gone with an old segment and 50 pushed out of memory, a save writes
    // 750.
    data->records = records_ - droppedByCap_ - droppedInMemory_;
    data->droppedByCap = droppedByCap_;
    data->droppedInMemory = droppedInMemory_;
    data->segmentBytes = segmentBytes_;
    data->error = error_;
    Snapshot snapshot;
    snapshot.d_ = std::move(data);
    return snapshot;
}

QString CaptureSpool::writeTo(QIODevice& out, const Snapshot& snapshot) const {
    const Snapshot::Data& d = *snapshot.d_;
    QStringList comment;
    if (d.droppedByCap > 0) {
        comment << QStringLiteral(
                       "%1 earlier records were dropped: the capture keeps the most "
                       "recent %2.")
                       .arg(Count(d.droppedByCap), SizeText(2 * d.segmentBytes));
    }
    if (d.droppedInMemory > 0) {
        comment << QStringLiteral(
                       "%1 records were dropped: the spool could not be written (%2), "
                       "so only the most recent %3 records were kept.")
                       .arg(Count(d.droppedInMemory), d.error, Count(kMemoryRecords));
    }
    const QByteArray header = CaptureHeader(comment.join(QLatin1Char(' ')));
    if (out.write(header) != header.size())
        return out.errorString();
    QByteArray buffer(kCopyBytes, Qt::Uninitialized);
    for (const auto& [segment, size] : d.segments) {
        const QString error = CopyFileStart(segment->fd, size, out, buffer,
                                            QStringLiteral("cannot read the spool: %1"),
                                            QStringLiteral("it ends early"));
        if (!error.isEmpty())
            return error;
    }
    // Packets in memory came after the spool failed or were still unwritten then, so they follow
    // the segments in time.
    for (const QByteArray& packet : d.memory) {
        if (out.write(packet) != packet.size())
            return out.errorString();
    }
    return {};
}

QString CaptureSpool::saveTo(const QString& path, const Snapshot& snapshot) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // After cancelWriting() the file already at path stays as it was.
    if (const QString error = writeTo(file, snapshot); !error.isEmpty()) {
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

}  // namespace pellicor
