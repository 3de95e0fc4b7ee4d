// What a whole-or-nothing write (platform::AtomicFileWriter, under every
// writer of the program: settings, comments, projects, table files,
// screenshots, report exports) does with the file it is given: links are
// written through, other names of a file keep showing it, a read-only file
// is never replaced, and a failure leaves the file as it was. Its
// temporary files: none left by a writer killed half-way, a leftover of
// ours removed by the next write (never a live writer's), a short name
// whatever the target's; a folder that cannot be listed takes the write.

#include <gtest/gtest.h>

#include "common/ChildProcess.h"
#include "common/PermissionBits.h"
#include "platform/AtomicFile.h"
#include "platform/FileErrors.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::AtomicFileWriter;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Path(const QString &name) const { return dir.filePath(name); }
    QByteArray Encoded(const QString &name) const { return QFile::encodeName(Path(name)); }

    void Put(const QString &name, const QByteArray &bytes) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray Get(const QString &name) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void Link(const QByteArray &target, const QString &name) const
    {
        ASSERT_EQ(::symlink(target.constData(), Encoded(name).constData()), 0) << name.toStdString();
    }
    QByteArray LinkText(const QString &name) const
    {
        char buffer[4096];
        const ssize_t n = ::readlink(Encoded(name).constData(), buffer, sizeof buffer);
        return n < 0 ? QByteArray("<no link>") : QByteArray(buffer, n);
    }
    // Every name in the folder and its subfolders, hidden ones too (no
    // temporary file may be left behind).
    QStringList Names() const
    {
        QStringList names;
        for (const QString &sub : {QStringLiteral("."), QStringLiteral("sub")})
            for (const QString &name : QDir(dir.filePath(sub)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                names << sub + QLatin1Char('/') + name;
        names.sort();
        return names;
    }
    // Our temporary files in the folder.
    QStringList Temporaries() const
    {
        QStringList names;
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (platform::IsTemporaryFileName(QFile::encodeName(name)))
                names << name;
        return names;
    }
    // Whether the folder's file system makes files without a name.
    bool UnnamedFiles() const
    {
        const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        return fd >= 0;
    }
    ino_t Inode(const QString &name) const
    {
        struct stat st {};
        return ::stat(Encoded(name).constData(), &st) == 0 ? st.st_ino : 0;
    }

    // One whole write; the writer's error (0: done).
    static int Write(const QString &path, const QByteArray &bytes,
                     AtomicFileWriter::LockedFolder lockedFolder = AtomicFileWriter::LockedFolder::Fail)
    {
        AtomicFileWriter out(path, lockedFolder);
        return out.Open() && out.Write(bytes) && out.Commit() ? 0 : out.Error();
    }

    QTemporaryDir dir;
};

TEST_F(AtomicFileTest, ASymbolicLinkIsWrittenThroughAndStaysALink)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const struct {
        const char *what;
        QByteArray linkText;  // the link's text (relative to the folder)
        const char *target;   // the file written
        bool targetExists;
    } cases[] = {
        {"a link beside its target", "target.ini", "target.ini", true},
        {"a relative link into another folder", "sub/target.ini", "sub/target.ini", true},
        {"an absolute link", QFile::encodeName(dir.filePath(QStringLiteral("sub/abs.ini"))), "sub/abs.ini", true},
        {"a link whose target is missing makes the target", "sub/new.ini", "sub/new.ini", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = QString::fromLatin1(c.target);
        QFile::remove(Path(QStringLiteral("link.ini")));
        QFile::remove(Path(target));
        if (c.targetExists)
            Put(target, "old");
        Link(c.linkText, QStringLiteral("link.ini"));

        EXPECT_EQ(Write(Path(QStringLiteral("link.ini")), "new"), 0);
        EXPECT_EQ(Get(target), "new");
        EXPECT_EQ(LinkText(QStringLiteral("link.ini")), c.linkText);
        EXPECT_TRUE(QFileInfo(Path(QStringLiteral("link.ini"))).isSymLink());
        EXPECT_FALSE(Names().join(u' ').contains(QStringLiteral(".tmp."))) << Names().join(u' ').toStdString();
    }

    // A chain of links: the file at its end is written, every link stays.
    Put(QStringLiteral("sub/end.ini"), "old");
    Link("sub/middle.ini", QStringLiteral("first.ini"));
    Link("end.ini", QStringLiteral("sub/middle.ini")); // relative to its own folder
    EXPECT_EQ(Write(Path(QStringLiteral("first.ini")), "chained"), 0);
    EXPECT_EQ(Get(QStringLiteral("sub/end.ini")), "chained");
    EXPECT_EQ(LinkText(QStringLiteral("first.ini")), "sub/middle.ini");
    EXPECT_EQ(LinkText(QStringLiteral("sub/middle.ini")), "end.ini");
}

TEST_F(AtomicFileTest, ALoopOfLinksIsRefusedWithItsReason)
{
    Link("b.ini", QStringLiteral("a.ini"));
    Link("a.ini", QStringLiteral("b.ini"));
    EXPECT_EQ(Write(Path(QStringLiteral("a.ini")), "x"), ELOOP);
    EXPECT_EQ(LinkText(QStringLiteral("a.ini")), "b.ini");
    EXPECT_EQ(LinkText(QStringLiteral("b.ini")), "a.ini");
    EXPECT_NE(platform::FileErrorText(ELOOP, 0), platform::FileErrorText(ELOOP, 1));
    EXPECT_EQ(Names().size(), 2);
}

TEST_F(AtomicFileTest, AFileWithOtherNamesIsWrittenInPlace)
{
    Put(QStringLiteral("a.velor"), QByteArray(1000, 'o'));
    ASSERT_EQ(::link(Encoded(QStringLiteral("a.velor")).constData(), Encoded(QStringLiteral("b.velor")).constData()), 0);
    const ino_t inode = Inode(QStringLiteral("a.velor"));
    // Longer, then shorter than what was there.
    for (const QByteArray &bytes : {QByteArray(5000, 'L'), QByteArray("short")}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(Write(Path(QStringLiteral("b.velor")), bytes), 0);
        EXPECT_EQ(Get(QStringLiteral("a.velor")), bytes);
        EXPECT_EQ(Get(QStringLiteral("b.velor")), bytes);
        EXPECT_EQ(Inode(QStringLiteral("a.velor")), inode);
        EXPECT_EQ(Inode(QStringLiteral("b.velor")), inode);
    }
    EXPECT_EQ(Names(), QStringList({QStringLiteral("./a.velor"), QStringLiteral("./b.velor")}));
}

TEST_F(AtomicFileTest, AReadOnlyFileIsNeverReplaced)
{
    for (const mode_t mode : {0444u, 0400u, 0555u}) {
        SCOPED_TRACE(mode);
        Put(QStringLiteral("kept.mtvelor"), "old");
        ASSERT_EQ(::chmod(Encoded(QStringLiteral("kept.mtvelor")).constData(), mode), 0);
        EXPECT_EQ(Write(Path(QStringLiteral("kept.mtvelor")), "new"), platform::kWriteProtectedFile);
        EXPECT_EQ(Get(QStringLiteral("kept.mtvelor")), "old");
        struct stat st {};
        ASSERT_EQ(::stat(Encoded(QStringLiteral("kept.mtvelor")).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        ::chmod(Encoded(QStringLiteral("kept.mtvelor")).constData(), 0644);
    }
    // Through a link too.
    ASSERT_EQ(::chmod(Encoded(QStringLiteral("kept.mtvelor")).constData(), 0444), 0);
    Link("kept.mtvelor", QStringLiteral("link.mtvelor"));
    EXPECT_EQ(Write(Path(QStringLiteral("link.mtvelor")), "new"), platform::kWriteProtectedFile);
    EXPECT_EQ(Get(QStringLiteral("kept.mtvelor")), "old");
    EXPECT_EQ(Names(), QStringList({QStringLiteral("./kept.mtvelor"), QStringLiteral("./link.mtvelor")}));

    // A file of another user that we may not write, in a folder we may
    // write: the file's own state is the reason, not the folder's.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    Put(QStringLiteral("sub/theirs.velor"), "theirs");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(Encoded(QStringLiteral("sub")).constData(), 0777), 0);
    const QString theirs = Path(QStringLiteral("sub/theirs.velor"));
    const int result = velortest::InChild([&] {
        if (!velortest::BecomeOrdinaryUser())
            return velortest::kChildCannotSetUp;
        return Write(theirs, "mine") == platform::kWriteProtectedFile ? 0 : 1;
    });
    if (result != velortest::kChildCannotSetUp) {
        EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(Get(QStringLiteral("sub/theirs.velor")), "theirs");

    // The reason names the file, not the folder, in both languages.
    for (const int lang : {0, 1}) {
        EXPECT_NE(platform::FileErrorText(platform::kWriteProtectedFile, lang), platform::FileErrorText(EACCES, lang));
        EXPECT_NE(platform::FileErrorText(platform::kWriteProtectedFile, lang),
                  QString::fromLocal8Bit(std::strerror(EACCES)));
    }
    EXPECT_NE(platform::FileErrorText(platform::kWriteProtectedFile, 0),
              platform::FileErrorText(platform::kWriteProtectedFile, 1));
}

TEST_F(AtomicFileTest, AFolderThatCannotBeWrittenIsWrittenInPlaceOnlyWhenAsked)
{
    // Permission bits stop only an ordinary user: the writes are made by
    // one in a child process.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    Put(QStringLiteral("sub/VELOR41TFT.ini"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(Encoded(QStringLiteral("sub/VELOR41TFT.ini")).constData(), 0666), 0);
    ASSERT_EQ(::chmod(Encoded(QStringLiteral("sub")).constData(), 0555), 0);
    const ino_t inode = Inode(QStringLiteral("sub/VELOR41TFT.ini"));
    const QString path = Path(QStringLiteral("sub/VELOR41TFT.ini"));

    const int refused = velortest::InChild([&] {
        if (!velortest::BecomeOrdinaryUser())
            return velortest::kChildCannotSetUp;
        return Write(path, "new") == EACCES ? 0 : 1;
    });
    const int inPlace = velortest::InChild([&] {
        if (!velortest::BecomeOrdinaryUser())
            return velortest::kChildCannotSetUp;
        return Write(path, "new, and longer", AtomicFileWriter::LockedFolder::WriteInPlace) == 0 ? 0 : 1;
    });
    ::chmod(Encoded(QStringLiteral("sub")).constData(), 0755);
    if (refused == velortest::kChildCannotSetUp)
        GTEST_SKIP() << "running as root and cannot become an ordinary user";
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(inPlace, 0);
    EXPECT_EQ(Get(QStringLiteral("sub/VELOR41TFT.ini")), "new, and longer");
    EXPECT_EQ(Inode(QStringLiteral("sub/VELOR41TFT.ini")), inode);
    EXPECT_EQ(Names(), QStringList({QStringLiteral("./sub"), QStringLiteral("sub/VELOR41TFT.ini")}));
}

TEST_F(AtomicFileTest, AFullDiskLeavesTheFileAsItWas)
{
    // The file-size limit stands for a full disk: past it a write fails
    // with EFBIG. Both roads: a new file renamed over the old one, and a
    // file with another name written in place.
    Put(QStringLiteral("single.velor"), QByteArray(4096, 's'));
    Put(QStringLiteral("linked.velor"), QByteArray(4096, 'l'));
    ASSERT_EQ(::link(Encoded(QStringLiteral("linked.velor")).constData(), Encoded(QStringLiteral("other.velor")).constData()),
              0);
    const QStringList before = Names();
    for (const char *name : {"single.velor", "linked.velor"}) {
        SCOPED_TRACE(name);
        const QString path = Path(QString::fromLatin1(name));
        const int result = velortest::InChild([&] {
            velortest::LimitFileSize(16 * 1024);
            return Write(path, QByteArray(64 * 1024, 'n')) == EFBIG ? 0 : 1;
        });
        EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(Get(QStringLiteral("single.velor")), QByteArray(4096, 's'));
    EXPECT_EQ(Get(QStringLiteral("linked.velor")), QByteArray(4096, 'l'));
    EXPECT_EQ(Get(QStringLiteral("other.velor")), QByteArray(4096, 'l'));
    EXPECT_EQ(Names(), before);
}

// ---- Temporary files ------------------------------------------------------------------

// A writer in a child process, stopped in the middle of its write (half of
// its bytes written) until it is killed.
class StoppedWriter {
public:
    StoppedWriter(const QString &path, const QByteArray &bytes, bool namedTemporary)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(hold_) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(hold_[1]);
            platform::UseNamedTemporaryFiles(namedTemporary);
            AtomicFileWriter out(path);
            const char state = out.Open() && out.Write(bytes.left(bytes.size() / 2)) ? 'w' : 'f';
            (void)!::write(ready[1], &state, 1);
            char c;
            (void)!::read(hold_[0], &c, 1); // until killed
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold_[0]);
        char state = 0;
        ready_ = pid_ > 0 && ::read(ready[0], &state, 1) == 1 && state == 'w';
        ::close(ready[0]);
    }
    ~StoppedWriter()
    {
        Kill();
        ::close(hold_[1]);
    }
    StoppedWriter(const StoppedWriter &) = delete;
    StoppedWriter &operator=(const StoppedWriter &) = delete;

    bool Ready() const { return ready_; }
    // Killed with SIGKILL, and waited for.
    void Kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int hold_[2] = {-1, -1};
    bool ready_ = false;
};

TEST_F(AtomicFileTest, AWriterKilledHalfWayLeavesTheOldFileAndNothingElse)
{
    const QByteArray old(4096, 'o');
    Put(QStringLiteral("site.velor"), old);
    StoppedWriter writer(Path(QStringLiteral("site.velor")), QByteArray(1 << 20, 'n'), false);
    ASSERT_TRUE(writer.Ready());
    // While it writes, its file has no name (where the file system has
    // unnamed files).
    if (UnnamedFiles()) {
        EXPECT_EQ(Names(), QStringList{QStringLiteral("./site.velor")});
    }
    writer.Kill();
    EXPECT_EQ(Get(QStringLiteral("site.velor")), old);
    // Whatever the file system: after the next write in the folder nothing
    // of the killed writer is left.
    EXPECT_EQ(Write(Path(QStringLiteral("other.ini")), "x"), 0);
    EXPECT_EQ(Names(), QStringList({QStringLiteral("./other.ini"), QStringLiteral("./site.velor")}));
}

TEST_F(AtomicFileTest, ALeftoverTemporaryIsRemovedByTheNextWriteButNeverALiveOne)
{
    // Where the file system has no unnamed files, a writer's temporary file
    // has its name all along.
    const QByteArray old(4096, 'o');
    Put(QStringLiteral("site.velor"), old);
    StoppedWriter killed(Path(QStringLiteral("site.velor")), QByteArray(1 << 20, 'n'), true);
    ASSERT_TRUE(killed.Ready());
    const QStringList killedsFile = Temporaries();
    ASSERT_EQ(killedsFile.size(), 1) << Names().join(u' ').toStdString();
    EXPECT_LE(killedsFile[0].size(), 24);

    // A write of this process, and one of another instance at the same
    // moment, while the writer lives: its file stays.
    StoppedWriter live(Path(QStringLiteral("other.velor")), QByteArray(1 << 20, 'l'), true);
    ASSERT_TRUE(live.Ready());
    const QStringList both = Temporaries();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(Write(Path(QStringLiteral("settings.ini")), "a"), 0);
    EXPECT_EQ(Temporaries(), both);

    // Files that are not ours stay too: another name pattern, another
    // user's file of our pattern (as root only), a folder.
    Put(QStringLiteral("site.velor.tmp.123.0"), "an older program's");
    Put(QStringLiteral(".velor-short.tmp"), "someone's");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".velor-0123456789.tmp")));
    QStringList kept = {QStringLiteral(".velor-0123456789.tmp"), QStringLiteral(".velor-short.tmp"),
                        QStringLiteral("site.velor.tmp.123.0")};
    if (::geteuid() == 0) {
        Put(QStringLiteral(".velor-abcdefghij.tmp"), "another user's");
        ASSERT_EQ(::chown(Encoded(QStringLiteral(".velor-abcdefghij.tmp")).constData(), 65534, 65534), 0);
        kept << QStringLiteral(".velor-abcdefghij.tmp");
    }

    // Killed: its file is a leftover, which the next write removes.
    killed.Kill();
    EXPECT_EQ(Get(QStringLiteral("site.velor")), old);
    EXPECT_TRUE(Temporaries().contains(killedsFile[0]));
    EXPECT_EQ(Write(Path(QStringLiteral("settings.ini")), "b"), 0);
    const QStringList left = Temporaries();
    EXPECT_FALSE(left.contains(killedsFile[0]));
    EXPECT_EQ(left.size(), kept.size() - 2); // the live writer's, another user's
    live.Kill();
    EXPECT_EQ(Write(Path(QStringLiteral("settings.ini")), "c"), 0);
    // The writers' targets: the old file, and no new one.
    QStringList expected = {QStringLiteral("./settings.ini"), QStringLiteral("./site.velor")};
    for (const QString &name : kept)
        expected << QStringLiteral("./") + name;
    expected.sort();
    EXPECT_EQ(Names(), expected) << Names().join(u' ').toStdString();
    EXPECT_EQ(Get(QStringLiteral("settings.ini")), "c");
}

