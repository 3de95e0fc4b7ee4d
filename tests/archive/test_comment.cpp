// The comment file: how texts are stored, which series share a key, and
// the bytes that travel inside project files.

#include <gtest/gtest.h>

#include <ostream>

#include "archive/CommentFile.h"
#include "archive/ProjectFile.h"
#include "platform/TextCodec.h"
#include "support_records.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct EscapeCase {
    const char *name;
    QString text;    // as the memo gives it
    QString stored;  // the value in the file
    QString shown;   // as it comes back
};

// The case's name, for the test lists (not its bytes).
[[maybe_unused]] void PrintTo(const EscapeCase &c, std::ostream *os)
{
    *os << c.name;
}

class CommentEscaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(CommentEscaping, StoredAndShownAgain)
{
    const EscapeCase &c = GetParam();
    EXPECT_EQ(archive::EscapeComment(c.text), c.stored);
    EXPECT_EQ(archive::UnescapeComment(c.stored), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommentEscaping,
    ::testing::Values(EscapeCase{"TwoLines", "first\nsecond", QString("first\x01second"), "first\r\nsecond"},
                      EscapeCase{"CrLfLines", "first\r\nsecond", QString("first\x01second"), "first\r\nsecond"},
                      EscapeCase{"LoneCarriageReturnIsLost", "a\rb", "ab", "ab"},
                      EscapeCase{"EmptyLines", "\n\nx\n", QString("\x01\x01x\x01"), "\r\n\r\nx\r\n"},
                      EscapeCase{"OneLine", "plain", "plain", "plain"}),
    [](const ::testing::TestParamInfo<EscapeCase> &info) { return std::string(info.param.name); });

// Series in slots 3, 7, 1 (ordinals 0, 1, 2) numbered 12, 8 and 12.
class CommentFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = archive::CommentFilePath(dir.path());
        store = testsupport::NewStore();
        const std::uint16_t numbers[] = {11, 7, 11};
        const std::uint16_t order[] = {3, 7, 1};
        for (int i = 0; i < 3; ++i) {
            store->Data[order[i]] = testsupport::MakeSeries({25.0f});
            store->Data[order[i]].SeriesNumber = numbers[i];
        }
        testsupport::LinkSlots(*store, {3, 7, 1});
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<archive::ArchiveStore> store;
};

TEST_F(CommentFileTest, StoredInWindows1251UnderTheShownNumber)
{
    EXPECT_EQ(path, dir.path() + "/Comment.ini");
    ASSERT_TRUE(archive::SetComment(path, *store, 1, QStringLiteral("Колонна К-3\nскол бетона")));
    EXPECT_EQ(readAll(path), QByteArray("[Comment]\r\n8=") + platform::toCp1251(u"Колонна К-3") + '\x01' +
                                 platform::toCp1251(u"скол бетона") + "\r\n");
    EXPECT_EQ(archive::GetComment(path, *store, 1), QStringLiteral("Колонна К-3\r\nскол бетона"));
}

TEST_F(CommentFileTest, SeriesWithTheSameNumberShareOneKey)
{
    ASSERT_TRUE(archive::SetComment(path, *store, 0, QStringLiteral("shared")));
    EXPECT_EQ(archive::GetComment(path, *store, 2), QStringLiteral("shared"));
    EXPECT_EQ(archive::GetComment(path, *store, 1), QString());
    ASSERT_TRUE(archive::SetComment(path, *store, 2, QStringLiteral("changed")));
    EXPECT_EQ(archive::GetComment(path, *store, 0), QStringLiteral("changed"));
    EXPECT_EQ(readAll(path), QByteArray("[Comment]\r\n12=changed\r\n"));
}

TEST_F(CommentFileTest, EmptyTextRemovesTheKey)
{
    ASSERT_TRUE(archive::SetComment(path, *store, 0, QStringLiteral("a")));
    ASSERT_TRUE(archive::SetComment(path, *store, 1, QStringLiteral("b")));
    ASSERT_TRUE(archive::SetComment(path, *store, 0, QStringLiteral("\r")));
    EXPECT_EQ(readAll(path), QByteArray("[Comment]\r\n8=b\r\n"));
    archive::DeleteComment(path, QStringLiteral("8"));
    EXPECT_EQ(readAll(path), QByteArray("[Comment]\r\n"));
}

