#include "log/LogBook.h"

#include <QDateTime>
#include <QIODevice>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <limits>

#include "files/UnlinkedFiles.h"
#include "nodes/Windows1252.h"

namespace pellicor {

namespace {

constexpr std::int64_t kMemoryLines = 100'000;
constexpr std::int64_t kDefaultSegmentBytes = std::int64_t{512} * 1024 * 1024;
// Lines per chunk of the ring in memory.
constexpr std::size_t kChunkLines = 4096;
// Journal bytes are written once this many have gathered (and at every flush()).
constexpr qsizetype kJournalWriteBytes = 64 * 1024;
// A save reads and writes in pieces of this size.
constexpr qsizetype kCopyBytes = 1024 * 1024;

bool NeedsPicture(char16_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

}  // namespace

QString LogText(QStringView text) {
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return NeedsPicture(c.unicode()); }))
        return text.toString();
    QString shown;
    shown.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            shown += QChar(static_cast<char16_t>(0x2400 + u));
        else if (u == 0x7f)
            shown += QChar(0x2421);
        else if (u > 0x7f && u <= 0x9f)
            shown += QStringLiteral("<%1>").arg(static_cast<unsigned>(u), 2, 16).toUpper();
        else
            shown += c;
    }
    return shown;
}

QString LogTextOfBytes(QByteArrayView bytes) {
    // The code page's undefined bytes read as the C1 controls of the same number, which LogText
    // shows as "<XX>".
    return LogText(DecodeWindows1252(bytes));
}

// ---- Memory and journal ----------------------------------------------------------------------

// Lines in memory: their times (after the chunk's first) and their texts, each with its '\n'
// (a text never holds one: LogText shows it as a picture).
struct LogBook::Chunk {
    std::int64_t baseMs = 0;
    std::vector<std::int32_t> offsetsMs;
    QByteArray text;
};

struct LogBook::Snapshot::Data {
    std::int64_t lines = 0;
    // Written from the journal: its segments and their sizes at the time.
    bool fromJournal = true;
    std::vector<std::pair<std::shared_ptr<Segment>, std::int64_t>> segments;
    std::int64_t dropped = 0;
    std::int64_t segmentBytes = 0;
    // Written from memory: the chunks, the lines of the first to skip, the lines of the last.
    std::vector<std::shared_ptr<const Chunk>> chunks;
    std::int64_t skip = 0;
    std::size_t lastChunkLines = 0;
    std::int64_t kept = 0;
    QString journalError;
};

LogBook::Snapshot::Snapshot() : d_(std::make_shared<const Data>()) {}
LogBook::Snapshot::~Snapshot() = default;
LogBook::Snapshot::Snapshot(const Snapshot&) = default;
LogBook::Snapshot& LogBook::Snapshot::operator=(const Snapshot&) = default;

void LogBook::Stamps::append(QByteArray& out, std::int64_t ms) {
    const std::int64_t s = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (s != second) {
        second = s;
        text = QDateTime::fromMSecsSinceEpoch(s * 1000)
                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                   .toLatin1();
    }
    const auto milli = static_cast<int>(ms - s * 1000);
    out += text;
    out += '.';
    out += static_cast<char>('0' + milli / 100);
    out += static_cast<char>('0' + milli / 10 % 10);
    out += static_cast<char>('0' + milli % 10);
}

LogBook::LogBook(QObject* parent) : QObject(parent), segmentBytes_(kDefaultSegmentBytes) {}

LogBook::~LogBook() = default;  // the journal's descriptors close with its segments

void LogBook::setSegmentBytes(std::int64_t bytes) {
    segmentBytes_ = std::max<std::int64_t>(1, bytes);
}

void LogBook::append(QStringView line, std::int64_t wallMs) {
    if (line.startsWith(u"\r\n"))
        line = line.mid(2);
    const QString text = LogText(line);
    const QByteArray utf8 = text.toUtf8();
    ++lines_;
    remember(wallMs, utf8);
    if (journal_ != Journal::Failed)
        journalLine(wallMs, utf8);
    emit lineAdded(text);
}

