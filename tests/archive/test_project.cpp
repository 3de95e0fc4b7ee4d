// Project files: what is refused on opening (and that a refusal changes
// nothing), byte-exact round trips with the comments inside, and saves that
// fail part-way leaving the old file as it was.

#include <gtest/gtest.h>

#include <ostream>

#include "archive/ArchiveStore.h"
#include "archive/CommentFile.h"
#include "archive/ProjectFile.h"
#include "common/ChildProcess.h"
#include "common/PermissionBits.h"
#include "platform/TextCodec.h"
#include "support_records.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using archive::ArchiveStore;
using archive::ProjectReadStatus;
using archive::ProjectWriteStatus;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void putU32(QByteArray &bytes, qsizetype offset, std::uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// An archive of three series in slots 5, 2 and 9 (in this order), with the
// bytes of an earlier archive left in slot 700 and in the index's spare
// bytes, as the instrument and the Windows-era program leave them.
std::unique_ptr<ArchiveStore> sampleStore()
{
    auto store = testsupport::NewStore();
    const std::uint16_t numbers[] = {11, 4, 11};
    const std::uint16_t order[] = {5, 2, 9};
    for (int i = 0; i < 3; ++i) {
        store->Data[order[i]] = testsupport::MakeSeries({20.0f + i, 21.0f + i, 22.0f + i, 23.0f + i});
        store->Data[order[i]].SeriesNumber = numbers[i];
    }
    testsupport::LinkSlots(*store, {5, 2, 9});
    auto stale = reinterpret_cast<unsigned char *>(&store->Data[700]);
    for (std::size_t i = 0; i < sizeof(archive::ArchiveRecord); ++i)
        stale[i] = static_cast<unsigned char>(i * 7 + 3);
    store->Index.Next[700] = 701;
    store->Index.Reserved4228[0] = 0xA5;
    store->Index.Reserved4228[3] = 0x5A;
    return store;
}

// A comment file as the Windows-era program writes it: Windows-1251 text,
// CR LF line ends, 0x01 for the memo's line breaks.
QByteArray windowsCommentFile()
{
    return QByteArray("[Comment]\r\n12=") + platform::toCp1251(u"Опора 3, ось Б") + "\x01" +
           platform::toCp1251(u"второй этаж") + "\r\n5=north wall\r\n";
}

// A project file built byte by byte the way the layout lays it out.
QByteArray projectBytes(const ArchiveStore &store, const QByteArray &comments)
{
    QByteArray bytes("VELOR-4.1TFT", 13); // with its zero byte
    bytes.append(QByteArray(12, '\0'));
    putU32(bytes, 13, 4232);
    putU32(bytes, 17, 8192000);
    putU32(bytes, 21, static_cast<std::uint32_t>(comments.size()));
    const auto index = archive::IndexBytes(store);
    const auto data = archive::DataBytes(store);
    bytes.append(reinterpret_cast<const char *>(index.data()), static_cast<qsizetype>(index.size()));
    bytes.append(reinterpret_cast<const char *>(data.data()), static_cast<qsizetype>(data.size()));
    bytes.append(comments);
    return bytes;
}

// Archive, which a refused opening must leave as it was, holds an archive
// of its own during these tests.
class ProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto before = testsupport::NewStore();
        before->Data[0] = testsupport::MakeSeries({30.0f, 31.0f});
        testsupport::LinkSlots(*before, {0});
        archive::Archive() = *before;
        snapshot = std::move(before);
    }
    void TearDown() override { archive::Archive() = *testsupport::NewStore(); }

    bool archiveUnchanged() const
    {
        return std::memcmp(&archive::Archive(), snapshot.get(), sizeof(ArchiveStore)) == 0;
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    std::unique_ptr<ArchiveStore> snapshot;
};

// ---------------------------------------------------------------------------
// Saving where the file system sets limits

