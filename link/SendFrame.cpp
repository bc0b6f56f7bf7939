#include "link/SendFrame.h"

#include "protocol/Commands.h"

namespace pellicor {

namespace {
constexpr std::size_t kMaxPayload = 255;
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

}  // namespace pellicor
