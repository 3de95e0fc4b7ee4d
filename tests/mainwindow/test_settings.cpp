/*
 * Checks how the main window's settings are read from its INI file, how the documents folder is
 * chosen, and how files left by older versions are cleaned up. Read writes a given text to a fresh
 * temporary directory and parses it with ReadMainWindowSettings against a 1920x1080 screen, so
 * each case starts from its own text alone. A table of Case rows feeds one INI snippet per rule
 * through Read and runs a check on the result under a trace label. The Folders fixture builds real
 * directory trees in a temporary directory and compares the files before and after
 * FindDocumentsFolder and CleanUpOlderVersions run.
 */
#include <gtest/gtest.h>

#include "mainwindow/Settings.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QTemporaryDir>

#include <functional>

namespace {

// Screen size Read uses unless a case passes its own. The geometry cases clamp against it, so a
// window 500 wide can start no further right than 1420.
const QSize Screen(1920, 1080);

// Returns the settings parsed from text as if it were the whole INI file. An empty text writes no
// file at all, so the reader sees a missing file, as on a first start. The temporary directory,
// and the file in it, are removed only after the return expression has finished reading.
MainWindowSettings Read(const QByteArray &text, QSize screen = Screen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VELOR41TFT.ini"));
    QFile f(path);
    if (!text.isEmpty()) {
        // EXPECT_TRUE is used because gtest's fatal assertions only work in void functions. A
        // failed open is reported, and the read still goes ahead.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
    }
    return ReadMainWindowSettings(platform::IniFile(path), screen);
}

TEST(Settings, AVeryFirstStartGetsEveryDefault)
{
    // No file exists here, so each field shows the reader's default. The 394x320 window at the
    // origin is also the minimum size that later cases grow small sizes to.
    const MainWindowSettings s = Read(QByteArray());
    EXPECT_TRUE(s.rejection10);
    EXPECT_TRUE(s.unitMPa);
    EXPECT_EQ(s.chartUnit, ChartUnit::Strength);
    EXPECT_TRUE(s.clockSynchroAuto);
    EXPECT_EQ(QRect(s.left, s.top, s.width, s.height), QRect(0, 0, 394, 320));
    EXPECT_FLOAT_EQ(s.table1WidthRatio, 0.5f);
    EXPECT_FALSE(s.maximized);
    EXPECT_EQ(s.uses, 0);
    EXPECT_EQ(s.language, LanguageChoice::First);
    EXPECT_TRUE(s.skinActive);
    EXPECT_EQ(s.skinName, QStringLiteral("Acryl (internal)"));
    EXPECT_TRUE(s.extendedBorders);
}

// One table row: a label for SCOPED_TRACE, the INI text passed to Read, and the expectations run
// on the parsed result.
struct Case {
    const char *what;
    QByteArray ini;
    std::function<void(const MainWindowSettings &)> check;
};

TEST(Settings, StoredValuesFollowTheirRules)
{
    // Text values are compared literally and with case, so only the exact spellings shown select a
    // choice: Rus, Yes, ADC, U, First, a full listed skin name. Other spellings give the other
    // choice or the default, as each check states. Table1Width is in millionths: 100000 reads as
    // 0.1 and is raised to 0.2, 900000 reads as 0.9 and is lowered to 0.8, and 300000 stays 0.3.
    // Left=2000 with Width=500 becomes 1920-500=1420, Top=900 with Height=400 becomes
    // 1080-400=680, and $200 and 0x190 read as 512 and 400.
    const Case cases[] = {
        {"table share clamped up", "[FormMain]\nTable1Width=100000",
         [](auto &s) { EXPECT_FLOAT_EQ(s.table1WidthRatio, 0.2f); }},
        {"table share clamped down", "[FormMain]\nTable1Width=900000",
         [](auto &s) { EXPECT_FLOAT_EQ(s.table1WidthRatio, 0.8f); }},
        {"table share inside the band", "[FormMain]\nTable1Width=300000",
         [](auto &s) { EXPECT_FLOAT_EQ(s.table1WidthRatio, 0.3f); }},
        {"negative left and top give 0", "[FormMain]\nLeft=-100\nTop=-5",
         [](auto &s) { EXPECT_EQ(QPoint(s.left, s.top), QPoint(0, 0)); }},
        {"right edge beyond the screen meets the screen's edge", "[FormMain]\nLeft=2000\nTop=900\nWidth=500\nHeight=400",
         [](auto &s) { EXPECT_EQ(QRect(s.left, s.top, s.width, s.height), QRect(1420, 680, 500, 400)); }},
        {"a size above the screen is cut to it", "[FormMain]\nWidth=5000\nHeight=4000",
         [](auto &s) { EXPECT_EQ(QSize(s.width, s.height), QSize(1920, 1080)); }},
        {"a size below the minimum grows to it", "[FormMain]\nWidth=100\nHeight=-3",
         [](auto &s) { EXPECT_EQ(QSize(s.width, s.height), QSize(394, 320)); }},
        {"hexadecimal sizes are numbers", "[FormMain]\nWidth=$200\nHeight=0x190",
         [](auto &s) { EXPECT_EQ(QSize(s.width, s.height), QSize(512, 400)); }},
        {"rejection 20", "[Config]\nRejection=20", [](auto &s) { EXPECT_FALSE(s.rejection10); }},
        {"rejection 15 is 20 too", "[Config]\nRejection=15", [](auto &s) { EXPECT_FALSE(s.rejection10); }},
        {"strength in kgf/cm2", "[Config]\nDimension=kg/sm2", [](auto &s) { EXPECT_FALSE(s.unitMPa); }},
        {"mpa in other letter case is kgf/cm2", "[Config]\nDimension=mpa", [](auto &s) { EXPECT_FALSE(s.unitMPa); }},
        {"chart in ADC codes", "[Config]\nDimensionGr=ADC", [](auto &s) { EXPECT_EQ(s.chartUnit, ChartUnit::AdcCode); }},
        {"chart in mV", "[Config]\nDimensionGr=U", [](auto &s) { EXPECT_EQ(s.chartUnit, ChartUnit::Voltage); }},
        {"chart unit u is strength", "[Config]\nDimensionGr=u", [](auto &s) { EXPECT_EQ(s.chartUnit, ChartUnit::Strength); }},
        {"clock switch Yes is on", "[Config]\nClockSynchro=Yes", [](auto &s) { EXPECT_TRUE(s.clockSynchroAuto); }},
        {"clock switch yes is off", "[Config]\nClockSynchro=yes", [](auto &s) { EXPECT_FALSE(s.clockSynchroAuto); }},
        {"clock switch N is off", "[Config]\nClockSynchro=N", [](auto &s) { EXPECT_FALSE(s.clockSynchroAuto); }},
        {"maximized 1", "[FormMain]\nMaximized=1", [](auto &s) { EXPECT_TRUE(s.maximized); }},
        {"maximized Y is no number", "[FormMain]\nMaximized=Y", [](auto &s) { EXPECT_FALSE(s.maximized); }},
        {"language Rus", "[Config]\nLangId=Rus", [](auto &s) { EXPECT_EQ(s.language, LanguageChoice::Russian); }},
        {"language rus is English", "[Config]\nLangId=rus", [](auto &s) { EXPECT_EQ(s.language, LanguageChoice::English); }},
        {"language Eng", "[Config]\nLangId=Eng", [](auto &s) { EXPECT_EQ(s.language, LanguageChoice::English); }},
        {"language eng", "[Config]\nLangId=eng", [](auto &s) { EXPECT_EQ(s.language, LanguageChoice::English); }},
        {"language anything", "[Config]\nLangId=Deutsch", [](auto &s) { EXPECT_EQ(s.language, LanguageChoice::English); }},
        {"language First", "[Config]\nLangId=First", [](auto &s) { EXPECT_EQ(s.language, LanguageChoice::First); }},
        {"starts are counted", "[Config]\nUses=41", [](auto &s) { EXPECT_EQ(s.uses, 41); }},
        {"skin Windows is no skin", "[FormMain]\nSkin=Windows",
         [](auto &s) {
             EXPECT_FALSE(s.skinActive);
             EXPECT_TRUE(s.skinName.isEmpty());
         }},
        {"a menu name alone is no skin", "[FormMain]\nSkin=Acryl", [](auto &s) { EXPECT_FALSE(s.skinActive); }},
        {"skin names match in their case only", "[FormMain]\nSkin=acryl (internal)",
         [](auto &s) { EXPECT_FALSE(s.skinActive); }},
        {"one of the ten skins", "[FormMain]\nSkin=Vienna Ext (internal)",
         [](auto &s) {
             EXPECT_TRUE(s.skinActive);
             EXPECT_EQ(s.skinName, QStringLiteral("Vienna Ext (internal)"));
         }},
        {"border off", "[FormMain]\nBorder=0", [](auto &s) { EXPECT_FALSE(s.extendedBorders); }},
        {"border text is the default", "[FormMain]\nBorder=No", [](auto &s) { EXPECT_TRUE(s.extendedBorders); }},
    };
    for (const Case &c : cases) {
        // The check lambdas carry no message of their own, so the trace is what names the failing
        // case.
        SCOPED_TRACE(c.what);
        c.check(Read(c.ini));
    }
}

TEST(Settings, Table1WidthIsStoredInMillionthsOfTheClientWidth)
{
    // The share is the table width divided by the client width, times one million, rounded to the
    // nearest whole number: 1/3 gives 333333, and 2/3 gives 666667 rather than 666666. 197 of 394
    // is half of the minimum window width.
    EXPECT_EQ(Table1WidthSetting(250, 500), 500000);
    EXPECT_EQ(Table1WidthSetting(197, 394), 500000);
    EXPECT_EQ(Table1WidthSetting(1, 3), 333333);
    EXPECT_EQ(Table1WidthSetting(2, 3), 666667);
}

// Gives each test its own temporary directory. At turns a path relative to it into a full path,
// Put writes a file there and Get reads one back.
class Folders : public ::testing::Test {
protected:
    QString At(const QString &relative) const { return tmp.path() + u'/' + relative; }
    void Put(const QString &relative, const QByteArray &bytes) const
    {
        QFile f(At(relative));
        // A fatal assertion here returns only from Put, not from the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Get(const QString &relative) const
    {
        QFile f(At(relative));
        // A missing file reads as a marker text, so comparing it with the expected contents fails
        // instead of matching an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir tmp;
};

TEST_F(Folders, TheDocumentsFolderIsMadeInTheUsersDocuments)
{
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("home/Documents")));
    QString docDir;
    // Both paths end in a slash. The folder found is the documents path plus two fixed subfolders,
    // again ending in a slash, and the call creates it on disk.
    FindDocumentsFolder(At(QStringLiteral("home/Documents/")), At(QStringLiteral("home/")), docDir);
    EXPECT_EQ(docDir, At(QStringLiteral("home/Documents/Tavrolix/VELOR41TFT/")));
    EXPECT_TRUE(QDir(docDir).exists());
}

TEST_F(Folders, WithoutDocumentsTheProgramsFolderGoesIntoTheHomeFolder)
{
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("home")));
    QString docDir;
    // With no Documents directory present, the same two subfolders are placed under the home path.
    FindDocumentsFolder(At(QStringLiteral("home/Documents/")), At(QStringLiteral("home/")), docDir);
    EXPECT_EQ(docDir, At(QStringLiteral("home/Tavrolix/VELOR41TFT/")));
    EXPECT_TRUE(QDir(docDir).exists());

    // Documents that cannot hold the folder (a file named Tavrolix in it).
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("home2/Documents")));
    // A plain file where the first subfolder would go keeps the folder from being made inside
    // Documents, so the home path is used again.
    Put(QStringLiteral("home2/Documents/Tavrolix"), "file");
    FindDocumentsFolder(At(QStringLiteral("home2/Documents/")), At(QStringLiteral("home2/")), docDir);
    EXPECT_EQ(docDir, At(QStringLiteral("home2/Tavrolix/VELOR41TFT/")));
}

