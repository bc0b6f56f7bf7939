// The second line under an open error: what to do about a port without permission, in use or
// missing; nothing for other codes.

#include <gtest/gtest.h>

#include "link/OpenErrorHint.h"

namespace pellicor {
namespace {

TEST(OpenErrorHint, SaysWhatToDoForPermissionBusyAndMissingPorts) {
    struct Case {
        int code;
        const char* hint;
    };
    const Case cases[] = {
        {13, "permission denied: add your user to the dialout group and log in again"},  // EACCES
        {16, "in use by another program"},                                               // EBUSY
        {2, "no such device"},                                                           // ENOENT
        {25, "not a serial port"},  // ENOTTY: /dev/null, a regular file
        {1, ""},                    // EPERM
        {5, ""},                    // EIO
        {0, ""},
        {-1, ""},  // an error the system does not describe
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(OpenErrorHint(c.code).toStdString(), c.hint);
        const QString message = QStringLiteral("open port /dev/ttyUSB0 error %1 ").arg(c.code);
        EXPECT_EQ(WithOpenErrorHint(message, c.code),
                  *c.hint == '\0' ? message : message + '\n' + c.hint)
            << "the documented line stays first, exactly as it was";
    }
}

}  // namespace
}  // namespace pellicor
