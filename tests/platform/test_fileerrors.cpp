// Why a file operation failed, in the user's language: real failures (a
// read-only folder, a file-size limit, a full file system) reach the user
// as the Russian text in the Russian interface and the English one in the
// English interface, both through the errno of platform::AtomicFileWriter
// and through a QFile's error.

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "platform/FileErrors.h"
#include "platform/Language.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a failed write gives: the errno of the atomic writer and the two
// reasons (Russian, English) of the writer's errno and of the QFile.
struct Failure {
    int writerErrno = 0;
    QString writerRussian, writerEnglish;
    QString fileRussian, fileEnglish;
};

// Writes `bytes` into `folder` once through AtomicFileWriter and once
// through QFile and keeps the reasons of the first failure of each.
Failure FailedWrite(const QString &folder, const QByteArray &bytes)
{
    Failure f;
    {
        platform::AtomicFileWriter out(folder + QStringLiteral("/project.velor"));
        if (!out.Open() || !out.Write(bytes) || !out.Commit()) {
            f.writerErrno = out.Error();
            f.writerRussian = platform::FileErrorText(out.Error(), 0);
            f.writerEnglish = platform::FileErrorText(out.Error(), 1);
        }
    }
    // A short write is no error yet: the rest is written until the system
    // refuses, as every writer does.
    QFile file(folder + QStringLiteral("/table.mtvelor"));
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    for (qint64 done = 0; ok && done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        ok = n > 0;
        done += std::max<qint64>(n, 0);
    }
    if (!ok) {
        f.fileRussian = platform::FileErrorText(file, 0);
        f.fileEnglish = platform::FileErrorText(file, 1);
    }
    return f;
}

QByteArray Encode(const Failure &f)
{
    return QByteArray::number(f.writerErrno) + '\n' + f.writerRussian.toUtf8() + '\n' + f.writerEnglish.toUtf8() +
           '\n' + f.fileRussian.toUtf8() + '\n' + f.fileEnglish.toUtf8();
}

std::optional<Failure> Decode(const QByteArray &bytes)
{
    const QList<QByteArray> parts = bytes.split('\n');
    if (parts.size() != 5)
        return std::nullopt;
    Failure f;
    f.writerErrno = parts[0].toInt();
    f.writerRussian = QString::fromUtf8(parts[1]);
    f.writerEnglish = QString::fromUtf8(parts[2]);
    f.fileRussian = QString::fromUtf8(parts[3]);
    f.fileEnglish = QString::fromUtf8(parts[4]);
    return f;
}

// Runs body in a child process; `setUp` prepares the child (other user,
// own mounts) and returns false when it cannot, which gives nullopt.
constexpr int kSetUpFailed = 77;
std::optional<Failure> InChild(const std::function<bool()> &setUp, const std::function<Failure()> &body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        close(fds[0]);
        if (!setUp())
            _exit(kSetUpFailed);
        const QByteArray out = Encode(body());
        qsizetype done = 0;
        while (done < out.size()) {
            const ssize_t n = write(fds[1], out.constData() + done, static_cast<size_t>(out.size() - done));
            if (n <= 0)
                _exit(1);
            done += n;
        }
        _exit(0);
    }
    close(fds[1]);
    QByteArray got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return Decode(got);
}

// The failure of every path gives the program's own text of `expected`
// in each language, and the Russian text is not the English one.
void ExpectReasons(const Failure &f, int expected)
{
    const QString russian = platform::FileErrorText(expected, 0);
    const QString english = platform::FileErrorText(expected, 1);
    ASSERT_NE(russian, english) << "no Russian text for errno " << expected;
    EXPECT_EQ(f.writerErrno, expected) << std::strerror(f.writerErrno);
    EXPECT_EQ(f.writerRussian, russian);
    EXPECT_EQ(f.writerEnglish, english);
    EXPECT_EQ(f.fileRussian, russian);
    EXPECT_EQ(f.fileEnglish, english);
}

