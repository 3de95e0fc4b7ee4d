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
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace platform
