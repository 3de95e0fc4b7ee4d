#include "platform/RuntimeDir.h"

#include "platform/FileErrors.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// 0 for a real directory (no symbolic link) owned by us; with fixMode its
// mode is narrowed to 0700, otherwise any access for group or others
// refuses it. Otherwise why it cannot be used: ENOENT when nothing is
// there.
int checkPrivateDir(const QByteArray &path, bool fixMode)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return kNotAFolder;
    if (st.st_uid != ::geteuid())
        return kFolderOfOtherUser;
    if ((st.st_mode & 077) != 0) {
        if (!fixMode)
            return EACCES;
        if (::chmod(path.constData(), 0700) != 0)
            return errno;
    }
    return 0;
}

// Uses the folder at path, creating it when missing; empty when it cannot
// be had, and failure (when given) names it and why.
QString privateDir(const QString &path, RuntimeDirFailure *failure)
{
    const QByteArray encoded = QFile::encodeName(path);
    int error = checkPrivateDir(encoded, true);
    if (error == ENOENT)
        error = ::mkdir(encoded.constData(), 0700) == 0 || errno == EEXIST ? checkPrivateDir(encoded, true) : errno;
    if (error == 0)
        return path;
    if (failure)
        *failure = {path, error};
    return {};
}

// The system's temporary folder as Qt takes it ($TMPDIR, or /tmp, resolved
// to its real path). A $TMPDIR that does not resolve (it names a folder
// that is missing) is taken as it is named, made absolute from the current
// folder, so that the attempt there shows what is wrong with it.
QString systemTempFolder()
{
    const QString resolved = QDir::tempPath();
    if (!resolved.isEmpty())
        return QDir::cleanPath(resolved);
    QString named = qEnvironmentVariable("TMPDIR");
    if (named.isEmpty())
        named = QStringLiteral("/tmp");
    return QDir::cleanPath(QDir::current().absoluteFilePath(named));
}

} // namespace

QString userRuntimeDir(RuntimeDirFailure *failure)
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) {
        const QString clean = QDir::cleanPath(xdg);
        if (checkPrivateDir(QFile::encodeName(clean), false) == 0)
            return clean;
    }
    const QString temp = systemTempFolder();
    const QString folder = temp + QStringLiteral("/velor41tft-") + QString::number(::geteuid());
    if (!QDir::isAbsolutePath(temp)) {
        // No current folder to take a relative one from.
        if (failure)
            *failure = {folder, ENOENT};
        return {};
    }
    return privateDir(folder, failure);
}

QString runtimeSubDir(const QString &name, RuntimeDirFailure *failure)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String("..")) {
        if (failure)
            *failure = {name, EINVAL};
        return {};
    }
    const QString base = userRuntimeDir(failure);
    if (base.isEmpty())
        return {};
    return privateDir(base + QLatin1Char('/') + name, failure);
}

} // namespace platform
