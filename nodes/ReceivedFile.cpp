/*
 * Writes one received block to disk and returns the outcome as a value: ignored, saved or failed.
 * Nothing is kept between calls, since the file is opened and closed for each block. The blocks of
 * one transfer therefore join up only when the caller passes the same folder and name each time.
 */
#include "nodes/ReceivedFile.h"

#include <QDir>
#include <QFile>

#include "nodes/FileErrors.h"

namespace pellicor {

std::optional<std::variant<SavedBlock, BlockError>> SaveFileBlock(const QString& dataDir,
                                                                  const QString& typedName,
                                                                  const FileDataBlock& block) {
    const bool create = block.kind == 1 || block.kind == 5;
    const bool append = block.kind == 2 || block.kind == 4;
    if (!create && !append)
        return std::nullopt;

    const QString name =
        (typedName.isEmpty() ? QString::fromLatin1(kReceivedFileName) : typedName).trimmed();
    if (dataDir.isEmpty()) {
        // No folder for received files (no usable home folder): never the working folder or "/".
        return BlockError{FileErrorText(create ? "create" : "open", name,
                                        QStringLiteral("there is no folder to keep it in"))};
    }
    const QString path = dataDir + QLatin1Char('/') + name;
    if (create)
        QDir().mkpath(dataDir);  // the user's data folder is made on first use

    QFile file(path);
    // ExistingOnly makes an append fail when there is no file yet, instead of creating one that
    // lacks its beginning.
    const bool opened =
        create ? file.open(QIODevice::WriteOnly | QIODevice::Truncate)
               : file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly);
    if (!opened)
        return BlockError{FileErrorText(create ? "create" : "open", path, file.errorString())};
    const auto size = static_cast<qint64>(block.data.size());
    // QFile buffers writes, so an error such as a full disk may appear only on flush; closing in
    // the destructor would not report it. An empty starting block passes with 0 bytes and leaves
    // an empty file.
    if (file.write(reinterpret_cast<const char*>(block.data.data()), size) != size ||
        !file.flush()) {
        return BlockError{FileErrorText("write", path, file.errorString())};
    }
    return SavedBlock{path, create, static_cast<qsizetype>(size)};
}

}  // namespace pellicor
