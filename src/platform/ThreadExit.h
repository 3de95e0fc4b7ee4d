#pragma once
// The end of a thread as the kernel sees it. QThread::wait() returns once
// run() is over, but the thread still has its own clean-up to do (the
// thread-local data of Qt and the C library) before it is gone; an owner
// that must not let the process end under that clean-up waits for this.

namespace platform {

// The kernel's id of the calling thread.
long CurrentThreadId();

// Waits at most timeoutMs until the thread with that id has left this
// process; true when it has (also when the system cannot tell).
bool WaitForThreadExit(long threadId, int timeoutMs);

} // namespace platform