// A project whose name is as long as the file system takes (250 bytes: 122
// Cyrillic letters and ".velor", or ASCII) is saved again.
TEST_F(ProjectFileTest, ANameOf250BytesIsSavedAgain)
{
    const QString names[] = {QString(122, QChar(0x043F)) + QStringLiteral(".velor"),
                             QString(244, u'p') + QStringLiteral(".velor")};
    const auto store = sampleStore();
    for (const QString &name : names) {
        const QString project = dir.filePath(name);
        ASSERT_EQ(QFile::encodeName(name).size(), 250);
        writeAll(project, projectBytes(*testsupport::NewStore(), {}));
        int error = -1;
        EXPECT_EQ(archive::SaveProjectFile(project, *store, QString(), &error), ProjectWriteStatus::Written);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(readAll(project), projectBytes(*store, {}));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        QFile::remove(project);
    }
}

// A folder that may be written and searched but not listed (mode 0300, a
// drop folder): the new project is in place, so the save is a save, though
// the folder cannot be opened to flush it afterwards.
TEST_F(ProjectFileTest, ASaveIntoAFolderThatCannotBeListedIsASave)
{
    const QString folder = path("drop");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString project = folder + QStringLiteral("/site.velor");
    writeAll(project, projectBytes(*testsupport::NewStore(), {}));
    const QString commentPath = path("Comment.ini");
    writeAll(commentPath, "[Comment]\r\n1=kept\r\n");
    const QByteArray encoded = QFile::encodeName(folder);
    ASSERT_EQ(::chmod(encoded.constData(), 0300), 0);
    ProjectWriteStatus status = ProjectWriteStatus::WriteFailed;
    int error = -1;
    {
        velortest::PermissionBitsCount asUser;
        if (!asUser.Counting()) {
            ::chmod(encoded.constData(), 0755);
            GTEST_SKIP() << "permission bits cannot be made to count for this process";
        }
        status = archive::SaveProjectFile(project, *sampleStore(), commentPath,
                                          {{QStringLiteral("2"), QStringLiteral("pending")}}, &error);
    }
    ::chmod(encoded.constData(), 0755);
    EXPECT_EQ(status, ProjectWriteStatus::Written);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(readAll(project), projectBytes(*sampleStore(), "[Comment]\r\n1=kept\r\n2=pending\r\n"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("site.velor")});
}

// ---------------------------------------------------------------------------
// Opening

struct OpenCase {
    const char *name;
    std::function<void(QByteArray &)> damage;
    ProjectReadStatus status;
};

void PrintTo(const OpenCase &c, std::ostream *os)
{
    *os << c.name;
}

class OpenRefusal : public ProjectFileTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenRefusal, IsRefusedAndChangesNothing)
{
    const OpenCase &c = GetParam();
    auto store = sampleStore();
    QByteArray bytes = projectBytes(*store, windowsCommentFile());
    c.damage(bytes);
    const QString file = path("damaged.velor");
    writeAll(file, bytes);

    const archive::ProjectReadResult result = archive::ReadProjectFile(file);
    EXPECT_EQ(result.Status, c.status);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.Store, nullptr);
    EXPECT_TRUE(result.Comments.isEmpty());
    EXPECT_TRUE(archiveUnchanged());
}

