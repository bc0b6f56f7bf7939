// The "File transfer" group: choosing a file, and sending it to an end device (the session's send
// job: paced raw chunks after command 0x56). The session saves the file blocks (command 0x46)
// that the adapter delivers into the received file, named by "File save".

#include "app/FileTransferPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QTreeView>
#include <optional>

#include "app/ListRows.h"
#include "app/MainWindowIds.h"
#include "app/NodeListsPanel.h"
#include "nodes/FileSendJob.h"
#include "ui/Prompts.h"
#include "ui/TemplateDialog.h"

namespace pellicor {

namespace {

// "All Files" shows every file: on Windows "*.*" matches names without an extension too, on
// other systems only "*" does (a firmware image called "image").
QString AllFilesFilter() {
#ifdef Q_OS_WIN
    return QStringLiteral("All Files (*.*)");
#else
    return QStringLiteral("All Files (*)");
#endif
}

}  // namespace

FileTransferPanel::FileTransferPanel(TemplateDialog& window, AdapterSession& session,
                                     const NodeListsPanel& lists, Prompts* prompts)
    : window_(window), session_(session), lists_(lists), prompts_(prompts) {
    connect(window.item<QAbstractButton>(idc::kSend), &QAbstractButton::clicked, this,
            [this] { OnSend(); });
    connect(window.item<QAbstractButton>(idc::kBrowse), &QAbstractButton::clicked, this,
            [this] { OnBrowse(); });
    // Received file blocks go to the file that "File save" names (empty: the usual one).
    connect(window.item<QLineEdit>(idc::kFileSave), &QLineEdit::textChanged, this,
            [this](const QString& name) { session_.setReceivedFileName(name); });
}

void FileTransferPanel::OnBrowse() {
    const QString path = prompts_->openFileName(
        &window_, QStringLiteral("txt"), {QStringLiteral("TXT Files (*.txt)"), AllFilesFilter()});
    if (!path.isEmpty())
        window_.item<QLineEdit>(idc::kFilePath)->setText(path);
}

void FileTransferPanel::OnSend() {
    if (session_.jobRunning())
        return;  // the button is held back while a job runs

    std::optional<ShortAddress> destination;
    if (!window_.item<QCheckBox>(idc::kEndDevice)->isChecked()) {
        QTreeView* list = lists_.endDeviceList();
        const int row = SelectionMark(list);
        if (row < 0) {
            prompts_->message(&window_, QStringLiteral("Please select one End Device node."));
            return;
        }
        destination = ShortAddressOfRow(list, row).value_or(ShortAddress{});
    }

    session_.startSend(destination, window_.item<QLineEdit>(idc::kFilePath)->text());
}

QString FileTransferPanel::CancelledText(const FileSendJob* send) {
    if (send == nullptr || send->fileName().isEmpty())
        return QStringLiteral("Sending cancelled before the file went out");
    return QStringLiteral("Sending %1 cancelled: %2 of %3 bytes sent")
        .arg(send->fileName(), ByteCountText(send->bytesWritten()),
             ByteCountText(send->fileSize()));
}

}  // namespace pellicor
