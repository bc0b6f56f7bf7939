// The main window's side of received frames: the session dispatches them (table, address list,
// rows, log lines, file blocks); the window shows the log's lines in its view.

#include "app/CPellicorDlg.h"

namespace pellicor {

void CPellicorDlg::OnFrameReceived(const Frame& frame) {
    session_.dispatchFrame(frame);
}

void CPellicorDlg::AppendLog(const QString& line) {
    messageLog_->append(line);
}

}  // namespace pellicor
