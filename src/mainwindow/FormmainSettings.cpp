// The documents folder, the settings applied at start-up and the window keys
// written at shutdown.

#include "mainwindow/Formmain.h"

#include "mainwindow/Skins.h"

#include "archive/SeriesStats.h"
#include "mainwindow/Images.h"
#include "mainwindow/Language.h"
#include "mainwindow/Messages.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Tables.h"
#include "platform/IniFile.h"
#include "platform/Language.h"
#include "platform/Paths.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

namespace {

QSize primaryScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(MainWindowMinWidth, MainWindowMinHeight);
}

} // namespace

void TForm1::CheckAndCreateMyDoc()
{
    Guarded("CheckAndCreateMyDoc", [&] {
        const QString profile = platform::ProfileFolder();
        if (profile.isEmpty())
            throw std::runtime_error("the user has no home folder");
        FindDocumentsFolder(platform::DocumentsFolder(), profile, DocDir);
        CleanUpOlderVersions(ExeDir, DataDir, DocDir);
    });
}

void TForm1::LoadSettings()
{
    // Block A: the window's own settings. A failure shows its message and
    // skips the rest of this block only. The interface speaks Russian until
    // block B; the reason of a failure is given in the language the file
    // names, the user's own.
    int storedLanguage = -1;
    try {
        SettingsIni = std::make_unique<platform::IniFile>(DocDir + QLatin1String(SettingsFileName),
                                                          platform::IniFile::Encoding::Utf8);
        const MainWindowSettings s = ReadMainWindowSettings(*SettingsIni, primaryScreenSize());
        storedLanguage = s.language == LanguageChoice::Russian   ? 0
                         : s.language == LanguageChoice::English ? 1
                                                                 : -1;

        ARejection10->setChecked(s.rejection10);
        ARejection20->setChecked(!s.rejection10);
        archive::SetRejectionBand(s.rejection10 ? archive::RejectionBand::Percent10
                                                : archive::RejectionBand::Percent20);
        AMPa->setChecked(s.unitMPa);
        Akgm->setChecked(!s.unitMPa);
        AUnitGrADC->setChecked(s.chartUnit == ChartUnit::AdcCode);
        AUnitGrU->setChecked(s.chartUnit == ChartUnit::Voltage);
        AUnitGrR->setChecked(s.chartUnit == ChartUnit::Strength);
        Tables->setUnits(tables::TableUnits{s.unitMPa, s.rejection10 ? archive::RejectionBand::Percent10
                                                                     : archive::RejectionBand::Percent20});
        // Texts in the language of the moment (Russian at every start); the
        // language switch below gives them their final language.
        SetSignalAxisTitle(UiText(SignalAxisTitleEntry()));
        AUnitGrR->setText(UiText(s.unitMPa ? 20 : 21)); // "MPa" / "kgs/sm2"
        SetClockSynchroAuto(s.clockSynchroAuto);

        // Left and Top place the outer frame, Width and Height size the window
        // itself, as the shutdown stores them.
        resize(s.width, s.height);
        move(s.left, s.top);
        // What the window manager's frame adds is known once it is there.
        framePlacement_.Arm();
        // Table 1 and the splitter take their share of the client width.
        Table1WidthRatio = s.table1WidthRatio;
        Layout.Table1WidthRatio = s.table1WidthRatio;
        mainlayout::SetTable1Width(Layout, mainlayout::ShareWidth(ClientSize().width(), s.table1WidthRatio));
        LastWindowState = mainlayout::StateNormal;
        Layout.LastWindowState = mainlayout::StateNormal;
        if (s.maximized)
            setWindowState(windowState() | Qt::WindowMaximized);

        SettingsIni->WriteInteger(QStringLiteral("Config"), QStringLiteral("Uses"), NextUseCount(s.uses));
    } catch (...) {
        ShowRoutineException("LoadSettings", storedLanguage);
    }

    // Block B: language, skin and border. Each step reports its own failure
    // and the start-up goes on.
    MainWindowSettings s;
    Guarded("LoadSettings", [&] { s = ReadMainWindowSettings(Ini(), primaryScreenSize()); });

    switch (s.language) {
    case LanguageChoice::First: {
        bool chosen = false;
        try {
            TfrmLanguage dialog([this] { ALangRusExecute(nullptr); }, [this] { ALangEngExecute(nullptr); });
            dialog.CentreOnScreenAt(frameGeometry().center());
            chosen = dialog.exec() == QDialog::Accepted;
        } catch (...) {
            chosen = false;
        }
        if (!chosen)
            ALangEngExecute(nullptr);
        Guarded("LoadSettings", [&] {
            Ini().WriteString(QStringLiteral("Config"), QStringLiteral("LangId"),
                              platform::LangIndex == 0 ? QStringLiteral("Rus") : QStringLiteral("Eng"));
        });
        break;
    }
    case LanguageChoice::Russian:
        ALangRusExecute(nullptr);
        break;
    case LanguageChoice::English:
        ALangEngExecute(nullptr);
        break;
    }

    // The skin, the menu's check mark and the border item's image.
    skins::RestoreSkin(sSkinManager1, s.skinName, s.extendedBorders,
                       {{itmSkinAcryl, itmSkinAluminium, itmSkinBlueShadows, itmSkinLucky, itmSkinNotesPlastic,
                         itmSkinOpus, itmSkinSnowLeopard, itmSkinTopaz, itmSkinViennaExt, itmSkinWEB2},
                        itmNoSkin,
                        itmExtraBorder});

    SetStatusPanel0(QString());
}

void TForm1::WriteWindowSettings()
{
    // The window's keys reach the file in one write.
    platform::IniFile &ini = Ini();
    const QString formMain = QStringLiteral("FormMain");
    ini.Update([&] {
        if (windowState() & Qt::WindowMaximized) {
            ini.WriteString(formMain, QStringLiteral("Maximized"), QStringLiteral("1"));
        } else {
            ini.WriteString(formMain, QStringLiteral("Maximized"), QStringLiteral("0"));
            ini.WriteInteger(formMain, QStringLiteral("Left"), pos().x());
            ini.WriteInteger(formMain, QStringLiteral("Top"), pos().y());
            ini.WriteInteger(formMain, QStringLiteral("Width"), width());
            ini.WriteInteger(formMain, QStringLiteral("Height"), height());
        }
        ini.WriteString(formMain, QStringLiteral("Skin"), skins::StoredSkinName(sSkinManager1));
        ini.WriteBool(formMain, QStringLiteral("Border"), sSkinManager1.ExtendedBorders());
        ini.WriteInteger(QStringLiteral("frmStatus"), QStringLiteral("Height"), StatusHistoryHeight());
        const int clientWidth = ClientSize().width();
        if (clientWidth > 0)
            ini.WriteInteger(formMain, QStringLiteral("Table1Width"), Table1WidthSetting(Table1Width(), clientWidth));
    });
}
