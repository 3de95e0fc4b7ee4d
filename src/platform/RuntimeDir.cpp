#include "platform/RuntimeDir.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

enum class Check { Fine, Missing, Refused };

// A real directory (no symbolic link) owned by us; with fixMode its mode is
// narrowed to 0700, otherwise any access for group or others refuses it.
Check checkPrivateDir(const QByteArray &path, bool fixMode)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT ? Check::Missing : Check::Refused;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return Check::Refused;
    if ((st.st_mode & 077) != 0) {
        if (!fixMode || ::chmod(path.constData(), 0700) != 0)
            return Check::Refused;
    }
    return Check::Fine;
}

// Uses the folder at path, creating it when missing; empty when refused.
QString privateDir(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    Check check = checkPrivateDir(encoded, true);
    if (check == Check::Missing) {
        if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
            return {};
        check = checkPrivateDir(encoded, true);
    }
    return check == Check::Fine ? path : QString();
}

} // namespace

QString userRuntimeDir()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) {
        const QString clean = QDir::cleanPath(xdg);
        if (checkPrivateDir(QFile::encodeName(clean), false) == Check::Fine)
            return clean;
    }
    const QString temp = QDir::cleanPath(QDir::tempPath());
    if (temp.isEmpty() || !QDir::isAbsolutePath(temp))
        return {};
    return privateDir(temp + QStringLiteral("/velor41tft-") + QString::number(::geteuid()));
}

QString runtimeSubDir(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return {};
    const QString base = userRuntimeDir();
    if (base.isEmpty())
        return {};
    return privateDir(base + QLatin1Char('/') + name);
}

} // namespace platform