void LogBook::remember(std::int64_t wallMs, const QByteArray& text) {
    Chunk* last = chunks_.empty() ? nullptr : chunks_.back().get();
    const std::int64_t offset = last != nullptr ? wallMs - last->baseMs : 0;
    if (last == nullptr || last->offsetsMs.size() >= kChunkLines ||
        offset < std::numeric_limits<std::int32_t>::min() ||
        offset > std::numeric_limits<std::int32_t>::max()) {
        if (last != nullptr)
            last->text.squeeze();
        auto chunk = std::make_shared<Chunk>();
        chunk->baseMs = wallMs;
        chunk->offsetsMs.reserve(kChunkLines);
        chunk->text.reserve(static_cast<qsizetype>(kChunkLines) * 32);  // grows for longer lines
        chunks_.push_back(std::move(chunk));
        last = chunks_.back().get();
    }
    last->offsetsMs.push_back(static_cast<std::int32_t>(wallMs - last->baseMs));
    last->text += text;
    last->text += '\n';
    ++kept_;

    if (kept_ > kMemoryLines) {
        --kept_;
        if (static_cast<std::size_t>(++skip_) == chunks_.front()->offsetsMs.size()) {
            chunks_.pop_front();
            skip_ = 0;
        }
    }
}

void LogBook::journalLine(std::int64_t wallMs, const QByteArray& text) {
    if (journal_ == Journal::NotStarted && !startJournal())
        return;
    // "2024-05-01 12:00:00.005", a tab, the text and the line's end.
    const qsizetype size = 23 + 1 + text.size() + 1;
    const Segment& newest = *segments_.back();
    const std::int64_t inSegment = newest.bytes + pending_.size();
    if (inSegment > 0 && inSegment + size > segmentBytes_) {
        if (!writePending() || !startSegment())
            return;
    }
    stamps_.append(pending_, wallMs);
    pending_ += '\t';
    pending_ += text;
    pending_ += '\n';
    ++pendingLines_;
    if (pending_.size() >= kJournalWriteBytes)
        writePending();
}

bool LogBook::startJournal() {
    QString reason;
    folder_ = UnlinkedFilesFolder(&reason);
    if (folder_.isEmpty()) {
        failJournal(reason);
        return false;
    }
    journal_ = Journal::Open;
    return startSegment();
}

bool LogBook::startSegment() {
    // The older segment goes first, so its room is free for the new one.
    if (segments_.size() == 2) {
        dropped_ += segments_.front()->items;
        segments_.erase(segments_.begin());
    }
    int error = 0;
    const int fd = OpenUnlinkedFile(folder_, "pellicor-log-XXXXXX.txt", true, &error);
    if (fd < 0) {
        failJournal(QStringLiteral("cannot make a file in the temporary folder \"%1\": %2")
                        .arg(folder_, ErrnoText(error)));
        return false;
    }
    segments_.push_back(std::make_shared<Segment>(fd));
    return true;
}

bool LogBook::writePending() {
    if (pending_.isEmpty() || journal_ != Journal::Open)
        return journal_ != Journal::Failed;
    Segment& newest = *segments_.back();
    if (!WriteAll(newest.fd, pending_.constData(), pending_.size())) {
        failJournal(QStringLiteral("cannot write the journal in the temporary folder \"%1\": %2")
                        .arg(folder_, ErrnoText(errno)));
        return false;
    }
    newest.bytes += pending_.size();
    newest.items += pendingLines_;
    pending_.resize(0);  // keeps its room for the next lines
    pendingLines_ = 0;
    return true;
}

void LogBook::failJournal(const QString& reason) {
    journal_ = Journal::Failed;
    journalError_ = reason;
    segments_.clear();  // frees their room: the lines in memory are what a save writes now
    pending_ = QByteArray();
    pendingLines_ = 0;
}

void LogBook::flush() {
    writePending();
}

void LogBook::clear() {
    lines_ = 0;
    chunks_.clear();
    skip_ = 0;
    kept_ = 0;
    journal_ = Journal::NotStarted;
    folder_.clear();
    segments_.clear();
    pending_ = QByteArray();
    pendingLines_ = 0;
    dropped_ = 0;
    journalError_.clear();
    emit cleared();
}

