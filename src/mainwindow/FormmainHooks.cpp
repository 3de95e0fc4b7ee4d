// Steps of the main window whose work arrives with later parts of the
// program (the skins). Each is called in its place and does nothing yet (or
// the least its callers rely on); whoever brings the work replaces the
// function here with the real one in its own file.

#include "mainwindow/Formmain.h"

#include "mainwindow/Messages.h"

// ---- Skins -------------------------------------------------------------------------
// The skin items form one radio group in the menu, so the chosen item is
// checked already; the skins bring the look and the status text.

void TForm1::SetSkin(const QString &name)
{
    // Arrives with the skins: SkinName := name + " (internal)", Active, and
    // the status text "Skin selected: " + name in quotation marks.
    (void)name;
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
    // Arrives with the skins: the plain look and its status text.
}

void TForm1::itmExtraBorderClick(QObject *)
{
    // Arrives with the skins: the extended border toggled, image 15 or 16.
}
