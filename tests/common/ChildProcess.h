#pragma once
// A piece of a test run in a forked child process, for what must not reach
// the test's own process: a file-size limit, another user id. The child
// runs body and ends with its result as exit status (through _exit: no
// destructors, no sanitizer summary of the copy); a child that dies of a
// signal gives -1.
//
//   EXPECT_EQ(velortest::InChild([&] { return writeSomething() ? 0 : 1; }), 0);

#include <cerrno>
#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velortest {

inline int InChild(const std::function<int()> &body)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Exit status of a child that could not set itself up (no other user to
// become, ...): the test is skipped, not failed.
inline constexpr int kChildCannotSetUp = 77;

// In a child: gives up root for the "nobody" user, so that permission bits
// count. True when the child now runs as an ordinary user.
inline bool BecomeOrdinaryUser()
{
    if (::geteuid() != 0)
        return true;
    return ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// In a child: files may grow to `bytes` at most; a write beyond fails with
// EFBIG (as a full disk stops a write) because the process ignores SIGXFSZ
// as the program does from its start (the test environment calls the same
// platform::IgnoreFileSizeLimitSignal).
inline void LimitFileSize(rlim_t bytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

} // namespace velortest
