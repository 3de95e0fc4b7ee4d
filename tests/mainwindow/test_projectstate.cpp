// The project state without a window: the busy scope (one holder at a
// time, released with its scope, safe when the scope outlives its slot),
// the one road for a new archive, and the comments kept until written.

#include <gtest/gtest.h>

#include "common/SampleArchive.h"
#include "mainwindow/ProjectState.h"

#include "archive/ArchiveStore.h"
#include "archive/CommentFile.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

TEST(BusyScope, OneHolderAtATimeUntilItsScopeGoes)
{
    BusySlot slot;
    std::vector<int> released;
    slot.Released = [&](int command) { released.push_back(command); };
    {
        BusyScope first = slot.TryTake(3);
        ASSERT_TRUE(first);
        EXPECT_EQ(slot.Holder(), 3);
        EXPECT_FALSE(slot.TryTake(4));
        EXPECT_EQ(slot.Holder(), 3) << "a refusal changes nothing";

        // Moved on (the read keeps its scope past its handler): still held.
        BusyScope kept = std::move(first);
        EXPECT_FALSE(first);
        EXPECT_TRUE(kept);
        EXPECT_TRUE(slot.Holds(kept));
        EXPECT_TRUE(released.empty());
    }
    EXPECT_FALSE(slot.Busy());
    EXPECT_EQ(released, std::vector<int>({3}));
    BusyScope next = slot.TryTake(4);
    EXPECT_TRUE(next);
    next.Release();
    next.Release(); // once only
    EXPECT_EQ(released, std::vector<int>({3, 4}));
}

TEST(BusyScope, AScopeMayOutliveItsSlot)
{
    BusyScope scope;
    {
        BusySlot slot;
        scope = slot.TryTake();
        ASSERT_TRUE(scope);
    }
    EXPECT_FALSE(scope);
    scope.Release();
}

class ProjectStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive::Archive() = *velortest::ChainStore529(); // series numbered 4, 2, 7
        project.hooks.ShowTitle = [this] { calls << QStringLiteral("title"); };
        project.hooks.ShowArchive = [this] { calls << QStringLiteral("tables"); };
        project.hooks.Released = [this](ArchiveCommand command) { released.push_back(command); };
    }
    void TearDown() override { archive::Archive() = archive::ArchiveStore{}; }

    ProjectState project;
    QStringList calls;
    std::vector<ArchiveCommand> released;
};

// The window learns of every end, the comment write's included (a refusal
// that named it goes with it).
TEST_F(ProjectStateTest, EveryCommandThatLetsTheArchiveGoIsTold)
{
    for (ArchiveCommand command : {ArchiveCommand::Save, ArchiveCommand::CommentWrite, ArchiveCommand::Read}) {
        ArchiveBusy busy = project.TryTake(command);
        ASSERT_TRUE(busy);
        EXPECT_EQ(project.Holder(), command);
    }
    EXPECT_EQ(released,
              std::vector<ArchiveCommand>({ArchiveCommand::Save, ArchiveCommand::CommentWrite, ArchiveCommand::Read}));
    EXPECT_EQ(BusyTextEntry(ArchiveCommand::CloseQuery), BusyTextEntry(ArchiveCommand::Save));
}

TEST_F(ProjectStateTest, ANewArchiveComesWholeAndDropsTheOldOnesComments)
{
    project.KeepComment(QStringLiteral("4"), QStringLiteral("old archive"));
    ArchiveBusy busy = project.TryTake(ArchiveCommand::Open);
    auto store = std::make_shared<archive::ArchiveStore>();
    velortest::PlaceSeries(*store, {1}, {velortest::SampleSeries(3, {20.0f})}); // numbered 4 as well
    project.ShowNewArchive(busy, store, QStringLiteral("/p/new.velor"), QStringLiteral("/t/Comment.ini"), false);

    EXPECT_EQ(archive::Archive().RecordCount, 1u);
    EXPECT_EQ(project.ProjectPath(), QStringLiteral("/p/new.velor"));
    EXPECT_EQ(project.CommentPath(), QStringLiteral("/t/Comment.ini"));
    EXPECT_FALSE(project.DataChanged());
    EXPECT_FALSE(project.HasPendingComments());
    EXPECT_EQ(calls, QStringList({QStringLiteral("title"), QStringLiteral("tables")}));
}

TEST_F(ProjectStateTest, KeptCommentsAreShownUntilWrittenAndGoWithTheirSeries)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    project.KeepComment(QStringLiteral("2"), QStringLiteral("first\nsecond"));
    project.KeepComment(QStringLiteral("7"), QStringLiteral("gone soon"));
    // As the comment file would give it back.
    EXPECT_EQ(project.Comment(archive::Archive(), 1), QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(project.Comment(archive::Archive(), 0), QString());
    EXPECT_TRUE(project.HasUnreportedComments());

    // Series numbered 7 deleted: its kept comment goes.
    project.CommentsDeleted({QStringLiteral("7")}, true);
    EXPECT_EQ(project.PendingComments().size(), 1);

    // Without a folder nothing is written, and the comment stays.
    ArchiveBusy busy = project.TryTake(ArchiveCommand::CommentWrite);
    int error = -1;
    EXPECT_EQ(project.WritePendingComments(busy, [] { return QString(); }, &error),
              ProjectState::CommentWriteResult::NoFolder);
    EXPECT_TRUE(project.HasPendingComments());
    // With one, the comment file is made and holds it.
    EXPECT_EQ(project.WritePendingComments(busy, [&] { return folder.path(); }, &error),
              ProjectState::CommentWriteResult::Written);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(project.HasPendingComments());
    EXPECT_EQ(project.CommentPath(), archive::CommentFilePath(folder.path()));
    EXPECT_EQ(project.Comment(archive::Archive(), 1), QStringLiteral("first\r\nsecond"));

    // A deletion whose comment file could not lose the key keeps its
    // removal pending: the comment is not shown and not carried.
    project.CommentsDeleted({QStringLiteral("2")}, false);
    EXPECT_EQ(project.Comment(archive::Archive(), 1), QString());
    ASSERT_EQ(project.PendingComments().size(), 1);
    EXPECT_TRUE(project.PendingComments()[0].Text.isEmpty());
    EXPECT_FALSE(project.HasUnreportedComments());
}

} // namespace
