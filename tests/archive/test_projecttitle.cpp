// The window title, and the names and texts the project-file dialogs and
// status texts are built from.

#include <gtest/gtest.h>

#include "archive/ProjectFile.h"
#include "archive/ProjectTitle.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

// Every call gets the product string as an argument, so these expectations do not depend on what
// the running program calls itself.
const QString kProduct = QStringLiteral("VELOR-3.9/4.1");

// One case for each pairing of no file or a file with unmodified or modified: a file adds " - "
// and its short name, a modified project adds " *" at the very end, and non-Latin text passes
// through unchanged.
TEST(ApplicationTitle, FourForms)
{
    EXPECT_EQ(archive::ApplicationTitle(kProduct, QString(), false), "VELOR-3.9/4.1");
    EXPECT_EQ(archive::ApplicationTitle(kProduct, QString(), true), "VELOR-3.9/4.1 *");
    EXPECT_EQ(archive::ApplicationTitle(kProduct, "/home/u/site.velor", false), "VELOR-3.9/4.1 - site");
    EXPECT_EQ(archive::ApplicationTitle(kProduct, "/home/u/site.velor", true), "VELOR-3.9/4.1 - site *");
    EXPECT_EQ(archive::ApplicationTitle(QStringLiteral("ВЕЛОР-3.9/4.1"), "/x/объект.velor", true),
              QStringLiteral("ВЕЛОР-3.9/4.1 - объект *"));
}

// The first exact lowercase ".velor" in the file name is removed, even mid-name, so "b.velor_old"
// gives "b_old". Other capitalisations are kept, a folder name is ignored, and an empty path gives
// an empty name.
TEST(ApplicationTitle, ShortNameLosesOnlyTheFirstExactVelor)
{
    EXPECT_EQ(archive::ApplicationTitle(kProduct, "/x/a.velor.velor", true), "VELOR-3.9/4.1 - a.velor *");
    EXPECT_EQ(archive::ProjectShortName("/x/a.velor.velor"), "a.velor");
    EXPECT_EQ(archive::ProjectShortName("/x/b.velor_old"), "b_old");
    EXPECT_EQ(archive::ProjectShortName("/x/C.VELOR"), "C.VELOR");
    EXPECT_EQ(archive::ProjectShortName("/dir.velor/plain"), "plain") << "folders do not count";
    EXPECT_EQ(archive::ProjectShortName(QString()), QString());
}

// Only the file name's last suffix is compared, case-sensitively, so ".VELOR" and ".txt" still get
// ".velor" appended, and a folder ending in ".velor" does not count.
TEST(ProjectNames, ExtensionIsAppendedUnlessExactlyVelor)
{
    EXPECT_EQ(archive::WithProjectExtension("/data/site"), "/data/site.velor");
    EXPECT_EQ(archive::WithProjectExtension("/data/site.velor"), "/data/site.velor");
    EXPECT_EQ(archive::WithProjectExtension("/data/site.VELOR"), "/data/site.VELOR.velor");
    EXPECT_EQ(archive::WithProjectExtension("/data.velor/site"), "/data.velor/site.velor");
    EXPECT_EQ(archive::WithProjectExtension("/data/site.txt"), "/data/site.txt.velor");
}

// Both checks look only at the file name's suffix; ToProjectExtension swaps ".mtvelor" for
// ".velor" and appends ".velor" when there is no suffix.
TEST(ProjectNames, MaterialTableNameTurnsIntoProjectName)
{
    EXPECT_TRUE(archive::IsMaterialTableFile("/t/table.mtvelor"));
    EXPECT_FALSE(archive::IsMaterialTableFile("/t/table.velor"));
    EXPECT_FALSE(archive::IsMaterialTableFile("/t.mtvelor/table"));
    EXPECT_EQ(archive::ToProjectExtension("/t/table.mtvelor"), "/t/table.velor");
    EXPECT_EQ(archive::ToProjectExtension("/t/table"), "/t/table.velor");
}

// The name is the two-digit year, month and day, a dot, then hours and minutes, with the seconds
// dropped.
TEST(ProjectNames, DefaultNameIsTheTime)
{
    const QDateTime when(QDate(2024, 9, 17), QTime(14, 5, 33));
    EXPECT_EQ(archive::DefaultProjectFileName(when), "240917.1405.velor");
}

// The prefix is used verbatim, including its opening quote; the function adds the file name
// without its folder, a closing quote and the count in parentheses.
TEST(ProjectNames, StatusTextNamesTheFileAndTheCount)
{
    EXPECT_EQ(archive::ProjectStatusText(QStringLiteral("File readed \""), "/x/a.velor", 3),
              "File readed \"a.velor\" (3)");
    EXPECT_EQ(archive::ProjectStatusText(QStringLiteral("Сохранен файл \""), "/x/site.velor", 1024),
              QStringLiteral("Сохранен файл \"site.velor\" (1024)"));
}

} // namespace
