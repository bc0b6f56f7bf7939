// The "File transfer" group: choosing a file, sending it to an end device in paced raw chunks
// after command 0x56, and saving the file blocks (command 0x46) that the adapter delivers into
// the received file beside the executable.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTreeWidget>
#include <optional>

#include "app/CPellicorDlg.h"
#include "app/Prompts.h"
#include "app/WaitCursor.h"
#include "link/Clock.h"
#include "nodes/FileLocations.h"
#include "nodes/NodeTexts.h"

namespace pellicor {

namespace {

constexpr qint64 kChunkSize = 50;
constexpr std::uint32_t kAfterRequestMs = 50;
constexpr std::uint32_t kAfterChunkMs = 377;

QString FileError(const char* action, const QString& path, const QString& reason) {
    return QStringLiteral("Cannot %1 file \"%2\": %3")
        .arg(QLatin1String(action), QDir::toNativeSeparators(path), reason);
}

// One raw chunk on the line. With the port closed it is skipped without a word; a failed write
// is reported and the transfer goes on.
void WriteChunk(CPellicorDlg& dlg, const QByteArray& chunk) {
    if (!dlg.port().isOpen())
        return;
    const auto* data = reinterpret_cast<const std::uint8_t*>(chunk.constData());
    if (!dlg.port().write({data, static_cast<std::size_t>(chunk.size())})) {
        dlg.env().prompts->message(&dlg, QStringLiteral("File transfer error"));
    }
}

// Reads the next chunk of up to size bytes. A file that has shrunk since its length was taken
// gives a shorter chunk (its bytes only); a read error is reported and gives nothing.
std::optional<QByteArray> ReadChunk(CPellicorDlg& dlg, QFile& file, qint64 size) {
    QByteArray chunk(size, Qt::Uninitialized);
    const qint64 got = size > 0 ? file.read(chunk.data(), size) : 0;
    if (got < 0) {
        dlg.env().prompts->message(&dlg, FileError("read", file.fileName(), file.errorString()));
        return std::nullopt;
    }
    chunk.truncate(got);
    return chunk;
}

}  // namespace

void CPellicorDlg::OnBrowse() {
    const QString path = env_.prompts->openFileName(
        this, QStringLiteral("txt"),
        {QStringLiteral("TXT Files (*.txt)"), QStringLiteral("All Files (*.*)")});
    if (!path.isEmpty())
        item<QLineEdit>(idc::kFilePath)->setText(path);
}

void CPellicorDlg::OnSend() {
    std::optional<WaitCursor> wait(std::in_place);

    if (!item<QCheckBox>(idc::kEndDevice)->isChecked()) {
        QTreeWidget* list = endDeviceList();
        const int row = SelectionMark(list);
        if (row < 0) {
            wait.reset();
            env_.prompts->message(this, QStringLiteral("Please select one End Device node."));
            return;
        }
        const Bytes request = FileSendRequest(ShortAddressOfRow(list, row));
        if (!port_.write(request)) {
            env_.prompts->message(this, QStringLiteral("File transfer error"));
        }
        env_.clock->sleepMs(kAfterRequestMs);
    }

    const QString path = item<QLineEdit>(idc::kFilePath)->text();
    if (path.isEmpty()) {
        wait.reset();
        env_.prompts->message(this, QStringLiteral("Please select a file."));
        return;
    }

    // The file is read chunk by chunk, never held whole; its length is taken once, here.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        wait.reset();
        env_.prompts->message(this, FileError("open", path, file.errorString()));
        return;
    }
    const qint64 length = file.size();

    if (length <= kChunkSize) {
        if (const auto chunk = ReadChunk(*this, file, length))
            WriteChunk(*this, *chunk);
        return;
    }
    const qint64 fullChunks = length / kChunkSize;
    for (qint64 i = 0; i < fullChunks; ++i) {
        const auto chunk = ReadChunk(*this, file, kChunkSize);
        if (!chunk)
            return;
        WriteChunk(*this, *chunk);
        env_.clock->sleepMs(kAfterChunkMs);
    }
    // The rest, a write of no bytes when the length is a multiple of the chunk size.
    if (const auto chunk = ReadChunk(*this, file, length % kChunkSize))
        WriteChunk(*this, *chunk);
}

int CPellicorDlg::SaveFileBlock(const std::vector<std::uint8_t>& copy) {
    const WaitCursor wait;
    const FileDataBlock block = DecodeFileData(PayloadReader(copy));
    const bool create = block.kind == 1 || block.kind == 5;
    const bool append = block.kind == 2 || block.kind == 4;
    if (!create && !append)
        return 0;

    const QString typed = item<QLineEdit>(idc::kFileSave)->text();
    const QString name =
        (typed.isEmpty() ? QString::fromLatin1(kReceivedFileName) : typed).trimmed();
    const QString path = env_.files.dataDir + QLatin1Char('/') + name;
    if (create)
        QDir().mkpath(env_.files.dataDir);  // the user's data folder is made on first use

    QFile file(path);
    const bool opened =
        create ? file.open(QIODevice::WriteOnly | QIODevice::Truncate)
               : file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly);
    if (!opened) {
        env_.prompts->message(this,
                              FileError(create ? "create" : "open", path, file.errorString()));
        return 0;
    }
    const auto size = static_cast<qint64>(block.data.size());
    if (file.write(reinterpret_cast<const char*>(block.data.data()), size) != size ||
        !file.flush()) {
        env_.prompts->message(this, FileError("write", path, file.errorString()));
    }
    return 0;
}

}  // namespace pellicor
