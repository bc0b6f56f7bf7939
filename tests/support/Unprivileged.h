#pragma once
// Runs a stretch of a test without the rights that let the superuser ignore file permissions, so
// that a folder or file made read-only is read-only to the code under test too. When the tests
// run as root, the effective user and group become nobody's for the guard's lifetime and root's
// again after it; for any other user nothing changes. Files the code under test must reach have
// to be readable (and their folders searchable) by others.

#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace pellicor::test {

class Unprivileged {
  public:
    Unprivileged() {
        if (::geteuid() != 0)
            return;
        const passwd* nobody = ::getpwnam("nobody");
        const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
        const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
        dropped_ = ::setegid(gid) == 0 && ::seteuid(uid) == 0;
        ok_ = dropped_;
    }
    ~Unprivileged() {
        if (!dropped_)
            return;
        [[maybe_unused]] const int uid = ::seteuid(0);
        [[maybe_unused]] const int gid = ::setegid(0);
        // A change of the effective user makes the process undumpable; the leak checker at the
        // end of the run attaches to it as to a dumpable one.
        ::prctl(PR_SET_DUMPABLE, 1);
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // False when the rights could not be dropped (the test should then skip).
    bool ok() const { return ok_; }

  private:
    bool dropped_ = false;
    bool ok_ = true;
};

// Runs fn as the guard above would.
template <class Fn>
auto AsUnprivilegedUser(Fn fn) {
    const Unprivileged unprivileged;
    return fn();
}

}  // namespace pellicor::test
