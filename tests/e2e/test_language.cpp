// Qt's own dialogs in the interface language, in the real program under
// Xvfb: in Russian the report question's Yes/No box, the project Open
// dialog and the report's export dialog; after the switch to English from
// the menu the same dialogs opened again. And the about box in both
// languages, in the plain look and in the two dark skins, in one run: on
// the screen, its texts and links readable on its panel and none running
// into the panel's edge. The screenshots (shots/E2eTest.*) show the texts.

#include "e2e_look.h"
#include "e2e_window.h"
#include "support_menu.h"

#include "common/SampleArchive.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace e2ewindow;

namespace {

const char *TitleRussian = "^ВЕЛОР-3\\.9/4\\.1 - chain$";

bool WriteSettingsWith(const std::string &home, const std::string &langId, const std::string &skin)
{
    return e2e::MakeFolders(home + "/Tavrolix/VELOR41TFT") &&
           e2e::WriteFile(SettingsPath(home), "[Config]\r\nLangId=" + langId + "\r\n[FormMain]\r\nLeft=0\r\nTop=0\r\n"
                                              "Width=" + std::to_string(MainWidth) + "\r\nHeight=" +
                                              std::to_string(MainHeight) + "\r\nTable1Width=400000\r\nSkin=" +
                                              skin + "\r\n");
}

// Opens the File menu, walks `right` menus to the right (to the left when
// negative), then `keys` (a Right among them opens a submenu and
// `submenuKeys` walk it); Return runs the item reached.
bool MenuItem(const e2e::Xvfb &xvfb, const std::string &main, int right, const std::vector<std::string> &keys,
              const std::vector<std::string> &submenuKeys = {})
{
    std::vector<std::string> all(size_t(std::abs(right)), right > 0 ? "Right" : "Left");
    all.insert(all.end(), keys.begin(), keys.end());
    all.insert(all.end(), submenuKeys.begin(), submenuKeys.end());
    return e2e::ChooseMenuItem(xvfb, main, FileMenuX, FileMenuY, all);
}

constexpr int ParametersMenu = 3; // right of File: Edit, Instrument, Parameters
constexpr int HelpMenu = -1; // left of File: the menu bar wraps round

} // namespace

class LanguageE2e : public E2eTest {
protected:
    // The project Open dialog: its title, a screenshot, closed again.
    void OpenDialog(const std::string &title, const std::string &shot)
    {
        const std::vector<std::string> before = e2e::ProgramWindows(xvfb);
        ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+o"}));
        const std::string dialog = e2e::WaitForWindow(xvfb, title);
        ASSERT_FALSE(dialog.empty()) << title;
        Pause(500); // drawn
        Screenshot(shot, dialog);
        ASSERT_TRUE(e2e::Key(xvfb, {"Escape"}));
        ASSERT_TRUE(e2e::WaitForWindowIdGone(xvfb, dialog));
    }

    // Two rows of table 1 selected, then File > Print Report: the question
    // whether to report the block (Yes/No), answered Yes; in the preview the
    // export button's first format opens the export file dialog.
    void ReportDialogs(const std::string &main, const std::string &language)
    {
        ASSERT_TRUE(e2e::Click(xvfb, main, Table1X, Table1Y));
        ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+Home", "shift+Down"}));
        std::vector<std::string> before = e2e::ProgramWindows(xvfb);
        ASSERT_TRUE(MenuItem(xvfb, main, 0, {"Down", "Down", "Down", "Down"})); // Open, Save, Save as, Print
        const std::string question = e2e::WaitForNewWindow(xvfb, before);
        ASSERT_FALSE(question.empty()) << "no report question";
        Pause(500);
        Screenshot("yes-no-" + language, question);
        before = e2e::ProgramWindows(xvfb);
        ASSERT_TRUE(e2e::Key(xvfb, {"Return"})); // Yes: the selected block
        ASSERT_TRUE(e2e::WaitForWindowIdGone(xvfb, question));

        const std::string preview = e2e::WaitForNewWindow(xvfb, before);
        ASSERT_FALSE(preview.empty()) << "no report preview";
        Pause(800);
        Screenshot("preview-" + language, preview);
        // The export button is the second of the preview's tool bar, right of
        // "Print": pressed through the keyboard focus chain is not certain,
        // so it is clicked where it lies.
        before = e2e::ProgramWindows(xvfb);
        ASSERT_TRUE(e2e::ChooseMenuItem(xvfb, preview, ExportButtonX, 16, {"Down"})) << "no export menu";
        const std::string dialog = e2e::WaitForNewWindow(xvfb, before);
        ASSERT_FALSE(dialog.empty()) << "no export dialog";
        Pause(500);
        Screenshot("export-dialog-" + language, dialog);
        ASSERT_TRUE(e2e::Key(xvfb, {"Escape"}));
        ASSERT_TRUE(e2e::WaitForWindowIdGone(xvfb, dialog));
        ASSERT_TRUE(e2e::Key(xvfb, {"Escape"}));
        ASSERT_TRUE(e2e::WaitForWindowIdGone(xvfb, preview));
    }

