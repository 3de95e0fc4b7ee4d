// The instance's temporary folder: the choice of VELOR_<n>, the clean-up of
// folders that earlier instances left behind, and what it never touches.

#include <gtest/gtest.h>

#include "platform/FileErrors.h"
#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <ctime>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kDay = 24 * 60 * 60;

void makeFile(const QString &path, int ageDays = 0)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
    f.close();
    if (ageDays == 0)
        return;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - static_cast<time_t>(ageDays) * kDay;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void age(const QString &path, int days)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - static_cast<time_t>(days) * kDay;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

// Any question would mean the folder could not be made.
const platform::TempFolder::AskRetry kNoQuestion = [](const QString &folder, int) {
    ADD_FAILURE() << "asked about " << folder.toStdString();
    return false;
};

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        base = root.filePath("base");
        ASSERT_TRUE(QDir().mkdir(base));
    }
    QString folder(int n) const { return base + "/VELOR_" + QString::number(n); }

    QTemporaryDir root;
    QString base;
};

// VELOR_0 holds files 10 days old, VELOR_1 a file of today, VELOR_2 is
// missing: VELOR_0 goes, VELOR_1 stays, and the new folder is VELOR_0.
TEST_F(TempFolderTest, StaleFolderDeletedFreshOneKept)
{
    ASSERT_TRUE(QDir().mkdir(folder(0)));
    makeFile(folder(0) + "/Comment.ini", 10);
    makeFile(folder(0) + "/other.tmp", 10);
    ASSERT_TRUE(QDir().mkdir(folder(1)));
    makeFile(folder(1) + "/Comment.ini");

    platform::TempFolder temp(base);
    ASSERT_TRUE(temp.Create(kNoQuestion));
    EXPECT_EQ(temp.Path(), folder(0));
    EXPECT_EQ(entries(folder(0)), QStringList()) << "made anew";
    EXPECT_EQ(entries(folder(1)), QStringList{"Comment.ini"});
    EXPECT_EQ(QFileInfo(folder(0)).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(temp.Exists());

    temp.Remove();
    EXPECT_FALSE(QFileInfo::exists(folder(0)));
    EXPECT_EQ(temp.Path(), QString());
}

TEST_F(TempFolderTest, LinksAreNeverFollowedAndOnlyOurFilesGo)
{
    const QString outside = root.filePath("outside");
    ASSERT_TRUE(QDir().mkdir(outside));
    makeFile(outside + "/keep.txt", 10);
    // VELOR_0 is a link to the outside folder.
    ASSERT_TRUE(QFile::link(outside, folder(0)));
    // VELOR_1 holds an old file of ours, an old link to the outside file
    // and, when we may make one, an old file of another user.
    ASSERT_TRUE(QDir().mkdir(folder(1)));
    makeFile(folder(1) + "/Comment.ini", 10);
    ASSERT_TRUE(QFile::link(outside + "/keep.txt", folder(1) + "/link"));
    age(folder(1) + "/link", 10);
    QStringList left{"link"};
    if (::geteuid() == 0) {
        makeFile(folder(1) + "/theirs", 10);
        ASSERT_EQ(::chown(QFile::encodeName(folder(1) + "/theirs").constData(), 4321, 4321), 0);
        left << "theirs";
    }

    platform::TempFolder temp(base);
    ASSERT_TRUE(temp.Create(kNoQuestion));
    EXPECT_EQ(temp.Path(), folder(2));
    EXPECT_TRUE(QFileInfo(folder(0)).isSymLink());
    EXPECT_EQ(entries(outside), QStringList{"keep.txt"});
    EXPECT_EQ(entries(folder(1)), left);

    platform::ForceDeleteFolder(folder(0), 0);
    EXPECT_EQ(entries(outside), QStringList{"keep.txt"});
}

// A folder that a running instance holds is skipped, however old its files.
TEST_F(TempFolderTest, HeldFolderIsSkipped)
{
    std::optional<platform::TempFolder> first;
    first.emplace(base);
    ASSERT_TRUE(first->Create(kNoQuestion));
    ASSERT_EQ(first->Path(), folder(0));
    makeFile(folder(0) + "/Comment.ini", 30);

    platform::TempFolder second(base);
    ASSERT_TRUE(second.Create(kNoQuestion));
    EXPECT_EQ(second.Path(), folder(1));
    EXPECT_EQ(entries(folder(0)), QStringList{"Comment.ini"});

    // Once the first instance has gone, its folder is stale like any other.
    first.reset();
    platform::TempFolder third(base);
    ASSERT_TRUE(third.Create(kNoQuestion));
    EXPECT_EQ(third.Path(), folder(0));
    EXPECT_EQ(entries(folder(0)), QStringList());
    EXPECT_TRUE(second.Exists());
}

TEST_F(TempFolderTest, ForceDeleteWithAndWithoutAge)
{
    ASSERT_TRUE(QDir().mkdir(folder(5)));
    makeFile(folder(5) + "/Comment.ini");
    platform::ForceDeleteFolder(folder(5), platform::kStaleFolderDays);
    EXPECT_EQ(entries(folder(5)), QStringList{"Comment.ini"}) << "not older than 7 days";
    platform::ForceDeleteFolder(folder(5), 0);
    EXPECT_FALSE(QFileInfo::exists(folder(5))) << "any age with 0 days";
}

TEST_F(TempFolderTest, VanishedFolderIsMadeAgain)
{
    platform::TempFolder temp(base);
    ASSERT_TRUE(temp.Create(kNoQuestion));
    const QString made = temp.Path();
    platform::ForceDeleteFolder(made, 0);
    EXPECT_FALSE(temp.Exists());
    ASSERT_TRUE(temp.Create(kNoQuestion));
    EXPECT_TRUE(temp.Exists());
    EXPECT_TRUE(QFileInfo(temp.Path()).isDir());
}

TEST_F(TempFolderTest, BaseThatCannotBeMadeAsksAndGivesUp)
{
    const QString file = root.filePath("file");
    makeFile(file);
    platform::TempFolder temp(file + "/base");
    QStringList asked;
    const bool made = temp.Create([&](const QString &folder, int error) {
        asked << folder;
        EXPECT_EQ(error, ENOTDIR);
        return asked.size() < 2; // Retry once, then Cancel
    });
    EXPECT_FALSE(made);
    EXPECT_EQ(asked, QStringList({file + "/base", file + "/base"}));
    EXPECT_EQ(temp.Path(), QString());
}

TEST(TempFolderBase, PrivateFolderInTheRuntimeFolder)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    const QString base = platform::TempFolderBase();
    EXPECT_EQ(base, QDir::cleanPath(runtime.path()) + "/velor41tft");
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(base).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    {
        platform::TempFolder temp;
        ASSERT_TRUE(temp.Create(kNoQuestion));
        EXPECT_EQ(temp.Path(), base + "/VELOR_0");
        temp.Remove();
    }
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
}

