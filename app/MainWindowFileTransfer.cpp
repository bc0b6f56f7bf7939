// The "File transfer" group: choosing a file, and sending it to an end device (the session's send
// job: paced raw chunks after command 0x56). The session saves the file blocks (command 0x46)
// that the adapter delivers into the received file, named by "File save".

#include <QCheckBox>
#include <QLineEdit>
#include <QTreeView>
#include <optional>

#include "app/ListRows.h"
#include "app/MainWindow.h"
#include "nodes/FileSendJob.h"
#include "ui/Prompts.h"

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

void MainWindow::OnBrowse() {
    const QString path = env_.prompts->openFileName(
        this, QStringLiteral("txt"), {QStringLiteral("TXT Files (*.txt)"), AllFilesFilter()});
    if (!path.isEmpty())
        item<QLineEdit>(idc::kFilePath)->setText(path);
}

void MainWindow::OnSend() {
    if (jobRunning())
        return;  // the button is held back while a job runs

    std::optional<ShortAddress> destination;
    if (!item<QCheckBox>(idc::kEndDevice)->isChecked()) {
        QTreeView* list = endDeviceList();
        const int row = SelectionMark(list);
        if (row < 0) {
            env_.prompts->message(this, QStringLiteral("Please select one End Device node."));
            return;
        }
        destination = ShortAddressOfRow(list, row).value_or(ShortAddress{});
    }

    session_.startSend(destination, item<QLineEdit>(idc::kFilePath)->text());
}

void MainWindow::OnSendEnded(JobEnd end) {
    EndJob();
    if (end != JobEnd::Cancelled || closing_)
        return;
    // What went out, so the user knows where the node's copy ends.
    const FileSendJob* send = session_.sendJob();
    if (send == nullptr || send->fileName().isEmpty()) {
        SetStatusText(QStringLiteral("Sending cancelled before the file went out"));
    } else {
        SetStatusText(QStringLiteral("Sending %1 cancelled: %2 of %3 bytes sent")
                          .arg(send->fileName(), ByteCountText(send->bytesWritten()),
                               ByteCountText(send->fileSize())));
    }
}

}  // namespace pellicor