    static constexpr int ExportButtonX = 70;
};

TEST_F(LanguageE2e, QtsOwnDialogsFollowTheInterfaceLanguage)
{
    ASSERT_TRUE(WriteSettingsWith(home, "Rus", "Windows"));
    const std::string project = home + "/chain.velor";
    ASSERT_TRUE(WriteProject(project, *velortest::ChainStore529()));

    e2e::Program program;
    ASSERT_TRUE(program.Start(xvfb, home, {project}));
    const std::string main = e2e::WaitForWindow(xvfb, TitleRussian);
    ASSERT_FALSE(main.empty()) << program.Output();

    // "Открыть файл...": Qt's labels in Russian.
    OpenDialog("^Открыть файл\\.\\.\\.$", "open-dialog-russian");
    ReportDialogs(main, "russian");

    // Parameters > Language > English; the dialogs opened now are English.
    ASSERT_TRUE(MenuItem(xvfb, main, ParametersMenu, {"Up", "Up", "Up", "Right"}, {"Down"}));
    ASSERT_FALSE(e2e::WaitForWindow(xvfb, "^VELOR-3\\.9/4\\.1 - chain$").empty()) << program.Output();
    OpenDialog("^Open file\\.\\.\\.$", "open-dialog-english");
    ReportDialogs(main, "english");

    ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, main, FileMenuX, FileMenuY));
    EXPECT_EQ(program.WaitExit(), 0) << program.Output();
}

namespace {

// What the about box shows, read from its picture: the panel's colour, the
// text lines on it with the best contrast of each, the underlines of the
// links with their colour, and the rightmost text pixel.
struct AboutPicture {
    QColor panel;
    std::vector<std::pair<QRect, double>> lines;
    std::vector<std::pair<int, QColor>> underlines; // row, colour
    int inkRight = -1;
};

AboutPicture ReadAbout(const QImage &image)
{
    AboutPicture about;
    // Inside the panel (8 pixels in, its bevel two more), above the OK
    // button (40 pixels above the bottom, 16 under the panel); the logo at
    // the top left left out.
    const QRect inside(12, 12, image.width() - 24, image.height() - 72);
    const auto leftOf = [&](int y) { return y < 8 + 16 + 45 + 4 ? 8 + 8 + 74 + 4 : inside.left(); };
    about.panel = velortest::RenderedTextContrast(image, inside).background;
    const auto ink = [&](int x, int y) {
        return velortest::ContrastRatio(QColor::fromRgb(image.pixel(x, y)), about.panel) >= 1.5;
    };
    int bandTop = -1;
    for (int y = inside.top(); y <= inside.bottom() + 1; ++y) {
        bool any = false;
        for (int x = leftOf(y); y <= inside.bottom() && x <= inside.right(); ++x) {
            if (ink(x, y)) {
                any = true;
                about.inkRight = std::max(about.inkRight, x);
            }
        }
        if (any && bandTop < 0)
            bandTop = y;
        if (!any && bandTop >= 0) {
            const QRect band(leftOf(bandTop), bandTop, inside.right() - leftOf(bandTop) + 1, y - bandTop);
            about.lines.emplace_back(band, velortest::RenderedTextContrast(image, band).contrast);
            bandTop = -1;
        }
        // A run of 20 pixels or more of one colour other than the panel's:
        // a link's underline.
        for (int x = leftOf(y); y <= inside.bottom() && x + 20 <= inside.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (!ink(x, y))
                continue;
            int run = 1;
            while (x + run <= inside.right() && image.pixel(x + run, y) == c)
                ++run;
            if (run >= 20) {
                about.underlines.emplace_back(y, QColor::fromRgb(c));
                break;
            }
            x += run - 1;
        }
    }
    return about;
}

} // namespace

