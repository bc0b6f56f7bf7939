#pragma once
// Runs a stretch of a test without the rights that let the superuser ignore file permissions, so
// that a folder or file made read-only is read-only to the code under test too. When the tests
// run as root, the effective user becomes "nobody" (65534) for the guard's lifetime; for any other
// user nothing changes. Files the code under test must reach have to be readable (and their
// folders searchable) by others.

#include <unistd.h>

namespace pellicor::test {

class Unprivileged {
  public:
    Unprivileged() {
        if (::geteuid() == 0) {
            dropped_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
            ok_ = dropped_;
        }
    }
    ~Unprivileged() {
        if (dropped_) {
            [[maybe_unused]] const int uid = ::seteuid(0);
            [[maybe_unused]] const int gid = ::setegid(0);
        }
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // False when the rights could not be dropped (the test should then skip).
    bool ok() const { return ok_; }

  private:
    static constexpr uid_t kNobody = 65534;
    bool dropped_ = false;
    bool ok_ = true;
};

}  // namespace pellicor::test
