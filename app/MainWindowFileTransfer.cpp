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
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"
#include "link/Clock.h"
#include "nodes/FileErrors.h"
#include "nodes/FileLocations.h"
#include "nodes/FileSendJob.h"
#include "app/NodeTexts.h"

namespace pellicor {

// "All Files" shows every file: on Windows "*.*" matches names without an extension too, on
// other systems only "*" does (a firmware image called "image").
QString AllFilesFilter() {
#ifdef Q_OS_WIN
    return QStringLiteral("All Files (*.*)");
#else
    return QStringLiteral("All Files (*)");
#endif
}

void CPellicorDlg::OnBrowse() {
    const QString path = env_.prompts->openFileName(
        this, QStringLiteral("txt"), {QStringLiteral("TXT Files (*.txt)"), AllFilesFilter()});
    if (!path.isEmpty())
        item<QLineEdit>(idc::kFilePath)->setText(path);
}

void CPellicorDlg::OnSend() {
    if (jobRunning())
        return;  // the button is held back while a job runs

    std::optional<ShortAddress> destination;
    if (!item<QCheckBox>(idc::kEndDevice)->isChecked()) {
        QTreeWidget* list = endDeviceList();
        const int row = SelectionMark(list);
        if (row < 0) {
            env_.prompts->message(this, QStringLiteral("Please select one End Device node."));
            return;
        }
        destination = ShortAddressOfRow(list, row);
    }

    auto job = std::make_unique<FileSendJob>(FileSendContext{
        .link = port_,
        .clock = *env_.clock,
        .destination = destination,
        .filePath = [this] { return item<QLineEdit>(idc::kFilePath)->text(); },
        .message = [this](const QString& text) { env_.prompts->message(this, text); },
        .progress = [this](const JobProgress& progress) { ShowJobProgress(progress); },
    });
    FileSendJob& send = *job;
    send.setFinishedHandler([this, &send](JobEnd end) {
        EndJob();
        if (end != JobEnd::Cancelled || closing_)
            return;
        // What went out, so the user knows where the node's copy ends.
        if (send.fileName().isEmpty()) {
            SetStatusText(QStringLiteral("Sending cancelled before the file went out"));
        } else {
            SetStatusText(QStringLiteral("Sending %1 cancelled: %2 of %3 bytes sent")
                              .arg(send.fileName(), ByteCountText(send.bytesWritten()),
                                   ByteCountText(send.fileSize())));
        }
    });
    BeginJob(std::move(job));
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
                              FileErrorText(create ? "create" : "open", path, file.errorString()));
        return 0;
    }
    const auto size = static_cast<qint64>(block.data.size());
    if (file.write(reinterpret_cast<const char*>(block.data.data()), size) != size ||
        !file.flush()) {
        env_.prompts->message(this, FileErrorText("write", path, file.errorString()));
    }
    return 0;
}

}  // namespace pellicor
