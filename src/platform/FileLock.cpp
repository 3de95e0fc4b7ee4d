/*
 * Holds an exclusive flock() lock on a descriptor that stays open until unlock(), which the
 * destructor and both move operations also go through. tryLock() and lockFile() each release any
 * lock this object holds before opening and locking again. lockFile() retries until the locked
 * descriptor is still the file named by the path, and records whether it made that file.
 * unlockAndRemoveCreated() uses that record to delete an untouched file it made.
 */
#include "platform/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include <QFile>

namespace platform {

FileLock::~FileLock()
{
    unlock();
}

// The moved-from object is left with -1 and false, so its destructor's unlock() does nothing.
FileLock::FileLock(FileLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_created(std::exchange(other.m_created, false))
{
}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    // A self-move is skipped because unlock() would close the descriptor that is being kept.
    if (this != &other) {
        unlock();
        m_fd = std::exchange(other.m_fd, -1);
        m_created = std::exchange(other.m_created, false);
    }
    return *this;
}

bool FileLock::tryLock(const QString &path)
{
    unlock();
    const QByteArray encoded = QFile::encodeName(path);
    int fd;
    do {
        // With O_NOFOLLOW, open fails when the last path component is a symbolic link; EINTR is
        // retried.
        fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    int rc;
    do {
        // LOCK_NB fails at once when the lock is held. flock locks belong to the open file, so a
        // second open in this process also conflicts.
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool FileLock::lockFile(const QString &path, int timeoutMs)
{
    unlock();
    const QByteArray encoded = QFile::encodeName(path);
    using Clock = std::chrono::steady_clock;
    // A negative timeout counts as 0, which still allows one try.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        bool created = false;
        // O_NONBLOCK keeps a pipe from blocking the open until a writer appears; the pipe is then
        // refused below.
        int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) {
            // O_EXCL lets only one racer create the file. The loser sees EEXIST and goes back to
            // the plain open.
            fd = ::open(encoded.constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
            created = fd >= 0;
            if (fd < 0 && errno == EEXIST)
                continue; // made by another writer just now
        }
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            const int error = S_ISREG(opened.st_mode) ? errno : EINVAL;
            ::close(fd);
            errno = error;
            return false;
        }
        // Holders keep the lock for one write of a small file: look again
        // soon, then less often.
        long pauseNs = 200'000;
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            // The deadline is checked only after a failed try, so a free lock is taken even with a
            // timeout of 0.
            if (errno != EWOULDBLOCK || Clock::now() >= deadline) {
                const int error = errno;
                ::close(fd);
                errno = error;
                return false;
            }
            const timespec pause{0, pauseNs};
            ::nanosleep(&pause, nullptr);
            pauseNs = std::min(pauseNs * 2, 10'000'000L);
        }
        // The holder before us may have put a new file in its place.
        struct stat now {};
        // If the path now names another inode or nothing, this lock guards a file that is gone.
        // The descriptor is closed and the loop locks whatever is there now.
        if (::stat(encoded.constData(), &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino) {
            m_fd = fd;
            m_created = created;
            return true;
        }
        ::close(fd);
    }
}

void FileLock::unlockAndRemoveCreated(const QString &path)
{
    if (m_fd >= 0 && m_created) {
        const QByteArray encoded = QFile::encodeName(path);
        struct stat locked {};
        struct stat now {};
        // The file is unlinked while still locked. A waiter holding its descriptor then finds the
        // path no longer matches and starts over.
        if (::fstat(m_fd, &locked) == 0 && locked.st_size == 0 && ::stat(encoded.constData(), &now) == 0 &&
            now.st_dev == locked.st_dev && now.st_ino == locked.st_ino)
            ::unlink(encoded.constData());
    }
    unlock();
}

void FileLock::unlock()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    m_fd = -1;
    m_created = false;
}

} // namespace platform
