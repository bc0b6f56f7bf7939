// The main window's side of discovery: it runs the discovery on its own port, clock, node table
// and LastFrame, dispatching every reply through OnFrameReceived, and takes the address list out
// of LastFrame when a reply 0x13 is dispatched.

#include <QMetaObject>
#include <algorithm>
#include <span>

#include "app/CPellicorDlg.h"
#include "app/Prompts.h"
#include "network/Discovery.h"

namespace pellicor {

void CPellicorDlg::DiscoverNetwork() {
    DiscoveryContext ctx{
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
        // WM_NODES_READY is posted: the lists are filled once this handler has returned.
        .nodesReady =
            [this] {
                QMetaObject::invokeMethod(
                    this, [this] { OnNodesReady(); }, Qt::QueuedConnection);
            },
    };
    pellicor::DiscoverNetwork(ctx);
}

int CPellicorDlg::StoreAddressList() {
    const auto valid = static_cast<std::size_t>(
        std::clamp<std::int32_t>(lastFrame_.length, 0, static_cast<std::int32_t>(kFrameCapacity)));
    return pellicor::StoreAddressList(
        addressList_, PayloadReader(std::span<const std::uint8_t>(lastFrame_.bytes.data(), valid)));
}

}  // namespace pellicor
