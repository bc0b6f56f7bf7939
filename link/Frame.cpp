/*
 * Copies a frame into and out of a fixed buffer, keeping the count of valid bytes beside it.
 */
#include "link/Frame.h"

#include <algorithm>

namespace pellicor {

void LastFrame::assign(const Frame& frame) {
    const std::size_t n = std::min(frame.bytes.size(), bytes.size());
    std::copy_n(frame.bytes.begin(), n, bytes.begin());
    // Nothing of an earlier, longer frame stays behind the new one.
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(n), bytes.end(), std::uint8_t{0});
    length = static_cast<std::int32_t>(n);
}

void LastFrame::clear() {
    bytes.fill(0);
    length = 0;
}

Frame LastFrame::frame() const {
    // length is a public field, so a negative or oversized value is clamped before it bounds the
    // copy.
    const auto n = static_cast<std::size_t>(
        std::clamp<std::int32_t>(length, 0, static_cast<std::int32_t>(bytes.size())));
    return Frame{{bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)}};
}

}  // namespace pellicor
