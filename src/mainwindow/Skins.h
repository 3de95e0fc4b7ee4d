#pragma once
// The main window's side of the skins: the skin menu's handlers, the skin
// state restored at start-up and the values stored at exit. The look itself
// is platform::SkinManager's.
//
// The menu: ten skin items and the plain look ("Windows") form one radio
// group; the extended-border item shows image 15 (on) or 16 (off) of the
// main image list. A skin's stored name is its menu name followed by
// " (internal)".

#include "platform/widgets/SkinManager.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QAction;

namespace skins {

// The skin menu's items, in menu order.
struct SkinMenu {
    std::array<QAction *, 10> skinItems{}; // itmSkinAcryl ... itmSkinWEB2
    QAction *noSkin = nullptr;              // itmNoSkin
    QAction *extraBorder = nullptr;         // itmExtraBorder
};

using StatusFunction = std::function<void(const QString &text)>;

// The ten menu names in menu order: "Acryl", "Aluminium", "Blue Shadows",
// "Lucky", "Notes Plastic", "Opus", "Snow Leopard", "Topaz", "Vienna Ext",
// "WEB2".
const QStringList &SkinMenuNames();

// The stored name of a menu name: name + " (internal)".
QString InternalName(const QString &menuName);

// "Skin selected: " + '"' + name + '"' in the interface language.
QString SkinSelectedText(const QString &name);

// Switches to the skin of that menu name and reports it: SkinName := name +
// " (internal)", Active := true, then status(SkinSelectedText(name)).
void SetSkin(platform::SkinManager &manager, const QString &name, const StatusFunction &status);

// A skin item chosen: SetSkin, then the item is checked.
void SkinItemClick(platform::SkinManager &manager, const QString &name, QAction *item,
                   const StatusFunction &status);

// The plain look chosen: itmNoSkin checked, Active := false (SkinName keeps
// the last skin), status(SkinSelectedText("Windows")).
void NoSkinClick(platform::SkinManager &manager, QAction *noSkinItem, const StatusFunction &status);

// Toggles the extended border; the item shows image 15 when it is on, 16
// when off. No status text; nothing is stored here.
void ExtraBorderClick(platform::SkinManager &manager, QAction *extraBorderItem);

// Start-up: the stored skin name (exact, case-sensitive) and border switch.
// A built-in name: SkinName := it, its item checked, Active := true. Any
// other text (empty, "Windows", another case): SkinName := empty, itmNoSkin
// checked, Active := false. Then ExtendedBorders := extendedBorders and the
// border item's image 15 or 16. No status text.
void RestoreSkin(platform::SkinManager &manager, const QString &storedSkin, bool extendedBorders,
                 const SkinMenu &menu);

// Exit: the text stored as FormMain/Skin: SkinName while Active, else
// "Windows". FormMain/Border is manager.ExtendedBorders().
QString StoredSkinName(const platform::SkinManager &manager);

} // namespace skins
