/*
 * Tests the folder lookups of the platform paths code: the documents folder read from a user-dirs
 * text, the profile folder under several HOME values, the documents folder following the desktop's
 * settings file and XDG_CONFIG_HOME, the program folder, and making folders. ScopedEnv sets or
 * unsets one environment variable and puts back what was there when it is destroyed. Tests that
 * change HOME or XDG_CONFIG_HOME therefore leave the process as they found it. Nested ScopedEnv
 * objects are undone in reverse order of construction, as C++ destroys locals.
 */
#include <gtest/gtest.h>

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old value is kept only when the variable is set, so a variable that was unset is unset
    // again afterwards rather than left empty; a null value unsets the variable.
    ScopedEnv(const char *name, std::optional<QByteArray> value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // Puts back the value seen at construction, or unsets the variable if it had none.
    ~ScopedEnv()
    {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    // Empty when the variable was unset at construction.
    std::optional<QByteArray> old_;
};

TEST(Paths, DocumentsFolderFromUserDirs)
{
    const QString home = QStringLiteral("/home/user/");
    // Each result ends with one slash, and "$HOME/Documents" against "/home/user/" gives
    // "/home/user/Documents/" with no doubled slash. A later line wins over an earlier one. A
    // commented, relative or unquoted line gives an empty result.
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "/home/user/Documents/"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n", "/home/user/Документы/"},
        {"XDG_DOCUMENTS_DIR=\"/data/docs/\"", "/data/docs/"},
        {"  XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", "/home/user/My \"Docs\"/"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"", "/home/user/"},
        {"# XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\n", ""},
        {"XDG_DOCUMENTS_DIR=\"Relative\"", ""},
        {"XDG_DOCUMENTS_DIR=$HOME/Unquoted", ""},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", "/home/user/B/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::DocumentsFolderFromUserDirs(c.text, home), QString::fromUtf8(c.expected));
    }
}

TEST(Paths, ProfileFolderIsNeverAnEmptyPrefix)
{
    {
        ScopedEnv home("HOME", QByteArray("/some/home"));
        EXPECT_EQ(platform::ProfileFolder(), QStringLiteral("/some/home/"));
    }
    // Without a usable HOME the password database names the home folder.
    for (const std::optional<QByteArray> &value : {std::optional<QByteArray>(), std::optional<QByteArray>(""),
                                                   std::optional<QByteArray>("relative")}) {
        // Runs once for each of: HOME unset, empty, and relative.
        ScopedEnv home("HOME", value);
        const QString profile = platform::ProfileFolder();
        EXPECT_TRUE(profile.startsWith(u'/')) << profile.toStdString();
        EXPECT_TRUE(profile.endsWith(u'/')) << profile.toStdString();
    }
}

TEST(Paths, DocumentsFolderFollowsTheDesktopsSetting)
{
    QTemporaryDir home;
    // HOME is a fresh empty folder and XDG_CONFIG_HOME is unset, so with no settings file the
    // default Documents under HOME is expected.
    ScopedEnv homeEnv("HOME", QFile::encodeName(home.path()));
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(platform::DocumentsFolder(), home.path() + QStringLiteral("/Documents/"));

    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".config")));
    QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    dirs.close();
    EXPECT_EQ(platform::DocumentsFolder(), home.path() + QStringLiteral("/Docs/"));

    // XDG_CONFIG_HOME moves the file.
    QTemporaryDir otherConfig;
    // A second guard on the same variable; its old value is the unset state made by the first
    // guard, so it is destroyed first and restores that state, and then the first guard restores
    // the original.
    ScopedEnv configEnv("XDG_CONFIG_HOME", QFile::encodeName(otherConfig.path()));
    EXPECT_EQ(platform::DocumentsFolder(), home.path() + QStringLiteral("/Documents/"));
}

TEST(Paths, ProgramFolderHoldsTheRunningProgram)
{
    const QString program = platform::ProgramFolder();
    ASSERT_TRUE(program.endsWith(u'/'));
    // The test program's own file name, which must lie in the folder found.
    EXPECT_TRUE(QFileInfo::exists(program + QStringLiteral("test_platform_paths")));
    // In the build tree the data sits beside the program.
    EXPECT_EQ(platform::ProgramDataFolder(), program);
}

TEST(Paths, MakeFolderMakesParentsAndReportsFailure)
{
    QTemporaryDir dir;
    EXPECT_TRUE(platform::MakeFolder(dir.filePath(QStringLiteral("a/b/c/"))));
    EXPECT_TRUE(platform::FolderExists(dir.filePath(QStringLiteral("a/b/c"))));
    QFile file(dir.filePath(QStringLiteral("file.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Fails because a plain file sits where a folder would have to be made.
    EXPECT_FALSE(platform::MakeFolder(dir.filePath(QStringLiteral("file.txt/sub/"))));
    EXPECT_FALSE(platform::FolderExists(dir.filePath(QStringLiteral("file.txt"))));
}

} // namespace
