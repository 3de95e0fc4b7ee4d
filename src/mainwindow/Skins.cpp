/*
 * Handles the skin menu's clicks and the skin state kept between runs by driving a
 * platform::SkinManager and checking the menu's QActions. Choosing a skin sets the manager's name
 * to the menu name plus " (internal)", activates it and reports a status text. The plain look only
 * deactivates the manager and leaves the name as it was. At start-up RestoreSkin looks the stored
 * text up among the platform's built-in names and checks the menu item at the same index, so both
 * lists must be in the same order. StoredSkinName gives the text written back at exit.
 */
#include "mainwindow/Skins.h"

#include "mainwindow/Images.h"
#include "mainwindow/Messages.h"

#include <QAction>

namespace skins {

const QStringList &SkinMenuNames()
{
    static const QStringList names = {
        QStringLiteral("Acryl"),         QStringLiteral("Aluminium"),    QStringLiteral("Blue Shadows"),
        QStringLiteral("Lucky"),         QStringLiteral("Notes Plastic"), QStringLiteral("Opus"),
        QStringLiteral("Snow Leopard"),  QStringLiteral("Topaz"),        QStringLiteral("Vienna Ext"),
        QStringLiteral("WEB2"),
    };
    return names;
}

QString InternalName(const QString &menuName)
{
    return menuName + QStringLiteral(" (internal)");
}

QString SkinSelectedText(const QString &name)
{
    return UiText(66) + name + QLatin1Char('"'); // "Skin selected: \""
}

void SetSkin(platform::SkinManager &manager, const QString &name, const StatusFunction &status)
{
    manager.SetSkinName(InternalName(name));
    manager.SetActive(true);
    if (status)
        status(SkinSelectedText(name));
}

void SkinItemClick(platform::SkinManager &manager, const QString &name, QAction *item,
                   const StatusFunction &status)
{
    SetSkin(manager, name, status);
    if (item)
        item->setChecked(true);
}

void NoSkinClick(platform::SkinManager &manager, QAction *noSkinItem, const StatusFunction &status)
{
    if (noSkinItem)
        noSkinItem->setChecked(true);
    manager.SetActive(false);
    if (status)
        status(SkinSelectedText(QStringLiteral("Windows")));
}

void ExtraBorderClick(platform::SkinManager &manager, QAction *extraBorderItem)
{
    // The manager's current state is the only record of the switch; the click flips whatever it
    // reports.
    const bool on = !manager.ExtendedBorders();
    manager.SetExtendedBorders(on);
    if (extraBorderItem)
        mainimages::SetImageIndex(extraBorderItem, on ? mainimages::On : mainimages::Off);
}

void RestoreSkin(platform::SkinManager &manager, const QString &storedSkin, bool extendedBorders,
                 const SkinMenu &menu)
{
    const qsizetype index = platform::BuiltInSkinNames().indexOf(storedSkin); // exact, case-sensitive
    // A stored name found at position k checks skinItems[k]; a position past the ten menu items
    // falls to the plain look like an unknown name.
    if (index >= 0 && index < static_cast<qsizetype>(menu.skinItems.size())) {
        manager.SetSkinName(storedSkin);
        if (QAction *item = menu.skinItems[static_cast<size_t>(index)])
            item->setChecked(true);
        manager.SetActive(true);
    } else {
        // Unlike NoSkinClick, this clears the skin name as well as deactivating.
        manager.SetSkinName(QString());
        if (menu.noSkin)
            menu.noSkin->setChecked(true);
        manager.SetActive(false);
    }
    manager.SetExtendedBorders(extendedBorders);
    if (menu.extraBorder)
        mainimages::SetImageIndex(menu.extraBorder, extendedBorders ? mainimages::On : mainimages::Off);
}

QString StoredSkinName(const platform::SkinManager &manager)
{
    // While inactive, the kept skin name is not stored; "Windows" is stored in its place.
    return manager.Active() ? manager.SkinName() : QStringLiteral("Windows");
}

} // namespace skins
