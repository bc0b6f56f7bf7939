#pragma once
// The event-driven receiver: run whenever bytes have arrived on the open port. It drains every
// byte already received into the thread form of the frame receiver and hands each complete frame
// on, in order, through post (the main window posts it to itself as a queued call carrying the
// frame). It never waits. With a recorder, every byte read goes to it as the receiver took it.
// Plain C++.

#include <functional>

#include "link/ByteLink.h"
#include "link/Frame.h"
#include "link/FrameReceiver.h"
#include "link/FrameRecorder.h"

namespace pellicor {

void ReceiveThreadProc(ByteLink& link, FrameReceiver& receiver,
                       const std::function<void(const Frame&)>& post,
                       FrameRecorder* recorder = nullptr);

}  // namespace pellicor
