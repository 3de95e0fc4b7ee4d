/*
 * Reads and tidies the main window's stored settings without touching a window. It finds the
 * documents folder, moves or deletes the files of older versions, and turns the Config and
 * FormMain keys of an IniFile into a MainWindowSettings with defaults and clamps applied.
 * FindDocumentsFolder gives the folder that CleanUpOlderVersions then treats as the settings
 * file's home. ReadMainWindowSettings only reads, while NextUseCount and Table1WidthSetting
 * compute values to be written back.
 */
#include "mainwindow/Settings.h"

#include "platform/Paths.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

bool IsSwitchOn(const QString &text)
{
    // Only a leading capital Y counts: "Y" and "Yes" are on, while "yes", "N" and an empty text
    // are off.
    return text.startsWith(u'Y');
}

const QStringList &InternalSkinNames()
{
    // A function-local static, built once on the first call and shared by every caller.
    static const QStringList names = {
        QStringLiteral("Acryl (internal)"),       QStringLiteral("Aluminium (internal)"),
        QStringLiteral("Blue Shadows (internal)"), QStringLiteral("Lucky (internal)"),
        QStringLiteral("Notes Plastic (internal)"), QStringLiteral("Opus (internal)"),
        QStringLiteral("Snow Leopard (internal)"), QStringLiteral("Topaz (internal)"),
        QStringLiteral("Vienna Ext (internal)"),  QStringLiteral("WEB2 (internal)"),
    };
    return names;
}

void FindDocumentsFolder(const QString &userDocuments, const QString &profile, QString &docDir)
{
    const QString subfolder = QStringLiteral("Tavrolix/VELOR41TFT/");
    docDir = userDocuments;
    // The subfolder is appended only once the documents folder itself is known to exist.
    if (platform::FolderExists(docDir)) {
        docDir += subfolder;
        // Success ends the search here; a failure falls through and docDir is reassigned to the
        // home-folder path.
        if (platform::MakeFolder(docDir))
            return;
    }
    // The documents folder is missing or the program's folder cannot be made
    // in it: a folder of the program's own in the home folder, per user.
    docDir = profile + subfolder;
    platform::MakeFolder(docDir);
}

void CleanUpOlderVersions(const QString &programDir, const QString &dataDir, const QString &docDir)
{
    const QString oldSettings = programDir + QLatin1String(OldSettingsFileName);
    if (QFile::exists(oldSettings)) {
        const QString settings = docDir + QLatin1String(SettingsFileName);
        // The old file is renamed only when there is no settings file yet, so an existing settings
        // file is never overwritten; otherwise the old one is dropped.
        if (!QFile::exists(settings))
            QFile::rename(oldSettings, settings);
        else
            QFile::remove(oldSettings);
    }
    QFile::remove(dataDir + QStringLiteral("Language/English.ini"));
    QFile::remove(dataDir + QStringLiteral("Language/Russian.ini"));
}

MainWindowSettings ReadMainWindowSettings(const platform::IniFile &ini, QSize screen)
{
    const QString config = QStringLiteral("Config");
    const QString formMain = QStringLiteral("FormMain");
    MainWindowSettings s;

    // Only the exact text "10" turns this on; any other stored value turns it off.
    s.rejection10 = ini.ReadString(config, QStringLiteral("Rejection"), QStringLiteral("10")) == u"10";
    s.unitMPa = ini.ReadString(config, QStringLiteral("Dimension"), QStringLiteral("MPa")) == u"MPa";
    const QString chart = ini.ReadString(config, QStringLiteral("DimensionGr"), QStringLiteral("R"));
    // "ADC" and "U" pick their units; any other text, including an unknown one, falls back to
    // strength.
    s.chartUnit = chart == u"ADC" ? ChartUnit::AdcCode : chart == u"U" ? ChartUnit::Voltage : ChartUnit::Strength;
    s.clockSynchroAuto = IsSwitchOn(ini.ReadString(config, QStringLiteral("ClockSynchro"), QStringLiteral("Y")));

    const int storedWidth = ini.ReadInteger(formMain, QStringLiteral("Width"), 0);
    // A width wider than the screen becomes the screen width, then never less than the minimum: on
    // a 1920-wide screen, 2500 gives 1920 and 100 gives 394.
    s.width = std::max(MainWindowMinWidth, storedWidth > screen.width() ? screen.width() : storedWidth);
    const int storedHeight = ini.ReadInteger(formMain, QStringLiteral("Height"), 0);
    s.height = std::max(MainWindowMinHeight, storedHeight > screen.height() ? screen.height() : storedHeight);
    const int storedLeft = ini.ReadInteger(formMain, QStringLiteral("Left"), 0);
    // Uses the width already clamped, so the right edge stays on screen: with width 800 on a 1920
    // screen, 1500 becomes 1120 and -30 becomes 0.
    s.left = storedLeft < 0 ? 0 : storedLeft > screen.width() - s.width ? screen.width() - s.width : storedLeft;
    const int storedTop = ini.ReadInteger(formMain, QStringLiteral("Top"), 0);
    s.top = storedTop < 0 ? 0 : storedTop > screen.height() - s.height ? screen.height() - s.height : storedTop;

    // The setting is stored in millionths, so the default 500000 gives 0.5; 900000 is then cut to
    // 0.8 and 0 is raised to 0.2.
    float ratio = static_cast<float>(ini.ReadInteger(formMain, QStringLiteral("Table1Width"), 500000)) * 0.000001f;
    if (ratio > 0.8f)
        ratio = 0.8f;
    if (ratio < 0.2f)
        ratio = 0.2f;
    s.table1WidthRatio = ratio;

    s.maximized = ini.ReadInteger(formMain, QStringLiteral("Maximized"), 0) != 0;
    s.uses = ini.ReadInteger(config, QStringLiteral("Uses"), 0);

    const QString language = ini.ReadString(config, QStringLiteral("LangId"), QStringLiteral("First"));
    // Only "First" and "Rus" are recognised; any other value means English.
    s.language = language == u"First" ? LanguageChoice::First
                 : language == u"Rus" ? LanguageChoice::Russian
                                      : LanguageChoice::English;

    const QString skin = ini.ReadString(formMain, QStringLiteral("Skin"), QStringLiteral("Acryl (internal)"));
    // A name outside the list, or in another case, turns skins off and empties skinName.
    s.skinActive = InternalSkinNames().contains(skin); // exact, case-sensitive
    s.skinName = s.skinActive ? skin : QString();
    s.extendedBorders = ini.ReadBool(formMain, QStringLiteral("Border"), true);
    return s;
}

int NextUseCount(int uses)
{
    // Saturates instead of overflowing.
    return uses < std::numeric_limits<int>::max() ? uses + 1 : uses;
}

int Table1WidthSetting(int table1Width, int clientWidth)
{
    // The inverse of the ratio read above: 600 of 1200 gives 500000; adding 0.5 before truncating
    // rounds a positive share half up.
    return static_cast<int>(std::trunc(static_cast<double>(table1Width) * 1000000.0 / clientWidth + 0.5));
}
