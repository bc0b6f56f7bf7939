#pragma once
// Files without names in the temporary folder, for what the program keeps on disk only while it
// runs (the log's journal, the capture's spool): made unlinked, written whole, read back by
// position, gone when their descriptors close.

#include <QByteArray>
#include <QString>
#include <cstdint>

class QIODevice;

namespace pellicor {

// The temporary folder for such files: an absolute folder that exists ($TMPDIR, else /tmp), or
// an empty string and why in *reason.
QString UnlinkedFilesFolder(QString* reason);

// Makes a file in folder that has no name there: with O_TMPFILE when useTmpFile is set and the
// file system has it, else made from nameTemplate ("pellicor-log-XXXXXX.txt": six X, then the
// suffix) and unlinked at once. Returns the open descriptor (read and write), or -1 with the
// reason in *error (an errno code).
int OpenUnlinkedFile(const QString& folder, const char* nameTemplate, bool useTmpFile, int* error);

// Writes all bytes at the descriptor's position. False with errno set when it cannot.
bool WriteAll(int fd, const char* data, qsizetype size);

// Copies the first size bytes of the descriptor's file to out, through buffer. Empty when done;
// else out's error, or readFailed with the reason as %1 (the system's, or endsEarly when the
// file holds less).
QString CopyFileStart(int fd, std::int64_t size, QIODevice& out, QByteArray& buffer,
                      const QString& readFailed, const QString& endsEarly);

// An errno code as text.
QString ErrnoText(int error);

// A cap in whole GiB or MiB where it is one ("1 GiB"), else in bytes.
QString SizeText(std::int64_t bytes);

// One unlinked file of a spool: its descriptor (closed with it), the bytes written to it and
// how many items (lines, records) they hold.
struct SpoolSegment {
    explicit SpoolSegment(int descriptor) : fd(descriptor) {}
    ~SpoolSegment();
    SpoolSegment(const SpoolSegment&) = delete;
    SpoolSegment& operator=(const SpoolSegment&) = delete;

    int fd;
    std::int64_t bytes = 0;
    std::int64_t items = 0;
};

}  // namespace pellicor
