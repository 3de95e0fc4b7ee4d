#include <gtest/gtest.h>

#include "common/ContrastRatio.h"
#include "common/QtTestApplication.h"

#include "platform/widgets/SkinManager.h"
#include "platform/widgets/StringGridView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

using platform::SkinManager;

namespace {

QWidget *overlayOf(QWidget *window)
{
    return window->findChild<QWidget *>(QString::fromLatin1(SkinManager::BorderOverlayName),
                                        Qt::FindDirectChildrenOnly);
}

// A small window with a few controls, shown on the offscreen screen.
struct OpenWindow {
    QWidget window;
    QLineEdit *edit = new QLineEdit(QStringLiteral("text"), &window);
    QPushButton *button = new QPushButton(QStringLiteral("OK"), &window);

    OpenWindow()
    {
        window.setGeometry(50, 50, 240, 160);
        edit->setGeometry(20, 20, 120, 24);
        button->setGeometry(20, 60, 75, 25);
        window.show();
        QApplication::processEvents();
    }
};

class SkinManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plainWindow = QApplication::palette().color(QPalette::Window);
        plainSheet = qApp->styleSheet();
    }
    void TearDown() override
    {
        // Every manager restores the application's look when it goes away.
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), plainWindow);
        EXPECT_EQ(qApp->styleSheet(), plainSheet);
    }
    QColor plainWindow;
    QString plainSheet;
};

} // namespace

TEST(SkinNames, TenBuiltInSkinsUnderTheirStoredNamesInMenuOrder)
{
    const QStringList expected = {
        "Acryl (internal)",         "Aluminium (internal)", "Blue Shadows (internal)", "Lucky (internal)",
        "Notes Plastic (internal)", "Opus (internal)",      "Snow Leopard (internal)", "Topaz (internal)",
        "Vienna Ext (internal)",    "WEB2 (internal)",
    };
    EXPECT_EQ(platform::BuiltInSkinNames(), expected);
    for (const QString &name : expected) {
        const platform::SkinScheme *skin = platform::FindSkin(name);
        ASSERT_NE(skin, nullptr) << name.toStdString();
        EXPECT_EQ(QString::fromLatin1(skin->name), name);
    }
}

TEST(SkinNames, OnlyTheExactNameFindsASkin)
{
    for (const char *name : {"acryl (internal)", "Acryl", "Acryl (internal) ", " Acryl (internal)", "Windows", "",
                             "WEB2 (Internal)"})
        EXPECT_EQ(platform::FindSkin(QString::fromLatin1(name)), nullptr) << name;
}

TEST(SkinNames, EverySkinLooksDifferentAndKeepsTextReadable)
{
    const auto &skins = platform::BuiltInSkins();
    for (size_t i = 0; i < skins.size(); ++i) {
        for (size_t j = i + 1; j < skins.size(); ++j)
            EXPECT_NE(skins[i].window, skins[j].window) << skins[i].name << " / " << skins[j].name;
        const QPalette p = platform::SkinPalette(skins[i]);
        // Text stands out from its background in every skin.
        const auto contrast = [](const QColor &a, const QColor &b) { return std::abs(a.lightness() - b.lightness()); };
        EXPECT_GT(contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)), 100) << skins[i].name;
        EXPECT_GT(contrast(p.color(QPalette::Text), p.color(QPalette::Base)), 100) << skins[i].name;
        EXPECT_GT(contrast(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)), 40) << skins[i].name;
        // The fragment sets colours only: nothing that moves a control.
        const QString sheet = platform::SkinStyleSheet(skins[i]);
        for (const char *word : {"padding", "margin", "width", "height", "font"})
            EXPECT_FALSE(sheet.contains(QLatin1String(word))) << skins[i].name << ": " << word;
    }
}