// The writes of a child made root of its own user namespace, with a small
// tmpfs of its own at `folder`.
bool OwnTmpfs(const QByteArray &folder, const char *options)
{
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    auto writeFile = [](const char *path, const std::string &text) {
        const int fd = open(path, O_WRONLY);
        if (fd < 0)
            return false;
        const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        return ok;
    };
    writeFile("/proc/self/setgroups", "deny");
    if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return false;
    return mount("tmpfs", folder.constData(), "tmpfs", 0, options) == 0;
}

class FileErrorsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QTemporaryDir dir;
};

TEST_F(FileErrorsTest, AFolderWithoutWritePermissionGivesTheNoPermissionText)
{
    const QString folder = dir.filePath(QStringLiteral("readonly"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const auto body = [&] { return FailedWrite(folder, QByteArray(100, 'x')); };

    std::optional<Failure> f;
    if (geteuid() != 0) {
        f = body();
    } else {
        // Root writes through any permission bits: the write is made by an
        // ordinary user in a child process.
        f = InChild([] { return setgid(65534) == 0 && setuid(65534) == 0; }, body);
        if (!f)
            GTEST_SKIP() << "running as root and cannot become an ordinary user: "
                            "permission bits do not stop root's writes";
    }
    chmod(QFile::encodeName(folder).constData(), 0755);
    ExpectReasons(*f, EACCES);
}

TEST_F(FileErrorsTest, AMissingFolderGivesTheNoSuchFolderText)
{
    ExpectReasons(FailedWrite(dir.filePath(QStringLiteral("gone/away")), QByteArray(100, 'x')), ENOENT);
}

TEST_F(FileErrorsTest, AFileSizeLimitGivesTheFileTooLargeText)
{
    // Past the limit a write fails with EFBIG (SIGXFSZ ignored), as on a
    // FAT32 stick for a file over 4 GB.
    const QByteArray bytes(64 * 1024, 'x');
    const auto body = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 16 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        return FailedWrite(dir.path(), bytes);
    };
    // In a child, so that the limit never reaches this process's own files.
    const std::optional<Failure> f = InChild([] { return true; }, body);
    ASSERT_TRUE(f.has_value());
    ExpectReasons(*f, EFBIG);
}

TEST_F(FileErrorsTest, AFullFileSystemGivesTheDiskFullText)
{
    const QString folder = dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::optional<Failure> f =
        InChild([&] { return OwnTmpfs(QFile::encodeName(folder), "size=64k"); },
                [&] { return FailedWrite(folder, QByteArray(256 * 1024, 'x')); });
    if (!f)
        GTEST_SKIP() << "no small file system of our own: user namespaces or tmpfs mounts are not allowed here";
    ExpectReasons(*f, ENOSPC);
}

TEST_F(FileErrorsTest, AReadOnlyFileSystemGivesItsText)
{
    const QString folder = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray encoded = QFile::encodeName(folder);
    const std::optional<Failure> f = InChild(
        [&] {
            return OwnTmpfs(encoded, "size=64k") &&
                   mount(nullptr, encoded.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        },
        [&] { return FailedWrite(folder, QByteArray(100, 'x')); });
    if (!f)
        GTEST_SKIP() << "no read-only file system of our own: user namespaces or tmpfs mounts are not allowed here";
    ExpectReasons(*f, EROFS);
}

TEST(FileErrors, TheInterfaceLanguageChoosesTheTextAndUnknownCausesKeepTheSystemsText)
{
    platform::LangIndex = 0;
    EXPECT_EQ(platform::FileErrorText(ENOSPC), platform::FileErrorText(ENOSPC, 0));
    platform::LangIndex = 1;
    EXPECT_EQ(platform::FileErrorText(ENOSPC), platform::FileErrorText(ENOSPC, 1));
    platform::LangIndex = 0;
    EXPECT_EQ(platform::FileErrorText(EPROTO, 0), QString::fromLocal8Bit(std::strerror(EPROTO)));
    EXPECT_TRUE(platform::FileErrorText(0, 0).isEmpty());
    EXPECT_EQ(platform::WithReason(QStringLiteral("Can't save"), QString()), QStringLiteral("Can't save"));
    EXPECT_EQ(platform::WithReason(QStringLiteral("Can't save"), QStringLiteral("why")),
              QStringLiteral("Can't save\nwhy"));
}

} // namespace
