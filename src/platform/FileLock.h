#pragma once
// An exclusive advisory lock on a file, held through an open descriptor.
// The kernel releases it when the holder closes the file or its process
// ends in any way, so a crashed instance never leaves a lock behind. Two
// FileLock objects conflict also within one process.

#include <QString>

namespace platform {

class FileLock
{
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the lock on the file at path without waiting. The file is
    // created (mode 0600) when missing; a symbolic link is never followed.
    // False when another holder has the lock or the file can't be opened.
    // A lock already held by this object is released first.
    bool tryLock(const QString &path);

    // Waits up to timeoutMs for the lock on the file at path, a file that
    // writers replace by renaming a new file over it: when the path names
    // another file once the lock is taken, the lock is taken on that one.
    // Symbolic links are followed; a missing file is made (empty, mode
    // 0666 less the umask) to be locked. A pipe, a device or a folder is
    // never waited on. False with errno set when it cannot be opened or
    // made (EINVAL: not a file), or EWOULDBLOCK when another holder kept it
    // for the whole time. A lock already held
    // by this object is released first.
    bool lockFile(const QString &path, int timeoutMs);
    // Removes the file lockFile() made when it is still empty and still at
    // path (nothing was written into it), then unlocks.
    void unlockAndRemoveCreated(const QString &path);

    void unlock();
    bool isLocked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    bool m_created = false;
};

} // namespace platform