// Links and the frames of unchecked check boxes and radio buttons are
// readable in every skin: a contrast of at least 4.5:1 (WCAG AA) against
// the window, where labels and check boxes stand, and against the grids'
// base colour, which also fills the indicators.
TEST(SkinNames, LinksAndIndicatorFramesReachTheContrastOfReadableText)
{
    using velortest::ContrastRatio;
    ASSERT_EQ(platform::BuiltInSkins().size(), 10u);
    for (const platform::SkinScheme &skin : platform::BuiltInSkins()) {
        const QPalette p = platform::SkinPalette(skin);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const QColor window = p.color(group, QPalette::Window);
            const QColor base = p.color(group, QPalette::Base);
            const QColor link = p.color(group, QPalette::Link);
            EXPECT_GE(ContrastRatio(link, window), 4.5) << skin.name << ": link on the window";
            EXPECT_GE(ContrastRatio(link, base), 4.5) << skin.name << ": link on a grid";
            EXPECT_GE(ContrastRatio(skin.indicator, window), 4.5) << skin.name << ": indicator on the window";
            EXPECT_GE(ContrastRatio(skin.indicator, base), 4.5) << skin.name << ": indicator frame on its fill";
        }
    }
}

TEST(SkinState, DrawnSkinFollowsNameAndActiveSwitch)
{
    SkinManager m(false);
    // Design state: a name, not active, extended borders on.
    EXPECT_EQ(m.SkinName(), "Opus (internal)");
    EXPECT_FALSE(m.Active());
    EXPECT_TRUE(m.ExtendedBorders());
    EXPECT_EQ(m.DrawnSkin(), nullptr);

    struct Case {
        const char *name;
        bool active;
        const char *drawn; // nullptr: plain look
    } cases[] = {
        {"Topaz (internal)", true, "Topaz (internal)"},
        {"Topaz (internal)", false, nullptr},
        {"topaz (internal)", true, nullptr},
        {"", true, nullptr},
        {"WEB2 (internal)", true, "WEB2 (internal)"},
    };
    for (const Case &c : cases) {
        m.SetSkinName(QString::fromLatin1(c.name));
        m.SetActive(c.active);
        const platform::SkinScheme *drawn = m.DrawnSkin();
        if (c.drawn) {
            ASSERT_NE(drawn, nullptr) << c.name;
            EXPECT_STREQ(drawn->name, c.drawn);
        } else {
            EXPECT_EQ(drawn, nullptr) << c.name << " " << c.active;
        }
        // The border is drawn only with a skin.
        EXPECT_EQ(m.BorderDrawn(), drawn != nullptr);
    }
    // Deactivation keeps the name.
    m.SetSkinName(QStringLiteral("Lucky (internal)"));
    m.SetActive(false);
    EXPECT_EQ(m.SkinName(), "Lucky (internal)");
    m.SetExtendedBorders(false);
    m.SetActive(true);
    EXPECT_FALSE(m.BorderDrawn());
}

TEST_F(SkinManagerTest, StateOnlyManagerLeavesTheApplicationAlone)
{
    SkinManager m(false);
    m.SetSkinName(QStringLiteral("Blue Shadows (internal)"));
    m.SetActive(true);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), plainWindow);
    EXPECT_EQ(qApp->styleSheet(), plainSheet);
}

