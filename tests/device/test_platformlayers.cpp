// The platform layers under the device link: the runtime folder, file
// locks and run-time library loading.

#include <gtest/gtest.h>

#include "platform/DynamicLibrary.h"
#include "platform/FileLock.h"
#include "platform/RuntimeDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Returns the permission bits of the path itself, setuid, setgid and sticky included, or 0 when
// lstat fails, so a missing path never matches an expected mode such as 0700.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    // lstat rather than stat, so a symbolic link reports its own mode and not that of its target.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Sets XDG_RUNTIME_DIR and TMPDIR for one test and restores them.
class RuntimeDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both the value and whether it was set are kept, so a variable that was set but empty
        // comes back set.
        m_xdg = qgetenv("XDG_RUNTIME_DIR");
        m_hadXdg = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        m_tmp = qgetenv("TMPDIR");
        m_hadTmp = qEnvironmentVariableIsSet("TMPDIR");
        // TMPDIR points into the per-test temporary folder, so the fallback runtime folder is
        // created inside it and removed with it.
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        // With XDG_RUNTIME_DIR unset, each test starts on the fallback path unless it sets the
        // variable itself.
        qunsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override
    {
        // Restoring in TearDown keeps a failed assertion from leaving the changed environment to
        // later tests.
        m_hadXdg ? qputenv("XDG_RUNTIME_DIR", m_xdg) : qunsetenv("XDG_RUNTIME_DIR");
        m_hadTmp ? qputenv("TMPDIR", m_tmp) : qunsetenv("TMPDIR");
    }

    QTemporaryDir temp;
    // Relies on temp being declared first, since members initialise in declaration order. The
    // expected folder name ends in the effective user id, so uid 1000 gives velor41tft-1000.
    QString fallback = temp.path() + QStringLiteral("/velor41tft-") + QString::number(::geteuid());

private:
    QByteArray m_xdg, m_tmp;
    bool m_hadXdg = false, m_hadTmp = false;
};

} // namespace

TEST_F(RuntimeDirTest, UsesAPrivateXdgRuntimeDir)
{
    const QString xdg = temp.path() + QStringLiteral("/run");
    ASSERT_TRUE(QDir().mkdir(xdg));
    ::chmod(QFile::encodeName(xdg).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(xdg));
    EXPECT_EQ(userRuntimeDir(), xdg);
    EXPECT_EQ(runtimeSubDir(QStringLiteral("velor41tft")), xdg + QStringLiteral("/velor41tft"));
    EXPECT_EQ(modeOf(xdg + QStringLiteral("/velor41tft")), mode_t(0700));
}

TEST_F(RuntimeDirTest, FallsBackToAPrivateFolderInTheTemporaryFolder)
{
    // The empty case leaves the variable unset as SetUp left it; every case expects the fallback
    // folder, created with mode 0700.
    for (const char *xdg : {"", "relative/run", "/nonexistent/run"}) {
        if (*xdg)
            qputenv("XDG_RUNTIME_DIR", xdg);
        EXPECT_EQ(userRuntimeDir(), fallback) << xdg;
        EXPECT_EQ(modeOf(fallback), mode_t(0700));
    }
    // An XDG folder open to others is not used.
    const QString open = temp.path() + QStringLiteral("/open");
    ASSERT_TRUE(QDir().mkdir(open));
    ::chmod(QFile::encodeName(open).constData(), 0755);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
    EXPECT_EQ(userRuntimeDir(), fallback);
}

TEST_F(RuntimeDirTest, NarrowsAFallbackOpenToOthersAndRefusesALink)
{
    ASSERT_TRUE(QDir().mkdir(fallback));
    ::chmod(QFile::encodeName(fallback).constData(), 0777);
    EXPECT_EQ(userRuntimeDir(), fallback);
    EXPECT_EQ(modeOf(fallback), mode_t(0700));

    ASSERT_TRUE(QDir(fallback).removeRecursively());
    const QString elsewhere = temp.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    // The fallback becomes a symbolic link to another folder; both calls are expected to return an
    // empty path and create nothing through the link.
    ASSERT_TRUE(QFile::link(elsewhere, fallback));
    EXPECT_EQ(userRuntimeDir(), QString());
    EXPECT_EQ(runtimeSubDir(QStringLiteral("velor41tft")), QString());
    EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/velor41tft")));
}

TEST_F(RuntimeDirTest, SubfolderNamesAreSingleComponents)
{
    // A name that climbs out of the folder, is only a parent reference, or is empty yields an
    // empty path.
    EXPECT_EQ(runtimeSubDir(QStringLiteral("../escape")), QString());
    EXPECT_EQ(runtimeSubDir(QStringLiteral("..")), QString());
    EXPECT_EQ(runtimeSubDir(QString()), QString());
}

TEST(FileLock, TwoHoldersConflictEvenInOneProcess)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/name0.lock");
    FileLock first, second;
    ASSERT_TRUE(first.tryLock(path));
    EXPECT_EQ(modeOf(path), mode_t(0600));
    // A second holder is refused inside the same process, so the lock conflicts per holder and not
    // only between processes.
    EXPECT_FALSE(second.tryLock(path));
    first.unlock();
    EXPECT_TRUE(second.tryLock(path));

    // Moving hands the held lock over: the source reports unlocked, and the lock stays taken, so
    // first still cannot get it.
    FileLock moved = std::move(second);
    EXPECT_TRUE(moved.isLocked());
    EXPECT_FALSE(second.isLocked());
    EXPECT_FALSE(first.tryLock(path));
}

TEST(FileLock, DoesNotFollowALink)
{
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/target");
    const QString link = dir.path() + QStringLiteral("/name0.lock");
    ASSERT_TRUE(QFile::link(target, link));
    FileLock lock;
    // A link pointing to a missing target is refused, and the target file is not created by the
    // attempt.
    EXPECT_FALSE(lock.tryLock(link));
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST(DynamicLibrary, LoadsBySonameOnly)
{
    DynamicLibrary zlib;
    ASSERT_TRUE(zlib.load(QStringLiteral("libz.so.1"))) << zlib.errorString().toStdString();
    EXPECT_NE(zlib.symbol("zlibVersion"), nullptr);
    EXPECT_EQ(zlib.symbol("no_such_symbol_here"), nullptr);
    EXPECT_TRUE(zlib.loadedPath().startsWith(QLatin1Char('/')));
    EXPECT_TRUE(zlib.loadedPath().contains(QStringLiteral("libz.so.1")));

    DynamicLibrary byPath;
    // An absolute path, a relative path and a name that cannot be found all fail, leaving an error
    // string and no library loaded.
    EXPECT_FALSE(byPath.load(zlib.loadedPath()));
    EXPECT_FALSE(byPath.load(QStringLiteral("./libz.so.1")));
    EXPECT_FALSE(byPath.load(QStringLiteral("libvelor-absent.so.9")));
    EXPECT_FALSE(byPath.errorString().isEmpty());
    EXPECT_FALSE(byPath.isLoaded());
}
