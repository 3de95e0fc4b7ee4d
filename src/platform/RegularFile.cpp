/*
 * Opens a path for reading only when it is a regular file, checking with stat before the open and
 * with fstat after it. The open is non-blocking, so a pipe or device swapped in between cannot
 * make it wait. The descriptor is then switched to blocking reads, and OpenRegularFile hands it to
 * a QFile.
 */
#include "platform/RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

RegularFileOpen missingOrFailed()
{
    // ENOTDIR means some part of the path is not a folder, which counts as Missing.
    return errno == ENOENT || errno == ENOTDIR ? RegularFileOpen::Missing : RegularFileOpen::Failed;
}

} // namespace

int OpenRegularFileDescriptor(const QByteArray &encodedPath, struct stat &st, RegularFileOpen &result)
{
    if (encodedPath.isEmpty()) {
        errno = ENOENT;
        result = RegularFileOpen::Missing;
        return -1;
    }
    if (::stat(encodedPath.constData(), &st) != 0) {
        result = missingOrFailed();
        return -1;
    }
    // result is set before the regular-file test, so a rejected path already reports Folder or
    // NotRegular.
    result = S_ISDIR(st.st_mode) ? RegularFileOpen::Folder : RegularFileOpen::NotRegular;
    if (!S_ISREG(st.st_mode))
        return -1;
    // O_NONBLOCK keeps the open of a pipe from waiting for a writer.
    const int fd = ::open(encodedPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result = missingOrFailed();
        return -1;
    }
    // What was opened may have been put there after the check above.
    int flags = 0;
    // Once fstat confirms a regular file, O_NONBLOCK is cleared so that reads wait normally; errno
    // is saved across close for the caller.
    if (::fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && ((flags = ::fcntl(fd, F_GETFL)) < 0 ||
                                                           ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))) {
        const int error = errno;
        ::close(fd);
        errno = error;
        result = RegularFileOpen::Failed;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        result = S_ISDIR(st.st_mode) ? RegularFileOpen::Folder : RegularFileOpen::NotRegular;
        return -1;
    }
    result = RegularFileOpen::Opened;
    return fd;
}

RegularFileOpen OpenRegularFile(const QString &path, QFile &file)
{
    struct stat st {};
    RegularFileOpen result = RegularFileOpen::Failed;
    const int fd = OpenRegularFileDescriptor(QFile::encodeName(path), st, result);
    if (fd < 0)
        return result;
    // On success AutoCloseHandle makes the QFile close the descriptor; on failure it is closed
    // here.
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return RegularFileOpen::Failed;
    }
    return RegularFileOpen::Opened;
}

} // namespace platform