TEST_F(SkinManagerTest, SkinIsDrawnInOpenWindowsAtOnceAndPlainLookComesBack)
{
    OpenWindow w;
    const QColor plainBase = w.edit->palette().color(QPalette::Base);
    SkinManager m;
    int changes = 0;
    QObject::connect(&m, &SkinManager::lookChanged, [&] { ++changes; });

    m.SetSkinName(QStringLiteral("Blue Shadows (internal)"));
    EXPECT_EQ(changes, 0); // not active yet: nothing drawn
    EXPECT_EQ(w.window.palette().color(QPalette::Window), plainWindow);

    m.SetActive(true);
    const platform::SkinScheme *blue = platform::FindSkin(QStringLiteral("Blue Shadows (internal)"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(w.window.palette().color(QPalette::Window), blue->window);
    EXPECT_EQ(w.edit->palette().color(QPalette::Base), blue->base);
    EXPECT_EQ(w.button->palette().color(QPalette::Button), blue->button);
    EXPECT_TRUE(qApp->styleSheet().contains(blue->frame.name()));

    // Another skin replaces it in the same open window.
    m.SetSkinName(QStringLiteral("Lucky (internal)"));
    const platform::SkinScheme *lucky = platform::FindSkin(QStringLiteral("Lucky (internal)"));
    EXPECT_EQ(w.edit->palette().color(QPalette::Base), lucky->base);
    EXPECT_FALSE(qApp->styleSheet().contains(blue->frame.name()));

    // A window opened later is drawn in the skin too.
    OpenWindow later;
    EXPECT_EQ(later.window.palette().color(QPalette::Window), lucky->window);

    // An unknown name draws the plain look.
    m.SetSkinName(QStringLiteral("Lucky"));
    EXPECT_EQ(w.window.palette().color(QPalette::Window), plainWindow);
    EXPECT_EQ(w.edit->palette().color(QPalette::Base), plainBase);
    EXPECT_EQ(qApp->styleSheet(), plainSheet);

    m.SetSkinName(QStringLiteral("Opus (internal)"));
    EXPECT_EQ(w.window.palette().color(QPalette::Window), platform::FindSkin("Opus (internal)")->window);
    m.SetActive(false);
    EXPECT_EQ(w.window.palette().color(QPalette::Window), plainWindow);
    EXPECT_EQ(qApp->styleSheet(), plainSheet);
    // Setting the same state again changes nothing.
    const int before = changes;
    m.SetActive(false);
    EXPECT_EQ(changes, before);
}

TEST_F(SkinManagerTest, ExtendedBorderBandFollowsSkinAndSwitch)
{
    OpenWindow w;
    SkinManager m;
    // Borders on, but no skin yet: no band.
    ASSERT_TRUE(m.ExtendedBorders());
    EXPECT_EQ(overlayOf(&w.window), nullptr);

    m.SetSkinName(QStringLiteral("Topaz (internal)"));
    m.SetActive(true);
    QWidget *band = overlayOf(&w.window);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->geometry(), w.window.rect());
    EXPECT_TRUE(band->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(w.window.children().last(), band); // above the controls

    // The band is drawn along the edge in the skin's frame colour; the
    // middle of the window shows the window itself.
    const QColor frame = platform::FindSkin(QStringLiteral("Topaz (internal)"))->frame;
    QImage shot = w.window.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(2, 120)), frame);
    EXPECT_EQ(QColor(shot.pixel(120, shot.height() - 3)), frame);
    EXPECT_NE(QColor(shot.pixel(200, 120)), frame);
    // Nothing moved.
    EXPECT_EQ(w.edit->geometry(), QRect(20, 20, 120, 24));

    // A control added later stays under the band; a resize takes it along.
    auto *added = new QLabel(QStringLiteral("added"), &w.window);
    added->show();
    EXPECT_EQ(w.window.children().last(), band);
    w.window.resize(300, 200);
    QApplication::processEvents();
    EXPECT_EQ(band->geometry(), QRect(0, 0, 300, 200));

    // A window shown later gets its band; pop-ups do not.
    OpenWindow later;
    EXPECT_NE(overlayOf(&later.window), nullptr);
    QWidget popup(nullptr, Qt::Popup);
    popup.resize(50, 50);
    popup.show();
    QApplication::processEvents();
    EXPECT_EQ(overlayOf(&popup), nullptr);
    popup.hide();

    // Another skin recolours the band.
    m.SetSkinName(QStringLiteral("Opus (internal)"));
    shot = w.window.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(2, 120)), platform::FindSkin(QStringLiteral("Opus (internal)"))->frame);

    // Switch off: the bands go; on again: they come back.
    m.SetExtendedBorders(false);
    EXPECT_EQ(overlayOf(&w.window), nullptr);
    EXPECT_EQ(overlayOf(&later.window), nullptr);
    m.SetExtendedBorders(true);
    EXPECT_NE(overlayOf(&w.window), nullptr);

    // The plain look has no band although the switch stays on.
    m.SetActive(false);
    EXPECT_TRUE(m.ExtendedBorders());
    EXPECT_EQ(overlayOf(&w.window), nullptr);
}

TEST_F(SkinManagerTest, ManagerGoingAwayRemovesBands)
{
    OpenWindow w;
    {
        SkinManager m;
        m.SetSkinName(QStringLiteral("Acryl (internal)"));
        m.SetActive(true);
        ASSERT_NE(overlayOf(&w.window), nullptr);
    }
    EXPECT_EQ(overlayOf(&w.window), nullptr);
    EXPECT_EQ(w.window.palette().color(QPalette::Window), plainWindow);
}

