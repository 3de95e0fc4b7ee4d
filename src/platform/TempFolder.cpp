#include "platform/TempFolder.h"

#include "platform/FileErrors.h"
#include "platform/RuntimeDir.h"

#include <QFile>

#include <cerrno>
#include <ctime>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QString kBaseName = QStringLiteral("velor41tft");

// Opens a folder for listing and locking; a symbolic link is not followed.
int openFolder(const QByteArray &path)
{
    int fd;
    do {
        fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool tryLockFolder(int fd)
{
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// True when path still names the folder open as fd (not a link to it).
bool sameFolder(int fd, const QByteArray &path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && S_ISDIR(named.st_mode) &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

long double secondsSince(const struct timespec &then, const struct timespec &now)
{
    return static_cast<long double>(now.tv_sec - then.tv_sec) +
           static_cast<long double>(now.tv_nsec - then.tv_nsec) / 1e9L;
}

// Deletes the entries of the folder open as dirFd (see ForceDeleteFolder);
// true when the listing was gone through to its end.
bool deleteEntries(int dirFd, unsigned days)
{
    const int listFd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (listFd < 0)
        return false;
    DIR *dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return false;
    }
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long double limit = static_cast<long double>(days) * 86400.0L;
    const uid_t me = ::geteuid();

    bool complete = true;
    while (const struct dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if ((name[0] == '.' && name[1] == '\0') || (name[0] == '.' && name[1] == '.' && name[2] == '\0'))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (days != 0 && !(secondsSince(st.st_mtim, now) > limit)) {
            complete = false;
            break;
        }
        if (S_ISREG(st.st_mode) && st.st_uid == me)
            ::unlinkat(dirFd, name, 0);
    }
    ::closedir(dir);
    return complete;
}

// ForceDeleteFolder on a folder already open as fd.
void deleteFolder(const QByteArray &path, int fd, unsigned days)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return;
    if (!deleteEntries(fd, days))
        return;
    if (sameFolder(fd, path))
        ::rmdir(path.constData()); // fails, silently, when something was left
}

// A base given by the caller: made (one level, mode 0700) when missing.
// Empty when it cannot be had, and error gets why.
QString ensureBase(const QString &base, int &error)
{
    const QByteArray encoded = QFile::encodeName(base);
    struct stat st {};
    if (::lstat(encoded.constData(), &st) != 0) {
        if (errno != ENOENT || ::mkdir(encoded.constData(), 0700) != 0 || ::lstat(encoded.constData(), &st) != 0) {
            error = errno;
            return {};
        }
    }
    if (!S_ISDIR(st.st_mode)) {
        error = kNotAFolder;
        return {};
    }
    return base;
}

} // namespace

QString TempFolderName(int n)
{
    return QStringLiteral("VELOR_") + QString::number(n);
}

QString TempFolderBase(RuntimeDirFailure *failure)
{
    return runtimeSubDir(kBaseName, failure);
}

void ForceDeleteFolder(const QString &folder, unsigned days)
{
    if (folder.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(folder);
    const int fd = openFolder(path);
    if (fd < 0)
        return;
    deleteFolder(path, fd, days);
    ::close(fd);
}

void CleanStaleTempFolders(const QString &base, unsigned days)
{
    for (int n = 0; n < kTempFolderCount; ++n) {
        const QByteArray path = QFile::encodeName(base + QLatin1Char('/') + TempFolderName(n));
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            break;
        const int fd = openFolder(path);
        if (fd < 0)
            continue; // a link or a file: nothing of ours to clean
        // A running instance holds its folder locked; skip it.
        if (tryLockFolder(fd))
            deleteFolder(path, fd, days);
        ::close(fd);
    }
}

TempFolder::TempFolder(QString base) : base_(std::move(base)) {}

TempFolder::~TempFolder()
{
    release();
}

void TempFolder::release()
{
    if (lockFd_ >= 0)
        ::close(std::exchange(lockFd_, -1));
    path_.clear();
}

bool TempFolder::Exists() const
{
    return lockFd_ >= 0 && sameFolder(lockFd_, QFile::encodeName(path_));
}

bool TempFolder::Create(const AskRetry &askRetry)
{
    if (Exists())
        return true;
    release();
    for (;;) {
        RuntimeDirFailure attempted{base_, 0};
        const QString base = base_.isEmpty() ? TempFolderBase(&attempted) : ensureBase(base_, attempted.error);
        if (base.isEmpty()) {
            if (askRetry && askRetry(attempted.folder, attempted.error))
                continue;
            return false;
        }

        CleanStaleTempFolders(base, kStaleFolderDays);

        QString failed;
        int error = 0;
        for (int n = 0; n < kTempFolderCount; ++n) {
            const QString path = base + QLatin1Char('/') + TempFolderName(n);
            const QByteArray encoded = QFile::encodeName(path);
            if (::mkdir(encoded.constData(), 0700) != 0) {
                if (errno == EEXIST)
                    continue;
                failed = path;
                error = errno;
                break;
            }
            // Between the mkdir and the lock a clean-up of another instance
            // may take the new, empty folder away: then go on to the next.
            const int fd = openFolder(encoded);
            if (fd < 0)
                continue;
            if (!tryLockFolder(fd) || !sameFolder(fd, encoded)) {
                ::close(fd);
                continue;
            }
            path_ = path;
            lockFd_ = fd;
            return true;
        }
        if (failed.isEmpty())
            failed = base + QLatin1Char('/') + TempFolderName(kTempFolderCount - 1);
        if (askRetry && askRetry(failed, error))
            continue;
        return false;
    }
}

void TempFolder::Remove()
{
    if (!path_.isEmpty())
        ForceDeleteFolder(path_, 0);
    release();
}

} // namespace platform