TEST_F(AtomicFileTest, ANameAsLongAsTheFileSystemTakesIsWritten)
{
    // 255 bytes is the longest name; a temporary name built on the
    // target's would be longer.
    const QString cases[] = {
        QString(250, u'a'),
        QString(125, QChar(0x0436)), // 125 Cyrillic letters, 250 bytes
        QString(122, QChar(0x0436)) + QStringLiteral(".velor"), // 250 bytes
        QString(255, u'b'),
    };
    for (const QString &name : cases) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        ASSERT_LE(QFile::encodeName(name).size(), 255);
        // A new file, then the same file again.
        EXPECT_EQ(Write(Path(name), "first"), 0);
        EXPECT_EQ(Write(Path(name), "second"), 0);
        EXPECT_EQ(Get(name), "second");
        EXPECT_EQ(Names(), QStringList{QStringLiteral("./") + name});
        QFile::remove(Path(name));
    }
}

TEST_F(AtomicFileTest, AFolderThatCanBeWrittenButNotListedTakesTheWrite)
{
    // Mode 0300: a drop folder. The new file is put in place; that the
    // folder cannot be opened to flush it afterwards fails nothing.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    Put(QStringLiteral("sub/site.velor"), "old");
    const QByteArray folder = Encoded(QStringLiteral("sub"));
    ASSERT_EQ(::chmod(folder.constData(), 0300), 0);
    int result = -1;
    bool listed = true;
    {
        velortest::PermissionBitsCount asUser;
        if (!asUser.Counting()) {
            ::chmod(folder.constData(), 0755);
            GTEST_SKIP() << "permission bits cannot be made to count for this process";
        }
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
        listed = fd >= 0;
        if (fd >= 0)
            ::close(fd);
        result = Write(Path(QStringLiteral("sub/site.velor")), "new");
        if (result == 0)
            result = Write(Path(QStringLiteral("sub/new.velor")), "made");
    }
    ::chmod(folder.constData(), 0755);
    EXPECT_FALSE(listed);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Get(QStringLiteral("sub/site.velor")), "new");
    EXPECT_EQ(Get(QStringLiteral("sub/new.velor")), "made");
    EXPECT_EQ(Names(), QStringList({QStringLiteral("./sub"), QStringLiteral("sub/new.velor"),
                                    QStringLiteral("sub/site.velor")}));
}

} // namespace
