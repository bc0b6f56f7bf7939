#include "link/WaitForFrame.h"

#include "link/FrameReceiver.h"
#include "protocol/Commands.h"

namespace pellicor {

namespace {
constexpr std::size_t kMaxPayload = 255;
// The last millisecond after the call at which a byte still counts.
constexpr std::uint32_t kLastReadMs = kWaitForFrameBoundMs - 1;
}  // namespace

bool SendFrame(ByteLink& link, std::uint8_t command, std::span<const std::uint8_t> payload) {
    if (payload.size() > kMaxPayload)
        return false;
    return link.write(BuildRequest(command, payload));
}

bool SendFrameBytewise(ByteLink& link, std::uint8_t command,
                       std::span<const std::uint8_t> payload) {
    if (payload.size() > kMaxPayload)
        return false;
    return WriteBytewise(link, BuildRequest(command, payload));
}

bool WriteBytewise(ByteLink& link, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!link.write(bytes.subspan(i, 1)))
            return false;
    }
    return true;
}

int WaitForFrame(ByteLink& link, Clock& clock, LastFrame& lastFrame,
                 const std::function<void(const Frame&)>& deliver) {
    FrameReceiver receiver(FrameReceiver::Form::Synchronous);
    const std::uint32_t start = clock.nowMs();

    for (;;) {
        // Unsigned difference: the tick counter's wrap-around does no harm.
        const std::uint32_t elapsed = clock.nowMs() - start;
        if (elapsed / 900 > 2)
            return 0;
        if (!link.isOpen())
            return 0;

        // Wait for the next byte no later than the last millisecond of the bound, so that a byte
        // arriving after it stays unread for the next reader.
        const std::uint32_t before = clock.nowMs();
        const auto byte = link.readByte(kLastReadMs - elapsed);
        if (!byte) {
            // A read that came back at once (nothing waiting, a failed read) polls again a
            // millisecond later, so the bound is always reached.
            if (clock.nowMs() == before)
                clock.sleepMs(1);
            continue;
        }

        switch (receiver.feed(*byte)) {
            case FrameReceiver::Event::Completed:
                lastFrame.assign(receiver.frame());
                break;
            case FrameReceiver::Event::Delivered:
                if (deliver)
                    deliver(receiver.frame());
                return 1;
            case FrameReceiver::Event::None:
                break;
        }
    }
}

}  // namespace pellicor