// Sets an environment variable (or the current folder) for the length of
// a scope and puts it back.
class EnvSetting {
public:
    EnvSetting(const char *name, const QByteArray &value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~EnvSetting() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }
    EnvSetting(const EnvSetting &) = delete;
    EnvSetting &operator=(const EnvSetting &) = delete;

private:
    const char *name_;
    QByteArray old_;
    bool had_;
};

// When the base cannot be had, the question names the folder that was
// really tried, and why: with XDG_RUNTIME_DIR empty, the private folder in
// the temporary folder that TMPDIR names, missing or relative (taken from
// the current folder), or whatever stands in the way.
TEST_F(TempFolderTest, TheQuestionNamesTheFolderTriedAndWhy)
{
    const QString me = QStringLiteral("velor41tft-") + QString::number(::geteuid());
    const QString temp = root.filePath("temp");
    ASSERT_TRUE(QDir().mkdir(temp));
    makeFile(temp + "/" + me);
    const QString runtime = root.filePath("run");
    ASSERT_TRUE(QDir().mkdir(runtime));
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    makeFile(runtime + "/velor41tft");
    struct Case {
        const char *what;
        QByteArray xdg;
        QByteArray tmpdir;
        QString tried;
        int error;
    };
    const Case cases[] = {
        {"TMPDIR missing", "", QFile::encodeName(root.filePath("missing")), root.filePath("missing") + "/" + me,
         ENOENT},
        {"TMPDIR relative", "", "missing/tmp", root.filePath("missing/tmp") + "/" + me, ENOENT},
        {"a file where the private folder goes", "", QFile::encodeName(temp), temp + "/" + me, platform::kNotAFolder},
        {"a file where the base goes", QFile::encodeName(runtime), QFile::encodeName(temp), runtime + "/velor41tft",
         platform::kNotAFolder},
    };
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.path()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const EnvSetting xdg("XDG_RUNTIME_DIR", c.xdg);
        const EnvSetting tmpdir("TMPDIR", c.tmpdir);
        platform::RuntimeDirFailure failure;
        EXPECT_EQ(platform::TempFolderBase(&failure), QString());
        EXPECT_EQ(failure.folder, c.tried);
        EXPECT_EQ(failure.error, c.error) << platform::FileErrorText(failure.error, 1).toStdString();

        platform::TempFolder folder;
        QStringList asked;
        EXPECT_FALSE(folder.Create([&](const QString &tried, int error) {
            asked << tried;
            EXPECT_EQ(error, c.error);
            return false;
        }));
        EXPECT_EQ(asked, QStringList({c.tried}));
        EXPECT_FALSE(QFileInfo::exists(root.filePath("missing")));
    }
    EXPECT_TRUE(QDir::setCurrent(current));
}

} // namespace
