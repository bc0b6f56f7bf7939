#include "link/SendFrame.h"

#include "protocol/Commands.h"

namespace pellicor {

bool SendFrame(ByteLink& link, std::uint8_t command, std::span<const std::uint8_t> payload,
               FrameRecorder* recorder) {
    // 255 bytes pass; 256 are refused before anything is built, written or recorded.
    if (payload.size() > kMaxPayload)
        return false;
    return WriteWhole(link, BuildRequest(command, payload), RecordKind::Frame, recorder);
}

bool SendFrameBytewise(ByteLink& link, std::uint8_t command, std::span<const std::uint8_t> payload,
                       FrameRecorder* recorder) {
    if (payload.size() > kMaxPayload)
        return false;
    return WriteBytewise(link, BuildRequest(command, payload), recorder);
}

bool WriteBytewise(ByteLink& link, std::span<const std::uint8_t> bytes, FrameRecorder* recorder) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!link.write(bytes.subspan(i, 1))) {
            // If the fourth write fails, i is 3 and first(3) holds the three bytes that went out;
            // a failure at the first byte passes an empty span.
            if (recorder != nullptr)
                recorder->cutShort(bytes.first(i));
            return false;
        }
    }
    if (recorder != nullptr)
        recorder->wrote(bytes, RecordKind::Frame);
    return true;
}

bool WriteWhole(ByteLink& link, std::span<const std::uint8_t> bytes, RecordKind kind,
                FrameRecorder* recorder) {
    if (!link.write(bytes))
        return false;
    if (recorder != nullptr)
        recorder->wrote(bytes, kind);
    return true;
}

}  // namespace pellicor
