/*
 * Reads a thread's kernel id with gettid, and waits for the thread's end by checking every
 * millisecond whether /proc/self/task/<id> still exists, until it is gone or the deadline passes.
 */
#include "platform/ThreadExit.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace platform {

long CurrentThreadId()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

bool WaitForThreadExit(long threadId, int timeoutMs)
{
    // A zero or negative id names no thread, so there is nothing to wait for.
    if (threadId <= 0)
        return true;
    const std::string task = "/proc/self/task/" + std::to_string(threadId);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (::access(task.c_str(), F_OK) == 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace platform
