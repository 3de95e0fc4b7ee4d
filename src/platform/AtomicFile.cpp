#include "platform/AtomicFile.h"

#include "platform/FileErrors.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<unsigned> g_tempCounter{0};

constexpr int kMaxLinks = 40;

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
        // Other names of the file keep showing it.
        if (existing.st_nlink > 1) {
            inPlace_ = true;
            open_ = true;
            return true;
        }
    }

    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = resolved_ + ".tmp." + QByteArray::number(static_cast<qint64>(::getpid())) + '.' +
                QByteArray::number(g_tempCounter.fetch_add(1));
        fd_ = ::open(temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ >= 0)
            break;
        if (errno != EEXIST && errno != EINTR) {
            const int error = errno;
            temp_.clear();
            if (hadFile && lockedFolder_ == LockedFolder::WriteInPlace && (error == EACCES || error == EPERM)) {
                inPlace_ = true;
                open_ = true;
                return true;
            }
            fail(error);
            return false;
        }
    }
    if (fd_ < 0) {
        fail(EEXIST);
        temp_.clear();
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
    if (::rename(temp_.constData(), resolved_.constData()) != 0) {
        fail(errno);
        Discard();
        return false;
    }
    temp_.clear();
    open_ = false;
    // The file as it stands in place (a rename changes its change time).
    if (::fstat(fd_, &written_) != 0)
        written_ = {};
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        fail(errno);
        return false;
    }

    // The rename is durable only once the folder is on disk as well.
    const int dirFd = ::open(folderOf(resolved_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        fail(errno);
        return false;
    }
    const bool synced = ::fsync(dirFd) == 0 || errno == EINVAL || errno == ENOTSUP;
    if (!synced)
        fail(errno);
    ::close(dirFd);
    return synced;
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
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (!temp_.isEmpty()) {
        ::unlink(temp_.constData());
        temp_.clear();
    }
    buffer_.clear();
    buffer_.squeeze();
    open_ = false;
}

} // namespace platform
