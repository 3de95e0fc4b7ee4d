#pragma once
// The main window's settings without the window: the documents folder, the
// files of older versions, and what the settings file asks of the main
// window at start-up. TForm1 applies the results (FormmainSettings.cpp).

#include "platform/IniFile.h"

#include <QSize>
#include <QString>
#include <QStringList>

// Name of the settings file in the documents folder.
inline constexpr const char *SettingsFileName = "VELOR41TFT.ini";
// Settings file of older versions, kept in the program folder.
inline constexpr const char *OldSettingsFileName = "Velor41.ini";
// Smallest outer size of the main window.
inline constexpr int MainWindowMinWidth = 394;
inline constexpr int MainWindowMinHeight = 320;

// A switch stored as text is on when its first character is a capital "Y".
bool IsSwitchOn(const QString &text);

// The ten built-in skins under their stored names, in menu order.
const QStringList &InternalSkinNames();

// The documents folder (ending in "/"): userDocuments + "Tavrolix/VELOR41TFT/"
// when userDocuments exists and that folder exists or can be made in it,
// else profile + "Tavrolix/VELOR41TFT/" (made when missing; not checked).
// docDir holds each step's value as it is reached, so a caller that sees a
// failure keeps what was found so far.
void FindDocumentsFolder(const QString &userDocuments, const QString &profile, QString &docDir);

// Clean-up of older versions: the old settings file in the program folder
// becomes the settings file when the documents folder has none, else it is
// deleted; old language files in the data folder are deleted.
void CleanUpOlderVersions(const QString &programDir, const QString &dataDir, const QString &docDir);

enum class ChartUnit { Strength, Voltage, AdcCode };
enum class LanguageChoice { First, Russian, English };

// What the settings file asks of the main window at start-up, with every
// rule of the keys applied (defaults, clamping to the screen, switches).
struct MainWindowSettings {
    bool rejection10 = true;
    bool unitMPa = true;
    ChartUnit chartUnit = ChartUnit::Strength;
    bool clockSynchroAuto = true;
    int left = 0;
    int top = 0;
    int width = MainWindowMinWidth;
    int height = MainWindowMinHeight;
    float table1WidthRatio = 0.5f;
    bool maximized = false;
    int uses = 0;
    LanguageChoice language = LanguageChoice::First;
    QString skinName = QStringLiteral("Acryl (internal)"); // empty: no skin
    bool skinActive = true;
    bool extendedBorders = true;
};

// Reads the main window's keys. screen is the primary screen's size.
MainWindowSettings ReadMainWindowSettings(const platform::IniFile &ini, QSize screen);

// Config/Uses as the start writes it back: one more than read, and the
// largest integer stays where it is.
int NextUseCount(int uses);

// FormMain/Table1Width as the shutdown writes it: the share of the client
// width that table 1 takes, in millionths, rounded.
int Table1WidthSetting(int table1Width, int clientWidth);
