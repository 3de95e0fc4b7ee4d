#include "platform/AtomicFile.h"

#include "platform/FileErrors.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<bool> g_namedTemporaries{false};

constexpr int kMaxLinks = 40;

// Our temporary files: ".velor-" + 10 letters or digits + ".tmp".
constexpr QByteArrayView kTempPrefix(".velor-");
constexpr QByteArrayView kTempSuffix(".tmp");
constexpr int kTempLetters = 10;
constexpr char kTempAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr int kTempAttempts = 100;

QByteArray temporaryName()
{
    return kTempPrefix.toByteArray() + RandomNameLetters(kTempLetters) + kTempSuffix.toByteArray();
}

QByteArray inFolder(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// Takes the lock of a live writer on its temporary file without waiting.
bool lockNow(int fd)
{
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary files of ours (this user's, our name pattern) that
// no live writer holds locked: a process killed in the middle of a write
// left them. A folder that cannot be listed is left as it is.
void removeStaleTemporaries(const QByteArray &folder)
{
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR *dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return;
    }
    const uid_t me = ::geteuid();
    while (const struct dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (!IsTemporaryFileName(QByteArrayView(name)))
            continue;
        struct stat named {};
        if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
            named.st_uid != me)
            continue;
        int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) // a file of mode 0200
            fd = ::openat(dirFd, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && sameFile(opened, named) && lockNow(fd))
            ::unlinkat(dirFd, name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Flushes the folder's entries to disk where the folder can be opened.
void flushFolder(const QByteArray &folder)
{
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    ::fsync(dirFd);
    ::close(dirFd);
}

// The name under which the kernel shows an open file.
QByteArray procPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// The folder part of a path ("." for a bare name, "/" for a file in the
// root folder).
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : path.left(slash));
}

// Writes all of data at offset; false with errno on failure.
bool writeAllAt(int fd, const char *data, qsizetype size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(size), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Reads the whole file (size bytes) from its start; false on failure.
bool readAll(int fd, QByteArray &out, off_t size)
{
    out.resize(static_cast<qsizetype>(size));
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, static_cast<size_t>(out.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO; // shorter than it was a moment ago
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

void IgnoreFileSizeLimitSignal()
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

void UseNamedTemporaryFiles(bool named)
{
    g_namedTemporaries = named;
}

QByteArray RandomNameLetters(int count)
{
    QByteArray letters;
    QRandomGenerator *random = QRandomGenerator::global();
    for (int i = 0; i < count; ++i)
        letters += kTempAlphabet[random->bounded(static_cast<int>(sizeof kTempAlphabet - 1))];
    return letters;
}

bool IsTemporaryFileName(QByteArrayView name)
{
    if (name.size() != kTempPrefix.size() + kTempLetters + kTempSuffix.size() || !name.startsWith(kTempPrefix) ||
        !name.endsWith(kTempSuffix))
        return false;
    const QByteArrayView letters = name.sliced(kTempPrefix.size(), kTempLetters);
    return std::all_of(letters.begin(), letters.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

QByteArray ResolveFileLinks(const QByteArray &encodedPath, int &error)
{
    error = 0;
    QByteArray current = encodedPath;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        if (hop == kMaxLinks)
            break;
        QByteArray link(st.st_size > 0 ? static_cast<qsizetype>(st.st_size) + 1 : 4096, Qt::Uninitialized);
        ssize_t n;
        for (;;) {
            n = ::readlink(current.constData(), link.data(), static_cast<size_t>(link.size()));
            if (n < 0 || n < link.size())
                break;
            link.resize(link.size() * 2); // grew since lstat: try again with more room
        }
        if (n < 0) {
            if (errno == EINVAL || errno == ENOENT)
                continue; // no longer a link: look again
            error = errno;
            return {};
        }
        link.truncate(n);
        if (link.isEmpty()) {
            error = ENOENT;
            return {};
        }
        if (link.startsWith('/') || !current.contains('/'))
            current = link;
        else
            current = current.left(current.lastIndexOf('/') + 1) + link;
    }
    error = ELOOP;
    return {};
}

AtomicFileWriter::AtomicFileWriter(QString target, LockedFolder lockedFolder)
    : target_(std::move(target)), lockedFolder_(lockedFolder)
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    Discard();
}

void AtomicFileWriter::fail(int error)
{
    if (!failed_) {
        failed_ = true;
        error_ = error != 0 ? error : EIO;
    }
}

bool AtomicFileWriter::Open()
{
    const QByteArray encoded = QFile::encodeName(target_);
    if (open_ || failed_ || encoded.isEmpty() || encoded.endsWith('/')) {
        fail(EINVAL);
        return false;
    }
    int linkError = 0;
    resolved_ = ResolveFileLinks(encoded, linkError);
    if (resolved_.isEmpty()) {
        fail(linkError);
        return false;
    }

    // An existing target must be a file we may write: a folder, or a file
    // the user made read-only, is not replaced.
    struct stat existing {};
    const bool hadFile = ::stat(resolved_.constData(), &existing) == 0;
    if (hadFile && !S_ISREG(existing.st_mode)) {
        fail(EISDIR);
        return false;
    }
    if (hadFile) {
        if (::faccessat(AT_FDCWD, resolved_.constData(), W_OK, AT_EACCESS) != 0) {
            fail(errno == EACCES || errno == EPERM ? kWriteProtectedFile : errno);
            return false;
        }
        // Root may write anything: the bits still say what the user wants.
        if ((existing.st_mode & 0222) == 0) {
            fail(kWriteProtectedFile);
            return false;
        }
    }
    const QByteArray folder = folderOf(resolved_);
    removeStaleTemporaries(folder);
    // Other names of the file keep showing it.
    if (hadFile && existing.st_nlink > 1) {
        inPlace_ = true;
        open_ = true;
        return true;
    }
    if (!openTemporary(folder)) {
        const int error = errno;
        if (hadFile && lockedFolder_ == LockedFolder::WriteInPlace && (error == EACCES || error == EPERM)) {
            inPlace_ = true;
            open_ = true;
            return true;
        }
        fail(error);
        return false;
    }
    if (hadFile && ::fchmod(fd_, existing.st_mode & 07777) != 0) {
        fail(errno);
        Discard();
        return false;
    }
    open_ = true;
    return true;
}

bool AtomicFileWriter::openTemporary(const QByteArray &folder)
{
    if (!g_namedTemporaries) {
        int fd;
        do {
            fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            // It gets its name through /proc at the end; without /proc it
            // could not have one.
            if (::access(procPath(fd).constData(), F_OK) == 0) {
                lockNow(fd);
                fd_ = fd;
                unnamed_ = true;
                return true;
            }
            ::close(fd);
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return false; // EISDIR: a kernel without unnamed files
        }
    }
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const QByteArray name = inFolder(folder, temporaryName());
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR)
                continue;
            return false;
        }
        // Locked before another writer's clean-up takes it for a leftover;
        // one such a clean-up holds or took away already is left to it.
        const bool locked = lockNow(fd);
        struct stat opened {};
        struct stat named {};
        if ((locked || errno != EWOULDBLOCK) && ::fstat(fd, &opened) == 0 &&
            ::lstat(name.constData(), &named) == 0 && sameFile(opened, named)) {
            fd_ = fd;
            temp_ = name;
            return true;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return false;
}

bool AtomicFileWriter::nameTemporary()
{
    const QByteArray folder = folderOf(resolved_);
    const QByteArray self = procPath(fd_);
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const QByteArray name = inFolder(folder, temporaryName());
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            temp_ = name;
            unnamed_ = false;
            return true;
        }
        if (errno != EEXIST && errno != EINTR) {
            fail(errno);
            return false;
        }
    }
    fail(EEXIST);
    return false;
}

bool AtomicFileWriter::Write(const void *data, std::size_t size)
{
    if (failed_ || !open_) {
        fail(EBADF);
        return false;
    }
    if (inPlace_) {
        buffer_.append(static_cast<const char *>(data), static_cast<qsizetype>(size));
        return true;
    }
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            return false;
        }
        if (n == 0) {
            fail(EIO);
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFileWriter::Commit()
{
    if (failed_ || !open_) {
        fail(EBADF);
        Discard();
        return false;
    }
    if (inPlace_) {
        const bool done = commitInPlace();
        Discard();
        return done;
    }
    if (::fsync(fd_) != 0) {
        fail(errno);
        Discard();
        return false;
    }
    if (unnamed_ && !nameTemporary()) {
        Discard();
        return false;
    }
    if (::rename(temp_.constData(), resolved_.constData()) != 0) {
        fail(errno);
        Discard();
        return false;
    }
    // The new file is in place: the write has succeeded.
    temp_.clear();
    open_ = false;
    // The file as it stands in place (a rename changes its change time).
    if (::fstat(fd_, &written_) != 0)
        written_ = {};
    // Its bytes are on disk already: closing it can lose nothing.
    ::close(std::exchange(fd_, -1));
    // The rename is durable once the folder is on disk as well.
    flushFolder(folderOf(resolved_));
    return true;
}

bool AtomicFileWriter::commitInPlace()
{
    const int fd = ::open(resolved_.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        fail(errno == EACCES || errno == EPERM ? kWriteProtectedFile : errno);
        return false;
    }
    auto failWith = [&](int error) {
        ::close(fd);
        fail(error);
        return false;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failWith(errno);
    if (!S_ISREG(st.st_mode))
        return failWith(EISDIR);

    // The old bytes, to put back should a write fail half-way.
    QByteArray old;
    if (!readAll(fd, old, st.st_size))
        return failWith(errno);

    // The room for the new bytes first: a full disk or a size limit stops
    // here, with the file untouched.
    const off_t newSize = static_cast<off_t>(buffer_.size());
    if (newSize > st.st_size) {
        const int rc = ::posix_fallocate(fd, st.st_size, newSize - st.st_size);
        if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) {
            while (::ftruncate(fd, st.st_size) != 0 && errno == EINTR) {
            }
            return failWith(rc);
        }
    }
    if (!writeAllAt(fd, buffer_.constData(), buffer_.size(), 0) ||
        (newSize < st.st_size && ::ftruncate(fd, newSize) != 0) || ::fsync(fd) != 0) {
        const int error = errno;
        if (writeAllAt(fd, old.constData(), old.size(), 0)) {
            while (::ftruncate(fd, st.st_size) != 0 && errno == EINTR) {
            }
            ::fsync(fd);
        }
        return failWith(error);
    }
    if (::fstat(fd, &written_) != 0)
        written_ = {};
    if (::close(fd) != 0) {
        fail(errno);
        return false;
    }
    return true;
}

void AtomicFileWriter::Discard()
{
    // Removed while still locked, so that no clean-up takes it meanwhile.
    if (!temp_.isEmpty()) {
        ::unlink(temp_.constData());
        temp_.clear();
    }
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    unnamed_ = false;
    buffer_.clear();
    buffer_.squeeze();
    open_ = false;
}

} // namespace platform
