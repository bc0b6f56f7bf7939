#include "link/ReceiveThreadProc.h"

namespace pellicor {

void ReceiveThreadProc(ByteLink& link, FrameReceiver& receiver,
                       const std::function<void(const Frame&)>& post, FrameRecorder* recorder) {
    // Take every byte already received, without waiting; the receiver keeps a half-received
    // frame until the next call.
    while (const auto byte = link.readByte(0)) {
        const FrameReceiver::Event event = receiver.feed(*byte);
        if (recorder != nullptr)
            recorder->received(*byte, receiver.took());
        if (event == FrameReceiver::Event::Delivered && post) {
            post(receiver.frame());
        }
    }
}

}  // namespace pellicor
