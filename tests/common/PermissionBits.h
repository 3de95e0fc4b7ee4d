#pragma once
// Permission bits that count for root too: for the life of the object, the
// calling thread gives up root's power to read, write and search whatever
// the bits say (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so that a folder of
// mode 0300 cannot be listed by it, as for an ordinary user. The powers
// stay permitted and come back when the object goes. An ordinary user's
// thread is not changed. Only the calling thread is affected, and the
// process keeps its user: files it makes stay its own.
//
//   {
//       velortest::PermissionBitsCount asUser;
//       ... // the code under test, on this thread
//   }

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velortest {

class PermissionBitsCount {
public:
    PermissionBitsCount()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~PermissionBitsCount()
    {
        if (dropped_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    PermissionBitsCount(const PermissionBitsCount &) = delete;
    PermissionBitsCount &operator=(const PermissionBitsCount &) = delete;

    // False when the bits might not count (the powers could not be given
    // up): a test that needs them skips.
    bool Counting() const { return dropped_ || ::geteuid() != 0; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

} // namespace velortest
