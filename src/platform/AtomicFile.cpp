#include "platform/AtomicFile.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<unsigned> g_tempCounter{0};

} // namespace

AtomicFileWriter::AtomicFileWriter(QString target)
    : target_(std::move(target)), encodedTarget_(QFile::encodeName(target_))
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
    if (fd_ >= 0 || failed_ || encodedTarget_.isEmpty() || encodedTarget_.endsWith('/')) {
        fail(EINVAL);
        return false;
    }
    // An existing target must be a file we may write: a folder, or a file
    // the user made read-only, is not replaced.
    struct stat existing {};
    const bool hadFile = ::stat(encodedTarget_.constData(), &existing) == 0;
    if (hadFile && !S_ISREG(existing.st_mode)) {
        fail(EISDIR);
        return false;
    }
    if (hadFile && ::access(encodedTarget_.constData(), W_OK) != 0) {
        fail(errno);
        return false;
    }

    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = encodedTarget_ + ".tmp." + QByteArray::number(static_cast<qint64>(::getpid())) + '.' +
                QByteArray::number(g_tempCounter.fetch_add(1));
        fd_ = ::open(temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ >= 0)
            break;
        if (errno != EEXIST && errno != EINTR) {
            fail(errno);
            temp_.clear();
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
    return true;
}

bool AtomicFileWriter::Write(const void *data, std::size_t size)
{
    if (failed_ || fd_ < 0) {
        fail(EBADF);
        return false;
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
    if (failed_ || fd_ < 0) {
        fail(EBADF);
        Discard();
        return false;
    }
    if (::fsync(fd_) != 0) {
        fail(errno);
        Discard();
        return false;
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        fail(errno);
        Discard();
        return false;
    }
    if (::rename(temp_.constData(), encodedTarget_.constData()) != 0) {
        fail(errno);
        Discard();
        return false;
    }
    temp_.clear();

    // The rename is durable only once the folder is on disk as well.
    const qsizetype slash = encodedTarget_.lastIndexOf('/');
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : encodedTarget_.left(slash));
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

void AtomicFileWriter::Discard()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (!temp_.isEmpty()) {
        ::unlink(temp_.constData());
        temp_.clear();
    }
}

} // namespace platform
