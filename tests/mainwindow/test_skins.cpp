/*
 * Checks the skin menu logic in skins against a real SkinManager: choosing, clearing and restoring
 * a skin, the extra-border toggle, and the repaint of a shown window. SkinMenuFixture puts ten
 * skin items and a Windows item in an exclusive action group and collects the status texts that
 * skin choices report. Each test can then compare the checked item, the manager's state and the
 * messages. The stored name of a skin is its menu name with the " (internal)" suffix, and
 * restoring accepts only an exact match with one of those names.
 */
#include <gtest/gtest.h>

#include "common/ContrastRatio.h"
#include "common/QtTestApplication.h"

#include "mainwindow/Images.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Skins.h"
#include "platform/Language.h"
#include "platform/widgets/SkinManager.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QWidget>

#include <memory>

namespace {

// The skin menu as the main window builds it: ten skins and "Windows" in
// one exclusive group, then the border item.
struct SkinMenuFixture : ::testing::Test {
    // Declared before menu; the group owns the skin and Windows actions whose pointers menu holds.
    QActionGroup group{nullptr};
    skins::SkinMenu menu;
    QStringList statusTexts;
    // Collects each reported status text in order, so tests can compare the full list.
    skins::StatusFunction status = [this](const QString &t) { statusTexts << t; };

    SkinMenuFixture()
    {
        group.setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        for (size_t i = 0; i < menu.skinItems.size(); ++i) {
            menu.skinItems[i] = group.addAction(skins::SkinMenuNames()[static_cast<int>(i)]);
            menu.skinItems[i]->setCheckable(true);
        }
        menu.noSkin = group.addAction(QStringLiteral("Windows"));
        menu.noSkin->setCheckable(true);
        menu.extraBorder = new QAction(&group);
        // Index 1 is the one under which the status texts checked below are English. The
        // destructor sets it back to 0, the index the language test switches to for Russian texts.
        platform::LangIndex = 1;
    }
    ~SkinMenuFixture() override
    {
        delete menu.extraBorder;
        platform::LangIndex = 0;
    }

    // The one checked item of the group, nullptr when none.
    QAction *checked() const { return group.checkedAction(); }
};

} // namespace

TEST(SkinNamesOfTheMenu, StoredNamesAreMenuNamesWithInternalAndMatchTheSettingsReader)
{
    ASSERT_EQ(skins::SkinMenuNames().size(), 10);
    QStringList stored;
    for (const QString &name : skins::SkinMenuNames())
        stored << skins::InternalName(name);
    // The ten stored names equal both the skin manager's built-in list and the list the settings
    // reader accepts, in the same order. A name saved from the menu therefore reads back as
    // active.
    EXPECT_EQ(stored, platform::BuiltInSkinNames());
    EXPECT_EQ(stored, InternalSkinNames());
    EXPECT_EQ(skins::InternalName(QStringLiteral("Vienna Ext")), "Vienna Ext (internal)");
}

TEST_F(SkinMenuFixture, EverySkinItemSelectsItsSkinChecksItselfAndReports)
{
    platform::SkinManager manager(false);
    for (size_t i = 0; i < menu.skinItems.size(); ++i) {
        const QString name = skins::SkinMenuNames()[static_cast<int>(i)];
        statusTexts.clear();
        // Each click sets the suffixed name, activates and draws the skin, leaves only that item
        // checked, and reports one status text with the menu name in quotes.
        skins::SkinItemClick(manager, name, menu.skinItems[i], status);
        EXPECT_EQ(manager.SkinName(), name + " (internal)");
        EXPECT_TRUE(manager.Active());
        ASSERT_NE(manager.DrawnSkin(), nullptr) << name.toStdString();
        EXPECT_EQ(checked(), menu.skinItems[i]);
        EXPECT_EQ(statusTexts, QStringList{"Skin selected: \"" + name + "\""});
        EXPECT_EQ(skins::StoredSkinName(manager), name + " (internal)");
    }
}

TEST_F(SkinMenuFixture, StatusTextFollowsTheInterfaceLanguage)
{
    platform::SkinManager manager(false);
    // With the index at 0, both messages come out in Russian, including the one for the plain
    // look, which quotes Windows.
    platform::LangIndex = 0;
    skins::SetSkin(manager, QStringLiteral("Vienna Ext"), status);
    skins::NoSkinClick(manager, menu.noSkin, status);
    EXPECT_EQ(statusTexts, (QStringList{QString::fromUtf16(u"Выбран скин \"Vienna Ext\""),
                                        QString::fromUtf16(u"Выбран скин \"Windows\"")}));
}

