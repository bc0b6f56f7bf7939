// PLACEHOLDER: replaced by the subsystem that owns these handlers.
#include "app/CPellicorDlg.h"

namespace pellicor {
void CPellicorDlg::OnFrameReceived(const Frame& frame) { lastFrame_.assign(frame); }
void CPellicorDlg::OnNodeAnnounce(const std::vector<std::uint8_t>&) {}
void CPellicorDlg::AppendLog(const QString&) {}
}  // namespace pellicor