const std::uint32_t kCommentBytes = static_cast<std::uint32_t>(windowsCommentFile().size());

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenRefusal,
    ::testing::Values(
        OpenCase{"SignatureOneLetterOff", [](QByteArray &b) { b[8] = '2'; }, ProjectReadStatus::Damaged},
        // Compared as a zero-terminated string: a longer text is another one.
        OpenCase{"SignatureNotEnded", [](QByteArray &b) { b[12] = 'X'; }, ProjectReadStatus::Damaged},
        OpenCase{"OneByteLonger", [](QByteArray &b) { b.append('\0'); }, ProjectReadStatus::Damaged},
        OpenCase{"OneByteShorter", [](QByteArray &b) { b.chop(1); }, ProjectReadStatus::Damaged},
        OpenCase{"IndexSizeWrong", [](QByteArray &b) { putU32(b, 13, 4233); }, ProjectReadStatus::Damaged},
        OpenCase{"DataSizeWrong", [](QByteArray &b) { putU32(b, 17, 8000 * 1023); }, ProjectReadStatus::Damaged},
        OpenCase{"TruncatedInHeader", [](QByteArray &b) { b.truncate(24); }, ProjectReadStatus::Damaged},
        OpenCase{"TruncatedInRecords", [](QByteArray &b) { b.truncate(100000); }, ProjectReadStatus::Damaged},
        OpenCase{"EmptyFile", [](QByteArray &b) { b.clear(); }, ProjectReadStatus::Damaged},
        OpenCase{"CommentLengthHuge", [](QByteArray &b) { putU32(b, 21, 0xFFFFFFFFu); },
                 ProjectReadStatus::Damaged},
        // N + 8,196,257 wraps in 32 bits to the file's real length.
        OpenCase{"CommentLengthWrapping32Bits",
                 [](QByteArray &b) { putU32(b, 21, kCommentBytes - 8196257u); }, ProjectReadStatus::Damaged},
        OpenCase{"CommentLengthOneTooMany", [](QByteArray &b) { putU32(b, 21, kCommentBytes + 1); },
                 ProjectReadStatus::Damaged}),
    [](const ::testing::TestParamInfo<OpenCase> &info) { return std::string(info.param.name); });

TEST_F(ProjectFileTest, MissingFileOrFolderCannotBeOpened)
{
    for (const QString &name : {path("missing.velor"), dir.path(), QString()}) {
        const archive::ProjectReadResult result = archive::ReadProjectFile(name);
        EXPECT_EQ(result.Status, ProjectReadStatus::CannotOpen) << name.toStdString();
        EXPECT_EQ(result.Store, nullptr);
    }
    EXPECT_TRUE(archiveUnchanged());
}

TEST_F(ProjectFileTest, EmptyArchiveWithoutCommentsOpens)
{
    const QString file = path("empty.velor");
    writeAll(file, projectBytes(*testsupport::NewStore(), {}));
    const archive::ProjectReadResult result = archive::ReadProjectFile(file);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.Store->RecordCount, 0u);
    EXPECT_TRUE(result.Comments.isEmpty());
    EXPECT_TRUE(archiveUnchanged()) << "reading applies nothing by itself";
}

// A file of the Windows-era program: the chain order, the stale slot, the
// spare index bytes and the comments all arrive as they were written.
TEST_F(ProjectFileTest, WindowsEraFileOpensWhole)
{
    auto store = sampleStore();
    const QString file = path("windows.velor");
    writeAll(file, projectBytes(*store, windowsCommentFile()));

    const archive::ProjectReadResult result = archive::ReadProjectFile(file);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.Store->RecordCount, 3u);
    EXPECT_EQ(testsupport::WalkOrder(*result.Store), (std::vector<std::uint16_t>{5, 2, 9}));
    EXPECT_EQ(std::memcmp(&result.Store->Index, &store->Index, sizeof store->Index), 0);
    EXPECT_EQ(std::memcmp(result.Store->Data, store->Data, sizeof store->Data), 0);
    EXPECT_EQ(result.Comments, windowsCommentFile());

    QTemporaryDir temp;
    const QString commentPath = archive::CommentFilePath(temp.path());
    ASSERT_TRUE(archive::PlaceCommentFile(commentPath, result.Comments));
    EXPECT_EQ(readAll(commentPath), windowsCommentFile());
    // Series 0 and 2 carry number 12 and share the comment; series 1 is 5.
    EXPECT_EQ(archive::GetComment(commentPath, *result.Store, 0), QStringLiteral("Опора 3, ось Б\r\nвторой этаж"));
    EXPECT_EQ(archive::GetComment(commentPath, *result.Store, 2), archive::GetComment(commentPath, *result.Store, 0));
    EXPECT_EQ(archive::GetComment(commentPath, *result.Store, 1), QStringLiteral("north wall"));
}