// ---- Saving ------------------------------------------------------------------------------------

LogBook::Snapshot LogBook::snapshot() {
    writePending();
    auto d = std::make_shared<Snapshot::Data>();
    d->lines = lines_;
    if (journal_ == Journal::Failed) {
        d->fromJournal = false;
        d->journalError = journalError_;
        d->chunks.assign(chunks_.begin(), chunks_.end());
        d->skip = skip_;
        d->lastChunkLines = chunks_.empty() ? 0 : chunks_.back()->offsetsMs.size();
        d->kept = kept_;
    } else {
        for (const auto& segment : segments_)
            d->segments.emplace_back(segment, segment->bytes);
        d->dropped = dropped_;
        d->segmentBytes = segmentBytes_;
    }
    Snapshot snapshot;
    snapshot.d_ = std::move(d);
    return snapshot;
}

QString LogBook::saveTo(const QString& path) {
    return saveTo(path, snapshot());
}

QString LogBook::saveTo(const QString& path, const Snapshot& snapshot) const {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    const QString error = writeTo(out, snapshot);
    if (!error.isEmpty()) {
        out.cancelWriting();
        return error;
    }
    if (!out.commit())
        return out.errorString();
    return {};
}

QString LogBook::writeTo(QIODevice& out, const Snapshot& snapshot) const {
    const Snapshot::Data& d = *snapshot.d_;
    const auto put = [&out](const QByteArray& bytes) { return out.write(bytes) == bytes.size(); };

    if (d.fromJournal) {
        if (d.dropped > 0) {
            const QString note =
                QStringLiteral("# %1 older lines were dropped: the journal keeps at most %2\n")
                    .arg(d.dropped)
                    .arg(SizeText(2 * d.segmentBytes));
            if (!put(note.toUtf8()))
                return out.errorString();
        }
        QByteArray piece(kCopyBytes, Qt::Uninitialized);
        for (const auto& [segment, bytes] : d.segments) {
            const QString error = CopyFileStart(segment->fd, bytes, out, piece,
                                                QStringLiteral("cannot read the log's journal: %1"),
                                                QStringLiteral("it is shorter than written"));
            if (!error.isEmpty())
                return error;
        }
        return {};
    }

    // The journal failed: the lines kept in memory, after a line that says what is missing.
    const std::int64_t lost = d.lines - d.kept;
    const QString why =
        QStringLiteral("the log's journal could not be written (%1)").arg(d.journalError);
    const QString note =
        lost > 0 ? QStringLiteral(
                       "# %1 older lines were lost: %2; the most recent %3 lines, which "
                       "the log keeps in memory, follow\n")
                       .arg(lost)
                       .arg(why)
                       .arg(d.kept)
                 : QStringLiteral(
                       "# Every line of this opening follows, from the log's memory: "
                       "%1\n")
                       .arg(why);
    if (!put(note.toUtf8()))
        return out.errorString();

    Stamps stamps;
    QByteArray piece;
    piece.reserve(kCopyBytes + 4096);
    for (std::size_t c = 0; c < d.chunks.size(); ++c) {
        const Chunk& chunk = *d.chunks[c];
        const std::size_t lines =
            c + 1 == d.chunks.size() ? d.lastChunkLines : chunk.offsetsMs.size();
        qsizetype at = 0;
        for (std::size_t n = 0; n < lines; ++n) {
            const qsizetype end = chunk.text.indexOf('\n', at);
            if (c > 0 || n >= static_cast<std::size_t>(d.skip)) {
                stamps.append(piece, chunk.baseMs + chunk.offsetsMs[n]);
                piece += '\t';
                piece += QByteArrayView(chunk.text).sliced(at, end + 1 - at);
                if (piece.size() >= kCopyBytes) {
                    if (!put(piece))
                        return out.errorString();
                    piece.resize(0);
                }
            }
            at = end + 1;
        }
    }
    if (!put(piece))
        return out.errorString();
    return {};
}

}  // namespace pellicor