// Pictures of a main-window-like window in two skins, for a look by eye:
// set VELOR_RENDER_DIR to a folder to have them written there.
TEST_F(SkinManagerTest, RendersAWindowInSkins)
{
    const QString dir = qEnvironmentVariable("VELOR_RENDER_DIR");
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("VELOR-3.9/4.1"));
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.menuBar()->addMenu(QStringLiteral("Parameters"));
    auto *table = new QTableWidget(6, 4);
    table->setAlternatingRowColors(true);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c)
            table->setItem(r, c, new QTableWidgetItem(QString::number(r * 4 + c)));
    table->selectRow(2);
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(table);
    layout->addWidget(new QLineEdit(QStringLiteral("comment")));
    auto *disabled = new QPushButton(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    layout->addWidget(disabled);
    layout->addWidget(new QPushButton(QStringLiteral("Read")));
    window.setCentralWidget(central);
    window.statusBar()->showMessage(QStringLiteral("Skin selected: \"Vienna Ext\""));
    window.resize(420, 320);
    window.show();
    QApplication::processEvents();

    SkinManager m;
    for (const char *name : {"Vienna Ext (internal)", "Opus (internal)"}) {
        m.SetSkinName(QString::fromLatin1(name));
        m.SetActive(true);
        QApplication::processEvents();
        const QImage image = window.grab().toImage();
        EXPECT_EQ(image.size(), QSize(420, 320));
        EXPECT_EQ(QColor(image.pixel(1, 200)), platform::FindSkin(QString::fromLatin1(name))->frame);
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(QString::fromLatin1(name).section(' ', 0, 0) + QStringLiteral(".png")));
    }
}

namespace {

// The strongest contrast against `background` of the pixels along the
// edge of an unchecked indicator of the control, as drawn on the screen.
double IndicatorEdgeContrast(QAbstractButton &control, QStyle::SubElement element, const QColor &background)
{
    QStyleOptionButton option;
    option.initFrom(&control);
    const QRect indicator = control.style()->subElementRect(element, &option, &control);
    const QImage image = control.grab().toImage();
    double best = 1.0;
    for (int y = indicator.top(); y <= indicator.bottom(); ++y) {
        for (int x = indicator.left(); x <= indicator.right(); ++x) {
            // The ring two pixels wide just inside the indicator's edge.
            const bool edge = x - indicator.left() < 2 || indicator.right() - x < 2 || y - indicator.top() < 2 ||
                              indicator.bottom() - y < 2;
            const bool ring = element == QStyle::SE_RadioButtonIndicator
                                  ? std::abs(std::hypot(x - indicator.center().x() - 0.5, y - indicator.center().y() - 0.5) -
                                             indicator.width() / 2.0) < 2.0
                                  : edge;
            if (ring && image.rect().contains(x, y))
                best = std::max(best, velortest::ContrastRatio(QColor(image.pixel(x, y)), background));
        }
    }
    return best;
}

} // namespace

// On every skin, dark ones too, an unchecked check box or radio button
// shows its frame; the plain look draws them exactly as before any skin.
TEST_F(SkinManagerTest, UncheckedIndicatorsShowTheirFramesInEverySkin)
{
    QWidget window;
    window.setGeometry(50, 50, 200, 80);
    auto *check = new QCheckBox(QStringLiteral("Rejection 10%"), &window);
    check->setGeometry(10, 10, 160, 20);
    auto *radio = new QRadioButton(QStringLiteral("MPa"), &window);
    radio->setGeometry(10, 40, 160, 20);
    window.show();
    QApplication::processEvents();
    const QImage plainCheck = check->grab().toImage();
    const QImage plainRadio = radio->grab().toImage();

    {
        SkinManager m;
        for (const platform::SkinScheme &skin : platform::BuiltInSkins()) {
            m.SetSkinName(QString::fromLatin1(skin.name));
            m.SetActive(true);
            QApplication::processEvents();
            EXPECT_GE(IndicatorEdgeContrast(*check, QStyle::SE_CheckBoxIndicator, skin.window), 3.0) << skin.name;
            EXPECT_GE(IndicatorEdgeContrast(*radio, QStyle::SE_RadioButtonIndicator, skin.window), 3.0) << skin.name;
        }
        m.SetActive(false);
        QApplication::processEvents();
        EXPECT_EQ(check->grab().toImage(), plainCheck);
        EXPECT_EQ(radio->grab().toImage(), plainRadio);
    }
}