TEST_F(SkinMenuFixture, PlainLookKeepsTheNameAndIsStoredAsWindows)
{
    platform::SkinManager manager(false);
    skins::SkinItemClick(manager, QStringLiteral("Topaz"), menu.skinItems[7], status);
    statusTexts.clear();
    // Turning the skin off keeps the last name in the manager but stores Windows, so the next
    // start cannot bring that skin back.
    skins::NoSkinClick(manager, menu.noSkin, status);
    EXPECT_EQ(checked(), menu.noSkin);
    EXPECT_FALSE(manager.Active());
    EXPECT_EQ(manager.SkinName(), "Topaz (internal)");
    EXPECT_EQ(manager.DrawnSkin(), nullptr);
    EXPECT_EQ(statusTexts, QStringList{"Skin selected: \"Windows\""});
    EXPECT_EQ(skins::StoredSkinName(manager), "Windows");

    // The next start reads "Windows" back as the plain look.
    platform::SkinManager next(false);
    // Restoring Windows on a fresh manager leaves it inactive with an empty name and checks the
    // Windows item.
    skins::RestoreSkin(next, skins::StoredSkinName(manager), true, menu);
    EXPECT_FALSE(next.Active());
    EXPECT_EQ(next.SkinName(), "");
    EXPECT_EQ(checked(), menu.noSkin);
}

TEST_F(SkinMenuFixture, BorderToggleSwapsImagesAndWorksInPlainLook)
{
    platform::SkinManager manager(false);
    skins::RestoreSkin(manager, QStringLiteral("Windows"), true, menu);
    ASSERT_EQ(mainimages::ImageIndex(menu.extraBorder), mainimages::On);

    // Each click flips the manager's border flag and swaps the item's image between 16 for off and
    // 15 for on. The plain look does not block this, and nothing is reported.
    skins::ExtraBorderClick(manager, menu.extraBorder);
    EXPECT_FALSE(manager.ExtendedBorders());
    EXPECT_EQ(mainimages::ImageIndex(menu.extraBorder), 16);
    skins::ExtraBorderClick(manager, menu.extraBorder);
    EXPECT_TRUE(manager.ExtendedBorders());
    EXPECT_EQ(mainimages::ImageIndex(menu.extraBorder), 15);
    EXPECT_TRUE(statusTexts.isEmpty());
}

TEST_F(SkinMenuFixture, StoredSkinIsRestoredOnlyOnAnExactMatch)
{
    struct Case {
        const char *stored;
        int item; // -1: itmNoSkin
    } cases[] = {
        {"Acryl (internal)", 0},  {"WEB2 (internal)", 9},  {"Notes Plastic (internal)", 4},
        {"acryl (internal)", -1}, {"Vienna Ext", -1},      {"Windows", -1},
        {"", -1},                 {"Opus (internal) ", -1}, {"OPUS (INTERNAL)", -1},
    };
    for (const Case &c : cases) {
        platform::SkinManager manager(false);
        statusTexts.clear();
        // Item -1 marks a name that must fall back to the plain look. The border flag follows the
        // item: 0 and 4 give true, 9 gives false, and since -1 % 2 is -1 in C++, the fallback rows
        // restore with the border off.
        const bool border = c.item % 2 == 0;
        skins::RestoreSkin(manager, QString::fromLatin1(c.stored), border, menu);
        SCOPED_TRACE(c.stored);
        // Only exact names restore. A different letter case, a trailing space, a missing suffix,
        // Windows and the empty name all end unskinned with Windows stored.
        if (c.item >= 0) {
            EXPECT_TRUE(manager.Active());
            EXPECT_EQ(manager.SkinName(), QString::fromLatin1(c.stored));
            EXPECT_EQ(checked(), menu.skinItems[static_cast<size_t>(c.item)]);
        } else {
            EXPECT_FALSE(manager.Active());
            EXPECT_EQ(manager.SkinName(), "");
            EXPECT_EQ(checked(), menu.noSkin);
            EXPECT_EQ(skins::StoredSkinName(manager), "Windows");
        }
        EXPECT_EQ(manager.ExtendedBorders(), border);
        EXPECT_EQ(mainimages::ImageIndex(menu.extraBorder), border ? 15 : 16);
        // Restoring reports no status text for any of these names.
        EXPECT_TRUE(statusTexts.isEmpty());
    }
}

TEST_F(SkinMenuFixture, ChoosingASkinRepaintsAnOpenWindow)
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    QApplication::processEvents();
    // The window is shown and its events processed first, so the plain colour is taken from a
    // settled palette.
    const QColor plain = window.palette().color(QPalette::Window);
    {
        platform::SkinManager manager;
        skins::RestoreSkin(manager, QStringLiteral("Windows"), true, menu);
        EXPECT_EQ(window.palette().color(QPalette::Window), plain);
        // The plain look from the start selects readably (its pixels are
        // measured with the skins'), once the window has taken the new
        // palette from its posted change.
        QApplication::processEvents();
        EXPECT_GE(velortest::ContrastRatio(window.palette().color(QPalette::Highlight),
                                           window.palette().color(QPalette::HighlightedText)),
                  4.5);
        skins::SkinItemClick(manager, QStringLiteral("Snow Leopard"), menu.skinItems[6], status);
        // Choosing a skin gives the open window that skin's window colour, as listed in its
        // FindSkin entry. Turning the skin off brings back the colour measured before.
        EXPECT_EQ(window.palette().color(QPalette::Window),
                  platform::FindSkin(QStringLiteral("Snow Leopard (internal)"))->window);
        skins::NoSkinClick(manager, menu.noSkin, status);
        EXPECT_EQ(window.palette().color(QPalette::Window), plain);
    }
}
