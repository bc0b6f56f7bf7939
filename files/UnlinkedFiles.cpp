/*
 * Provides temporary storage that vanishes with its descriptor, for data written in sequence and
 * read back by position. A caller finds a folder, opens a nameless file there and appends to it;
 * copying reads from offset 0 without disturbing that append position. Failures come back as text,
 * an error code or errno, so errno has to be read before another call changes it.
 */
#include "files/UnlinkedFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pellicor {

QString UnlinkedFilesFolder(QString* reason) {
    const QString named = qEnvironmentVariable("TMPDIR");
    if (!named.isEmpty() && QDir::isRelativePath(named)) {
        *reason = QStringLiteral("the temporary folder \"%1\" (TMPDIR) is not an absolute path")
                      .arg(named);
        return {};
    }
    const QString path = QDir::tempPath();  // empty when the folder does not exist
    if (path.isEmpty() || QDir::isRelativePath(path)) {
        *reason = QStringLiteral("the temporary folder \"%1\" does not exist")
                      .arg(named.isEmpty() ? QStringLiteral("/tmp") : named);
        return {};
    }
    if (!QFileInfo(path).isDir()) {
        *reason = QStringLiteral("the temporary folder \"%1\" is not a folder").arg(path);
        return {};
    }
    return path;
}

int OpenUnlinkedFile(const QString& folder, const char* nameTemplate, bool useTmpFile, int* error) {
    const QByteArray dir = QFile::encodeName(folder);
#ifdef O_TMPFILE
    if (useTmpFile) {
        const int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        // Other errors (no room, no rights) would come again below, with the name.
    }
#else
    (void)useTmpFile;
#endif
    // A writable copy, because mkostemps replaces the six X in place and unlink then needs the
    // resulting name.
    QByteArray name = dir + '/' + nameTemplate;
    const char* xs = std::strstr(nameTemplate, "XXXXXX");
    // Counts the characters after the X, which mkostemps must leave alone:
    // "pellicor-log-XXXXXX.txt" gives 4.
    const int suffix = xs == nullptr ? 0 : static_cast<int>(std::strlen(xs + 6));
    const int fd = ::mkostemps(name.data(), suffix, O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    ::unlink(name.constData());
    return fd;
}

bool WriteAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, data, static_cast<std::size_t>(size));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write of 0 bytes sets no errno, so one is set here; retrying instead could loop
        // forever.
        if (done == 0) {
            errno = ENOSPC;
            return false;
        }
        data += done;
        size -= done;
    }
    return true;
}

QString CopyFileStart(int fd, std::int64_t size, QIODevice& out, QByteArray& buffer,
                      const QString& readFailed, const QString& endsEarly) {
    for (std::int64_t at = 0; at < size;) {
        // The last read is cut to what remains: with a 4096-byte buffer and size 10000 the reads
        // ask for 4096, 4096 and 1808. An empty buffer would ask for 0 bytes and be reported as
        // endsEarly.
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(buffer.size(), size - at));
        const ssize_t got = ::pread(fd, buffer.data(), want, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return readFailed.arg(got < 0 ? ErrnoText(errno) : endsEarly);
        if (out.write(buffer.constData(), got) != got)
            return out.errorString();
        at += got;
    }
    return {};
}

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString SizeText(std::int64_t bytes) {
    constexpr std::int64_t kKiB = 1024;
    // The larger unit goes first, or 1 GiB would read "1024 MiB"; 1.5 GiB gives "1536 MiB", and 0
    // gives "0 GiB".
    if (bytes % (kKiB * kKiB * kKiB) == 0)
        return QStringLiteral("%1 GiB").arg(bytes / (kKiB * kKiB * kKiB));
    if (bytes % (kKiB * kKiB) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (kKiB * kKiB));
    return QStringLiteral("%1 bytes").arg(bytes);
}

SpoolSegment::~SpoolSegment() {
    ::close(fd);
}

}  // namespace pellicor