// Selected grid rows and the highlighted item of a menu read well in every
// skin and in the plain look: measured on the drawn pixels, the text
// stands out from the highlight by at least 4.5:1, and the highlight from
// the grid's own background, so the selection stays visible.
TEST_F(SkinManagerTest, SelectedRowsAndHighlightedMenuItemsAreReadableInEverySkin)
{
    QWidget window;
    window.setGeometry(50, 50, 320, 140);
    auto *grid = new platform::StringGridView(&window);
    grid->setGeometry(10, 10, 300, 120);
    platform::StringGridModel &m = grid->model();
    m.setColCount(3);
    m.setRowCount(4);
    m.setFixedCols(1);
    m.setFixedRows(1);
    m.setRowHeight(18);
    m.setColWidth(0, 25);
    m.setColWidth(1, 120);
    m.setColWidth(2, 120);
    m.setRangeSelect(true);
    for (int r = 1; r < 4; ++r) {
        m.setCell(0, r, QString::number(r));
        m.setCell(1, r, QString::fromUtf16(u"Бетон тяжелый"));
        m.setCell(2, r, QStringLiteral("Heavy concrete"));
    }
    m.setSelection(platform::GridRect{1, 2, 2, 2});
    window.show();

    QMenu menu;
    menu.addAction(QString::fromUtf16(u"Открыть файл..."));
    QAction *active = menu.addAction(QStringLiteral("Save as..."));
    menu.addAction(QStringLiteral("Exit"));
    menu.popup(QPoint(100, 300));
    menu.setActiveAction(active);
    QApplication::processEvents();
    ASSERT_TRUE(menu.isVisible());

    SkinManager manager;
    // Every skin, then the plain look ("Windows").
    std::vector<const platform::SkinScheme *> looks;
    for (const platform::SkinScheme &skin : platform::BuiltInSkins())
        looks.push_back(&skin);
    looks.push_back(nullptr);
    for (const platform::SkinScheme *look : looks) {
        const char *name = look ? look->name : "Windows";
        if (look) {
            manager.SetSkinName(QString::fromLatin1(look->name));
            manager.SetActive(true);
        } else {
            manager.SetActive(false);
        }
        QApplication::processEvents();
        const QColor highlight = look ? look->highlight : QApplication::palette().color(QPalette::Highlight);

        const QImage cells = grid->viewport()->grab().toImage();
        for (const int col : {1, 2}) {
            const velortest::RenderedText selected = velortest::RenderedTextContrast(cells, grid->cellRect(col, 2));
            EXPECT_EQ(selected.background, highlight) << name << ", column " << col;
            EXPECT_GE(selected.contrast, 4.5) << name << ", selected cell of column " << col;
            const velortest::RenderedText plain = velortest::RenderedTextContrast(cells, grid->cellRect(col, 1));
            EXPECT_GE(velortest::ContrastRatio(selected.background, plain.background), 1.5) << name;
        }

        menu.update();
        QApplication::processEvents();
        const QImage items = menu.grab().toImage();
        const velortest::RenderedText item = velortest::RenderedTextContrast(items, menu.actionGeometry(active));
        EXPECT_EQ(item.background, highlight) << name << ", menu";
        EXPECT_GE(item.contrast, 4.5) << name << ", highlighted menu item";
        // For a look by eye: VELOR_RENDER_DIR names a folder.
        if (const QString dir = qEnvironmentVariable("VELOR_RENDER_DIR"); !dir.isEmpty()) {
            const QString file = QString::fromLatin1(name).section(QLatin1Char(' '), 0, 0);
            cells.save(QDir(dir).filePath(QStringLiteral("selected-%1.png").arg(file)));
            items.save(QDir(dir).filePath(QStringLiteral("menu-%1.png").arg(file)));
        }
    }
    menu.hide();
}