// A hand-made or damaged comment file may hold a key twice: a comment
// cleared in any of the ways the window clears one stays cleared, and the
// other line of its key never comes back in its place.
TEST_F(CommentFileTest, ACommentClearedStaysClearedWhenItsKeyStandsTwice)
{
    const QByteArray doubled = "[Comment]\r\n8=old note\r\n12=kept\r\n8=older note\r\n";
    const struct {
        const char *what;
        std::function<void()> clear;
    } cases[] = {
        {"an empty text", [&] { ASSERT_TRUE(archive::SetComment(path, *store, 1, QString())); }},
        {"the key deleted", [&] { archive::DeleteComment(path, QStringLiteral("8")); }},
        {"an empty edit", [&] { archive::WriteComments(path, {{QStringLiteral("8"), QString()}}); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(archive::PlaceCommentFile(path, doubled));
        ASSERT_EQ(archive::GetComment(path, *store, 1), QStringLiteral("old note"));
        c.clear();
        EXPECT_EQ(archive::GetComment(path, *store, 1), QString());
        EXPECT_EQ(archive::GetComment(path, *store, 0), QStringLiteral("kept"));
        EXPECT_EQ(readAll(path), QByteArray("[Comment]\r\n12=kept\r\n"));
    }
    // The same edit made for a project save, in memory.
    ASSERT_TRUE(archive::PlaceCommentFile(path, doubled));
    archive::CommentBytesProblem problem{};
    int error = -1;
    EXPECT_EQ(archive::CommentBytesWithEdits(path, {{QStringLiteral("8"), QString()}}, &problem, &error),
              QByteArray("[Comment]\r\n12=kept\r\n"));
}

TEST_F(CommentFileTest, NothingWithoutAFileOrASeries)
{
    EXPECT_EQ(archive::GetComment(QString(), *store, 0), QString());
    EXPECT_EQ(archive::GetComment(path, *store, 0), QString()) << "no file yet";
    // Past the last series, and a chain broken before it.
    EXPECT_FALSE(archive::SetComment(path, *store, 3, QStringLiteral("lost")));
    store->Index.Next[7] = 2000;
    EXPECT_FALSE(archive::SetComment(path, *store, 2, QStringLiteral("lost")));
    EXPECT_FALSE(archive::SetComment(QString(), *store, 0, QStringLiteral("lost")));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(archive::GetComment(path, *store, 2), QString());
}

TEST_F(CommentFileTest, BytesForProjectsGoBothWays)
{
    EXPECT_EQ(archive::ReadCommentFileBytes(QString()), QByteArray());
    EXPECT_EQ(archive::ReadCommentFileBytes(path), QByteArray()) << "a missing file has no comments";

    // Placed bytes are kept exactly, also ones the INI class would not
    // write itself (LF line ends, a byte order of keys of its own).
    const QByteArray bytes("[Comment]\n5=x\n\n1=y\x01z\n");
    ASSERT_TRUE(archive::PlaceCommentFile(path, bytes));
    EXPECT_EQ(readAll(path), bytes);
    EXPECT_EQ(archive::ReadCommentFileBytes(path), bytes);
    ASSERT_TRUE(archive::PlaceCommentFile(path, "[Comment]\r\n"));
    EXPECT_EQ(readAll(path), QByteArray("[Comment]\r\n"));

    EXPECT_FALSE(archive::PlaceCommentFile(dir.path() + "/gone/Comment.ini", bytes));

    EXPECT_TRUE(archive::RemoveCommentFile(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(archive::RemoveCommentFile(path)) << "nothing there to remove";
}

// The INI reader drops blanks at both ends of a value and one pair of
// enclosing quotes: a comment with either is written in quotes of its own,
// so that it comes back as typed through every way a comment is written
// (a character Windows-1251 cannot hold comes back as "?").
TEST_F(CommentFileTest, ACommentComesBackAsTypedWhateverItsEnds)
{
    const struct {
        const char *name;
        QString typed;
    } cases[] = {
        {"quotes at both ends", QStringLiteral("\"Plate 30x30\" and \"16 bar, 2 m2\"")},
        {"single quotes", QStringLiteral("'К-3'")},
        {"blanks at both ends", QStringLiteral("  опора  ")},
        {"quoted with blanks", QStringLiteral(" \"x\" ")},
        {"a tab before a line", QStringLiteral("\tскол\nбетона\t")},
        {"a lone quote", QStringLiteral("\"")},
        {"two quotes", QStringLiteral("\"\"")},
        {"a line break at the end", QStringLiteral("\"a\"\n")},
        {"plain", QStringLiteral("Колонна К-3")},
    };
    const auto shown = [](const QString &typed) { return QString(typed).replace(u'\n', QStringLiteral("\r\n")); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(archive::SetComment(path, *store, 1, c.typed));
        EXPECT_EQ(archive::GetComment(path, *store, 1), shown(c.typed));
        archive::WriteComments(path, {{QStringLiteral("8"), c.typed + c.typed}});
        EXPECT_EQ(archive::GetComment(path, *store, 1), shown(c.typed + c.typed));

        // The bytes a project carries give it back too.
        int error = 0;
        const std::optional<QByteArray> bytes = archive::CommentBytesWithEdits(
            path, {{QStringLiteral("8"), c.typed}}, nullptr, &error);
        ASSERT_TRUE(bytes);
        const QString placed = archive::CommentFilePath(dir.filePath(QStringLiteral("placed")));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("placed"))));
        ASSERT_TRUE(archive::PlaceCommentFile(placed, *bytes));
        EXPECT_EQ(archive::GetComment(placed, *store, 1), shown(c.typed));
    }

    // The comment of the report: quoted as a whole, the characters
    // Windows-1251 lacks stored as "?".
    ASSERT_TRUE(archive::SetComment(path, *store, 1, QStringLiteral("\"Plate 30×30\" and \"Ø16 bar, 2 m²\"")));
    EXPECT_EQ(readAll(path), QByteArray("[Comment]\r\n8=\"\"Plate 30?30\" and \"?16 bar, 2 m?\"\"\r\n"));
    EXPECT_EQ(archive::GetComment(path, *store, 1), QStringLiteral("\"Plate 30?30\" and \"?16 bar, 2 m?\""));
}

} // namespace