TEST_F(Folders, AnOldSettingsFileMovesIntoTheDocumentsFolder)
{
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("program/Language")));
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("docs")));
    Put(QStringLiteral("program/Velor41.ini"), "[Config]\r\nLangId=Rus\r\n");
    Put(QStringLiteral("program/Language/English.ini"), "old");
    Put(QStringLiteral("program/Language/Russian.ini"), "old");
    Put(QStringLiteral("program/Language/English.frc"), "kept");

    // The old settings file moves byte for byte to its new name in the documents folder and leaves
    // the program folder. The .ini files under Language are deleted, while the .frc file there
    // stays.
    CleanUpOlderVersions(At(QStringLiteral("program/")), At(QStringLiteral("program/")), At(QStringLiteral("docs/")));
    EXPECT_EQ(Get(QStringLiteral("docs/VELOR41TFT.ini")), "[Config]\r\nLangId=Rus\r\n");
    EXPECT_FALSE(QFile::exists(At(QStringLiteral("program/Velor41.ini"))));
    EXPECT_FALSE(QFile::exists(At(QStringLiteral("program/Language/English.ini"))));
    EXPECT_FALSE(QFile::exists(At(QStringLiteral("program/Language/Russian.ini"))));
    EXPECT_TRUE(QFile::exists(At(QStringLiteral("program/Language/English.frc"))));
}

TEST_F(Folders, AnOldSettingsFileIsDeletedWhenTheDocumentsFolderHasOne)
{
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("program")));
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("docs")));
    Put(QStringLiteral("program/Velor41.ini"), "old");
    Put(QStringLiteral("docs/VELOR41TFT.ini"), "current");
    // When the documents folder already holds a settings file, that file keeps its contents and
    // the old one is just deleted.
    CleanUpOlderVersions(At(QStringLiteral("program/")), At(QStringLiteral("program/")), At(QStringLiteral("docs/")));
    EXPECT_EQ(Get(QStringLiteral("docs/VELOR41TFT.ini")), "current");
    EXPECT_FALSE(QFile::exists(At(QStringLiteral("program/Velor41.ini"))));
}

} // namespace