// ---------------------------------------------------------------------------
// Saving

TEST_F(ProjectFileTest, SavedFileHasTheLayoutAndOpensBackByteForByte)
{
    auto store = sampleStore();
    const QString file = path("site.velor");
    ASSERT_EQ(archive::WriteProjectFile(file, *store, windowsCommentFile()), ProjectWriteStatus::Written);

    const QByteArray saved = readAll(file);
    EXPECT_EQ(saved, projectBytes(*store, windowsCommentFile()));
    EXPECT_EQ(saved.left(25), QByteArray("VELOR-4.1TFT\0\x88\x10\0\0\0\0\x7D\0", 21) +
                                  QByteArray(reinterpret_cast<const char *>(&kCommentBytes), 4));

    // Open, then save what was opened: the same bytes again.
    const archive::ProjectReadResult opened = archive::ReadProjectFile(file);
    ASSERT_TRUE(opened.ok());
    const QString again = path("again.velor");
    ASSERT_EQ(archive::WriteProjectFile(again, *opened.Store, opened.Comments), ProjectWriteStatus::Written);
    EXPECT_EQ(readAll(again), saved);
}

// The way the program goes: comments written through the comment file,
// saved with the project, opened into another instance's folder.
TEST_F(ProjectFileTest, CommentsSurviveSaveAndReopen)
{
    auto store = sampleStore();
    QTemporaryDir first;
    const QString commentPath = archive::CommentFilePath(first.path());
    ASSERT_TRUE(archive::SetComment(commentPath, *store, 1, QStringLiteral("трещина\nу основания")));
    ASSERT_TRUE(archive::SetComment(commentPath, *store, 2, QStringLiteral("repeat")));

    const QString file = path("commented.velor");
    ASSERT_EQ(archive::SaveProjectFile(file, *store, commentPath), ProjectWriteStatus::Written);
    EXPECT_EQ(QFileInfo(file).size(), qint64(8196257) + QFileInfo(commentPath).size());

    const archive::ProjectReadResult opened = archive::ReadProjectFile(file);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.Comments, readAll(commentPath));

    QTemporaryDir second;
    const QString reopened = archive::CommentFilePath(second.path());
    ASSERT_TRUE(archive::PlaceCommentFile(reopened, opened.Comments));
    EXPECT_EQ(archive::GetComment(reopened, *opened.Store, 1), QStringLiteral("трещина\r\nу основания"));
    EXPECT_EQ(archive::GetComment(reopened, *opened.Store, 0), QStringLiteral("repeat")) << "same number as 2";

    const QString resaved = path("resaved.velor");
    ASSERT_EQ(archive::SaveProjectFile(resaved, *opened.Store, reopened), ProjectWriteStatus::Written);
    EXPECT_EQ(readAll(resaved), readAll(file));
}

TEST_F(ProjectFileTest, SaveKeepsTheFilesPermissionsAndNoComments)
{
    auto store = sampleStore();
    const QString file = path("mode.velor");
    writeAll(file, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    ASSERT_EQ(archive::SaveProjectFile(file, *store, QString()), ProjectWriteStatus::Written);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readAll(file), projectBytes(*store, {})) << "no comment path: N = 0";

    // A comment path whose file was never written carries no comments.
    ASSERT_EQ(archive::SaveProjectFile(file, *store, path("none/Comment.ini")), ProjectWriteStatus::Written);
    EXPECT_EQ(readAll(file), projectBytes(*store, {}));
}