// ---- What the comment file gives back -----------------------------------------------

// The longest start of a typed comment whose stored value (line feeds one
// character, carriage returns dropped, one byte per character) a read gives
// back whole.
TEST(CommentLength, TheLongestStartThatComesBackWhole)
{
    ASSERT_EQ(archive::kMaxCommentLength, 2047);
    const QString pair = QString::fromUtf16(u"\U0001F600"); // one character, two code units
    struct Case {
        const char *name;
        QString text;
        qsizetype fits;
    };
    const Case cases[] = {
        {"empty", QString(), 0},
        {"exactly the limit", QString(2047, u'a'), 2047},
        {"one more", QString(2048, u'a'), 2047},
        {"Russian lines", QStringLiteral("Трещина у опоры\n").repeated(200), 2047},
        {"carriage returns are not stored", QStringLiteral("a\r").repeated(2047) + QStringLiteral("b"), 4094},
        {"a pair at the limit counts once", QString(2046, u'a') + pair + QStringLiteral("b"), 2048},
        {"a pair past the limit is not split", QString(2047, u'a') + pair, 2047},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(archive::CommentFitLength(c.text), c.fits);
    }
}

TEST_F(CommentFileTest, ACommentThatFitsComesBackWholeAndOneMoreComesBackCut)
{
    const QString line = QStringLiteral("Скол бетона, опора К-3\n");
    const QString typed = line.repeated(100);
    const QString fits = typed.left(archive::CommentFitLength(typed));
    ASSERT_LT(fits.size(), typed.size());
    ASSERT_TRUE(archive::SetComment(path, *store, 1, fits));
    EXPECT_EQ(archive::GetComment(path, *store, 1), QString(fits).replace(u'\n', QStringLiteral("\r\n")));

    // Why the memo stops there: one character more is lost on the way back.
    const QString longer = typed.left(fits.size() + 1);
    ASSERT_TRUE(archive::SetComment(path, *store, 1, longer));
    EXPECT_EQ(archive::GetComment(path, *store, 1), QString(fits).replace(u'\n', QStringLiteral("\r\n")));
}

// A project save carries comments the comment file could not take: they are
// made in memory, nothing is written anywhere; the comment file itself
// stays as it was.
TEST_F(CommentFileTest, EditsTheFileCouldNotTakeGoIntoTheProjectBytes)
{
    ASSERT_TRUE(archive::SetComment(path, *store, 0, QStringLiteral("kept")));
    ASSERT_TRUE(archive::SetComment(path, *store, 1, QStringLiteral("old")));
    const QByteArray before = readAll(path);
    const QStringList files = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    const archive::CommentEdits edits{{QStringLiteral("8"), QStringLiteral("новый\nтекст")},
                                      {QStringLiteral("12"), QString()}};
    archive::CommentBytesProblem problem = archive::CommentBytesProblem::TooLarge;
    int error = -1;
    const std::optional<QByteArray> bytes = archive::CommentBytesWithEdits(path, edits, &problem, &error);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, QByteArray("[Comment]\r\n8=") + platform::toCp1251(u"новый") + '\x01' +
                          platform::toCp1251(u"текст") + "\r\n");
    EXPECT_EQ(problem, archive::CommentBytesProblem::None);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), files);

    // Without a comment file the edits make one of their own.
    const std::optional<QByteArray> fresh = archive::CommentBytesWithEdits(QString(), edits, &problem, &error);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->startsWith("[Comment]\r\n8="));

    // A comment file longer than a project carries is refused for that.
    QFile large(path);
    ASSERT_TRUE(large.open(QIODevice::ReadWrite));
    ASSERT_TRUE(large.resize(qint64(archive::kMaxCommentBytes) + 1));
    large.close();
    EXPECT_FALSE(archive::CommentBytesWithEdits(path, edits, &problem, &error));
    EXPECT_EQ(problem, archive::CommentBytesProblem::TooLarge);
    EXPECT_FALSE(archive::ReadCommentFileBytes(path, &problem));
    EXPECT_EQ(problem, archive::CommentBytesProblem::TooLarge);
}
