// The main window's side of discovery: it runs the discovery job on its own port, clock, node
// table and LastFrame, dispatching every reply through OnFrameReceived, shows its progress, and
// takes the address list out of LastFrame when a reply 0x13 is dispatched.

#include <QMetaObject>
#include <algorithm>
#include <span>

#include "app/CPellicorDlg.h"
#include "ui/Prompts.h"
#include "network/DiscoveryJob.h"

namespace pellicor {

void CPellicorDlg::DiscoverNetwork() {
    auto job = std::make_unique<DiscoveryJob>(DiscoveryContext{
        .link = port_,
        .clock = *env_.clock,
        .table = nodeTable_,
        .addressList = addressList_,
        .lastFrame = lastFrame_,
        .deliver = [this](const Frame& frame) { OnFrameReceived(frame); },
        .message =
            [this](const std::string& text) {
                if (env_.prompts != nullptr) {
                    env_.prompts->message(this, QString::fromStdString(text));
                }
            },
        // WM_NODES_READY is posted: the lists are filled from the event loop. A port closed
        // before then (by the user, or gone) drops it.
        .nodesReady =
            [this] {
                const std::uint64_t session = receiverSession_;
                QMetaObject::invokeMethod(
                    this,
                    [this, session] {
                        if (session == receiverSession_)
                            OnNodesReady();
                    },
                    Qt::QueuedConnection);
            },
        .progress = [this](const JobProgress& progress) { ShowJobProgress(progress); },
    });
    DiscoveryJob& discovery = *job;
    discovery.setFinishedHandler([this](JobEnd end) { OnDiscoveryEnded(end); });
    BeginJob(std::move(job));
}

int CPellicorDlg::StoreAddressList() {
    const auto valid = static_cast<std::size_t>(
        std::clamp<std::int32_t>(lastFrame_.length, 0, static_cast<std::int32_t>(kFrameCapacity)));
    return pellicor::StoreAddressList(
        addressList_, PayloadReader(std::span<const std::uint8_t>(lastFrame_.bytes.data(), valid)));
}

}  // namespace pellicor