class SaveFailure : public ProjectFileTest {
protected:
    void SetUp() override
    {
        ProjectFileTest::SetUp();
        target = path("kept.velor");
        old = projectBytes(*sampleStore(), "[Comment]\r\n1=old\r\n");
        writeAll(target, old);
    }
    // The old file as it was, and nothing else left in the folder.
    void expectOldFileOnly()
    {
        EXPECT_EQ(readAll(target), old);
        QStringList expected = extra;
        expected << QStringLiteral("kept.velor");
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase),
                  expected);
    }

    QString target;
    QByteArray old;
    QStringList extra;
};

TEST_F(SaveFailure, NoFileCanBeMadeThere)
{
    // A folder that is a regular file.
    EXPECT_EQ(archive::WriteProjectFile(target + "/inner.velor", *testsupport::NewStore(), {}),
              ProjectWriteStatus::CannotCreate);
    EXPECT_EQ(archive::WriteProjectFile(path("gone/x.velor"), *testsupport::NewStore(), {}),
              ProjectWriteStatus::CannotCreate);
    expectOldFileOnly();
}

// The disk fills up part-way: the file size limit makes the write of the
// records fail after 1 MB, as a full disk would.
TEST_F(SaveFailure, WriteFailingPartWayKeepsTheOldFile)
{
    auto store = sampleStore();
    store->Data[3].SeriesNumber = 99;
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const ProjectWriteStatus status = archive::WriteProjectFile(target, *store, "[Comment]\r\n1=new\r\n");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(status, ProjectWriteStatus::WriteFailed);
    expectOldFileOnly();
}

// The file-size limit (ulimit -f) below the project's size, with SIGXFSZ
// as the program sets it at its start (this test does not touch it): the
// save fails with EFBIG, the process goes on, the old file stays whole and
// no temporary file is left; comments the comment file could not take
// included.
TEST_F(SaveFailure, AFileSizeLimitFailsTheSaveAndTheProgramGoesOn)
{
    const QString commentPath = path("Comment.ini");
    writeAll(commentPath, "[Comment]\r\n1=kept\r\n");
    extra << QStringLiteral("Comment.ini");
    const archive::CommentEdits edits{{QStringLiteral("2"), QStringLiteral("pending")}};
    for (const bool withEdits : {false, true}) {
        SCOPED_TRACE(withEdits);
        const int result = velortest::InChild([&] {
            velortest::LimitFileSize(1 << 20);
            int error = 0;
            const ProjectWriteStatus status = archive::SaveProjectFile(
                target, *sampleStore(), commentPath, withEdits ? edits : archive::CommentEdits(), &error);
            return status == ProjectWriteStatus::WriteFailed && error == EFBIG ? 0 : 1;
        });
        EXPECT_EQ(result, 0) << "-1: the process was ended by a signal";
        expectOldFileOnly();
    }
}

TEST_F(SaveFailure, FolderOrReadOnlyFileIsNotReplaced)
{
    const QString folder = path("folder.velor");
    ASSERT_TRUE(QDir().mkdir(folder));
    extra << QStringLiteral("folder.velor");
    EXPECT_EQ(archive::WriteProjectFile(folder, *sampleStore(), {}), ProjectWriteStatus::CannotCreate);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    if (::geteuid() != 0) { // the superuser may write any file
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
        EXPECT_EQ(archive::WriteProjectFile(target, *testsupport::NewStore(), {}), ProjectWriteStatus::CannotCreate);
    }
    expectOldFileOnly();
}

// A comment file that is there but cannot be read must not give a project
// saved without its comments.
TEST_F(SaveFailure, UnreadableCommentFileFailsTheSave)
{
    const QString notAFile = path("Comment.ini");
    ASSERT_TRUE(QDir().mkdir(notAFile));
    extra << QStringLiteral("Comment.ini");
    EXPECT_FALSE(archive::ReadCommentFileBytes(notAFile).has_value());
    EXPECT_EQ(archive::SaveProjectFile(target, *sampleStore(), notAFile), ProjectWriteStatus::WriteFailed);
    expectOldFileOnly();
}

} // namespace
