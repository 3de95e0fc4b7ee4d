// Inputs the archive refuses at once instead of reading them at length or
// waiting on them: a project whose comment part claims more than comments
// ever take, and a named pipe or a device where a project or a comment file
// should be.

#include <gtest/gtest.h>

#include "archive/ArchiveStore.h"
#include "archive/CommentFile.h"
#include "archive/ProjectFile.h"
#include "archive/SeriesOps.h"
#include "common/PipeGuard.h"
#include "platform/IniFile.h"
#include "support_records.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

using archive::ProjectReadStatus;
using archive::ProjectWriteStatus;

namespace {

// A project file of an empty archive whose header claims commentLength
// bytes of comments and whose length matches the claim (the comment bytes
// are zeros, the file sparse where it can be).
void writeProject(const QString &path, std::uint32_t commentLength)
{
    QByteArray header("VELOR-4.1TFT", 13);
    header.append(QByteArray(12, '\0'));
    const std::uint32_t sizes[] = {4232, 8192000, commentLength};
    std::memcpy(header.data() + 13, sizes, sizeof sizes);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(header), header.size());
    ASSERT_TRUE(f.resize(static_cast<qint64>(archive::kProjectFixedBytes) + commentLength));
}

TEST(ProjectBounds, ACommentPartAbove16MiBIsDamaged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.velor"));
    struct Case {
        std::uint32_t commentLength;
        ProjectReadStatus status;
    };
    const Case cases[] = {
        {16u << 20, ProjectReadStatus::Read},          // the largest comment part
        {(16u << 20) + 1, ProjectReadStatus::Damaged}, // one byte more
        {17u << 20, ProjectReadStatus::Damaged},
        {256u << 20, ProjectReadStatus::Damaged},      // accepted by earlier versions
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.commentLength);
        writeProject(path, c.commentLength);
        const archive::ProjectReadResult result = archive::ReadProjectFile(path);
        EXPECT_EQ(result.Status, c.status);
        EXPECT_EQ(result.Store != nullptr, c.status == ProjectReadStatus::Read);
        EXPECT_EQ(result.Comments.size(), c.status == ProjectReadStatus::Read ? qsizetype(c.commentLength) : 0);
    }

    // Nor is a comment file that large saved into a project.
    const QString comments = dir.filePath(QStringLiteral("Comment.ini"));
    QFile f(comments);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize((16 << 20) + 1));
    f.close();
    const auto store = testsupport::NewStore();
    const QString target = dir.filePath(QStringLiteral("saved.velor"));
    // Refused for what it is, not as a failed write.
    EXPECT_EQ(archive::SaveProjectFile(target, *store, comments), ProjectWriteStatus::CommentsTooLarge);
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST(ProjectBounds, APipeOrADeviceIsDamagedAtOnce)
{
    QTemporaryDir dir;
    velortest::PipeGuard pipe(dir.filePath(QStringLiteral("pipe.velor")));
    ASSERT_TRUE(pipe.Made());
    for (const QString &path : {pipe.Path(), QStringLiteral("/dev/zero"), QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(path.toStdString());
        const archive::ProjectReadResult result = archive::ReadProjectFile(path);
        EXPECT_EQ(result.Status, ProjectReadStatus::Damaged);
        EXPECT_EQ(result.Store, nullptr);
    }
    EXPECT_FALSE(pipe.Fired());
    // A folder still cannot be opened (the window asks for another file).
    EXPECT_EQ(archive::ReadProjectFile(dir.path()).Status, ProjectReadStatus::CannotOpen);
}

TEST(CommentBounds, APipeAsTheCommentFileIsNeverWaitedOnNorReplaced)
{
    QTemporaryDir dir;
    velortest::PipeGuard pipe(archive::CommentFilePath(dir.path()));
    ASSERT_TRUE(pipe.Made());
    const QString commentPath = pipe.Path();
    auto store = testsupport::NewStore();
    for (std::uint16_t slot : {0, 1, 2})
        store->Data[slot] = testsupport::MakeSeries({20.0f});
    testsupport::LinkSlots(*store, {0, 1, 2});

    EXPECT_EQ(archive::GetComment(commentPath, *store, 0), QString());
    EXPECT_THROW(archive::SetComment(commentPath, *store, 0, QStringLiteral("text")), platform::IniError);
    EXPECT_EQ(archive::ReadCommentFileBytes(commentPath), std::nullopt);
    EXPECT_FALSE(archive::PlaceCommentFile(commentPath, "[Comment]\r\n1=x\r\n"));
    const QString target = dir.filePath(QStringLiteral("saved.velor"));
    EXPECT_EQ(archive::SaveProjectFile(target, *store, commentPath), ProjectWriteStatus::WriteFailed);
    EXPECT_FALSE(QFileInfo::exists(target));

    // Deleting series goes on; the comments are reported as not updated.
    const archive::SeriesDeletion done = archive::DeleteSeriesRange(*store, 0, 1, commentPath);
    EXPECT_EQ(done.Deleted, 2u);
    EXPECT_FALSE(done.CommentsUpdated);

    EXPECT_FALSE(pipe.Fired());
    EXPECT_TRUE(pipe.StillAPipe());
}

} // namespace
