// The skin menu of the main window.

#include "mainwindow/Formmain.h"

#include "mainwindow/Messages.h"
#include "mainwindow/Skins.h"

// ---- Skins -------------------------------------------------------------------------
// The skin items form one radio group in the menu, so the chosen item is
// checked already; the skins bring the look and the status text.

void TForm1::SetSkin(const QString &name)
{
    skins::SetSkin(sSkinManager1, name, [this](const QString &t) { SetStatusBarGeneral(t); });
}

void TForm1::itmSkinAcrylClick(QObject *)
{
    SetSkin(QStringLiteral("Acryl"));
}

void TForm1::itmSkinAluminiumClick(QObject *)
{
    SetSkin(QStringLiteral("Aluminium"));
}

void TForm1::itmSkinBlueShadowsClick(QObject *)
{
    SetSkin(QStringLiteral("Blue Shadows"));
}

void TForm1::itmSkinLuckyClick(QObject *)
{
    SetSkin(QStringLiteral("Lucky"));
}

void TForm1::itmSkinNotesPlasticClick(QObject *)
{
    SetSkin(QStringLiteral("Notes Plastic"));
}

void TForm1::itmSkinOpusClick(QObject *)
{
    SetSkin(QStringLiteral("Opus"));
}

void TForm1::itmSkinSnowLeopardClick(QObject *)
{
    SetSkin(QStringLiteral("Snow Leopard"));
}

void TForm1::itmSkinTopazClick(QObject *)
{
    SetSkin(QStringLiteral("Topaz"));
}

void TForm1::itmSkinViennaExtClick(QObject *)
{
    SetSkin(QStringLiteral("Vienna Ext"));
}

void TForm1::itmSkinWEB2Click(QObject *)
{
    SetSkin(QStringLiteral("WEB2"));
}

void TForm1::itmNoSkinClick(QObject *)
{
    skins::NoSkinClick(sSkinManager1, itmNoSkin, [this](const QString &t) { SetStatusBarGeneral(t); });
}

void TForm1::itmExtraBorderClick(QObject *)
{
    skins::ExtraBorderClick(sSkinManager1, itmExtraBorder);
}