// Help > About... in each language and look, in one run of the program:
// the looks chosen from Parameters > Skin selection, the language from
// Parameters > Language. The box lies on the screen, is no smaller than
// designed, every text line and every link stands out from the panel by
// at least 4.5:1, and no text runs into the panel's right edge. The box is
// closed with Enter.
TEST_F(LanguageE2e, AboutBoxInBothLanguagesPlainAndDark)
{
    struct Look {
        const char *langId;
        const char *skin;
        int skinItem; // in Parameters > Skin selection
        const char *shot;
    };
    const Look looks[] = {
        {"Rus", "Windows", 10, "about-plain-russian"},
        {"Rus", "Blue Shadows (internal)", 2, "about-blueshadows-russian"},
        {"Rus", "Opus (internal)", 5, "about-opus-russian"},
        {"Eng", "Opus (internal)", 5, "about-opus-english"},
        {"Eng", "Blue Shadows (internal)", 2, "about-blueshadows-english"},
        {"Eng", "Windows", 10, "about-plain-english"},
    };
    ASSERT_TRUE(WriteSettingsWith(home, looks[0].langId, looks[0].skin));
    e2e::Program program;
    ASSERT_TRUE(program.Start(xvfb, home));
    std::string main = e2e::WaitForWindow(xvfb, e2e::MainWindowTitleRussian);
    ASSERT_FALSE(main.empty()) << program.Output();
    std::string langId = looks[0].langId;
    std::string skin = looks[0].skin;
    for (const Look &look : looks) {
        SCOPED_TRACE(look.shot);
        const bool russian = std::string(look.langId) == "Rus";
        if (look.langId != langId) {
            // Parameters > Language > English.
            ASSERT_TRUE(MenuItem(xvfb, main, ParametersMenu, {"Up", "Up", "Up", "Right"}, {"Down"}));
            main = e2e::WaitForWindow(xvfb, e2e::MainWindowTitleEnglish);
            ASSERT_FALSE(main.empty()) << program.Output();
            langId = look.langId;
        }
        if (look.skin != skin) {
            // Parameters > Skin selection > the skin (Acryl is the first).
            const QImage before = e2elook::Picture(xvfb, main);
            ASSERT_TRUE(MenuItem(xvfb, main, ParametersMenu, {"Up", "Up", "Right"},
                                 std::vector<std::string>(size_t(look.skinItem), "Down")));
            ASSERT_TRUE(e2e::WaitUntil([&] { return e2elook::Picture(xvfb, main) != before; }))
                << "the look did not change";
            skin = look.skin;
        }
        // The main window in the look: the radio buttons of the tool bar.
        Screenshot(std::string(look.shot) + "-main", main);
        const std::string title = russian ? "^О программе\\.\\.\\.$" : "^About\\.\\.\\.$";
        // Help > About... (the last item).
        ASSERT_TRUE(MenuItem(xvfb, main, HelpMenu, {"Up"}));
        const std::string box = e2e::WaitForWindow(xvfb, title);
        ASSERT_FALSE(box.empty()) << program.Output();

        e2e::Geometry g;
        ASSERT_TRUE(e2e::WindowGeometry(xvfb, box, &g));
        EXPECT_TRUE(e2elook::OnScreen(xvfb, g)) << e2elook::Describe(g);
        EXPECT_GE(g.width, 314);
        EXPECT_GE(g.height, 274);
        const QImage image = e2elook::Picture(xvfb, box);
        ASSERT_EQ(image.size(), QSize(g.width, g.height));
        const AboutPicture about = ReadAbout(image);
        // Product, version, copyright, the phone lines, four link rows.
        EXPECT_GE(about.lines.size(), 8u);
        for (const auto &[band, contrast] : about.lines)
            EXPECT_GE(contrast, 4.5) << "the text line at " << band.top();
        EXPECT_GE(about.underlines.size(), 4u);
        for (const auto &[row, colour] : about.underlines)
            EXPECT_GE(velortest::ContrastRatio(colour, about.panel), 4.5) << "the link underlined at " << row;
        EXPECT_LT(about.inkRight, g.width - 14) << "a text runs into the panel's right edge";
        Screenshot(look.shot, box);
        ASSERT_TRUE(e2e::Key(xvfb, {"Return"}));
        ASSERT_TRUE(e2e::WaitForWindowIdGone(xvfb, box));
    }
    ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, main, FileMenuX, FileMenuY));
    EXPECT_EQ(program.WaitExit(), 0) << program.Output();
}
