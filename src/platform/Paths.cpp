/*
 * Works out the folders the program uses from the environment, the password database, the
 * desktop's user-dirs.dirs file and the running executable's own path. Each folder result goes
 * through withSlash, so a non-empty path ends in "/", while an empty one stays empty to signal
 * that nothing was found. DocumentsFolder builds on ProfileFolder, and ProgramDataFolder on
 * ProgramFolder.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

QString withSlash(QString path)
{
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

QString homeFromPasswordDatabase()
{
    // sysconf gives -1 when the system sets no limit, so 16384 bytes is the first guess.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd *result = nullptr;
    int error;
    // ERANGE means the entry did not fit, so the buffer doubles (16384, 32768, ...) until the call
    // succeeds or the buffer has reached 1 MiB.
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // Only an absolute home path counts; a missing or relative one gives empty.
    if (error != 0 || result == nullptr || result->pw_dir == nullptr || result->pw_dir[0] != '/')
        return {};
    return QFile::decodeName(result->pw_dir);
}

QString readXdgValue(const QByteArray &line, const QByteArray &name, const QString &profileFolder)
{
    QByteArray text = line.trimmed();
    if (!text.startsWith(name + '='))
        return {};
    // From XDG_DOCUMENTS_DIR="$HOME/Docs" this keeps "$HOME/Docs", and the next steps drop the
    // quotes.
    text = text.mid(name.size() + 1).trimmed();
    if (text.size() < 2 || !text.startsWith('"') || !text.endsWith('"'))
        return {};
    text = text.mid(1, text.size() - 2);
    // Shell quoting inside the quotes: a backslash takes the next byte as is.
    QByteArray value;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        value += text[i];
    }
    QString path;
    // "$HOME" alone (5 bytes) takes mid(5), which is empty, giving the profile folder itself;
    // "$HOME/Docs" takes mid(6) = "Docs", appended to the profile folder, which already ends in
    // "/". Values in any other form are ignored.
    if (value.startsWith("$HOME/") || value == "$HOME")
        path = profileFolder + QFile::decodeName(value.mid(value.size() > 5 ? 6 : 5));
    else if (value.startsWith('/'))
        path = QFile::decodeName(value);
    else
        return {};
    // cleanPath removes ".." parts and the trailing slash, and withSlash puts the slash back.
    return withSlash(QDir::cleanPath(path));
}

} // namespace

QString ProfileFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return withSlash(QFile::decodeName(home));
    return withSlash(homeFromPasswordDatabase());
}

QString DocumentsFolderFromUserDirs(const QByteArray &userDirsText, const QString &profileFolder)
{
    QString found;
    for (const QByteArray &line : userDirsText.split('\n')) {
        const QString value = readXdgValue(line, "XDG_DOCUMENTS_DIR", profileFolder);
        if (!value.isEmpty())
            found = value; // the last assignment wins, as in the shell
    }
    return found;
}

QString DocumentsFolder()
{
    const QString profile = ProfileFolder();
    if (profile.isEmpty())
        return {};
    QString config = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    // An unset or relative XDG_CONFIG_HOME falls back to ~/.config.
    if (!config.startsWith(u'/'))
        config = profile + QStringLiteral(".config");
    QFile file(withSlash(config) + QStringLiteral("user-dirs.dirs"));
    if (file.open(QIODevice::ReadOnly)) {
        // At most 1 MiB of the file is read; an unreadable file or one without a usable entry
        // leads to profile + "Documents/".
        const QString documents = DocumentsFolderFromUserDirs(file.read(1 << 20), profile);
        if (!documents.isEmpty())
            return documents;
    }
    return profile + QStringLiteral("Documents/");
}

QString ProgramFolder()
{
    char buffer[PATH_MAX];
    // readlink does not add a terminating zero, so its byte count n builds the text; on failure
    // the application folder, then the current folder, is used.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
        const QString exe = QFile::decodeName(QByteArray(buffer, static_cast<qsizetype>(n)));
        return withSlash(QFileInfo(exe).absolutePath());
    }
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    return withSlash(QDir::currentPath());
}

QString ProgramDataFolder()
{
    const QString program = ProgramFolder();
    const QString installed = QDir::cleanPath(program + QStringLiteral("../share/velor41tft"));
    if (QFileInfo(installed).isDir())
        return withSlash(installed);
    return program;
}

bool MakeFolder(const QString &path)
{
    return !path.isEmpty() && QDir().mkpath(path) && QFileInfo(path).isDir();
}

bool FolderExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace platform
