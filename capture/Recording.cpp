/*
 * Keeps the spool and the console's model in step by making every change to both.
 */
#include "capture/Recording.h"

namespace pellicor {

void Recording::append(const FrameRecord& record) {
    spool_.append(record);
    frames_.append(record);
}

void Recording::clear() {
    spool_.clear();
    frames_.clear();
}

}  // namespace pellicor
