// Qt's own dialogs in the interface language, in the real program under
// Xvfb: in Russian the report question's Yes/No box, the project Open
// dialog and the report's export dialog; after the switch to English from
// the menu the same dialogs opened again. And the about box in both
// languages, in the plain look and in the two dark skins. The screenshots
// (shots/E2eTest.*) show the texts.

#include "e2e_window.h"

#include "common/SampleArchive.h"

#include <algorithm>
#include <cstdlib>
#include <set>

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

// Sends keys, then waits for a program window that was not shown before
// (the menu they open).
bool KeysOpeningAWindow(const e2e::Xvfb &xvfb, const std::vector<std::string> &keys)
{
    const std::vector<std::string> before = e2e::ProgramWindows(xvfb);
    return e2e::Key(xvfb, keys) && !e2e::WaitForNewWindow(xvfb, before, 10000).empty();
}

// Opens the File menu, walks `right` menus to the right (to the left when
// negative; each waited for),
// sends `keys`; with `submenuKeys` the last of `keys` opens a submenu,
// which is waited for before they are sent. Return runs the item reached.
bool MenuItem(const e2e::Xvfb &xvfb, const std::string &main, int right, const std::vector<std::string> &keys,
              const std::vector<std::string> &submenuKeys = {})
{
    const std::vector<std::string> before = e2e::ProgramWindows(xvfb);
    if (!e2e::Click(xvfb, main, FileMenuX, FileMenuY) || e2e::WaitForNewWindow(xvfb, before, 10000).empty())
        return false;
    for (int i = 0; i < std::abs(right); ++i)
        if (!KeysOpeningAWindow(xvfb, {right > 0 ? "Right" : "Left"}))
            return false;
    if (submenuKeys.empty()) {
        std::vector<std::string> all = keys;
        all.push_back("Return");
        return e2e::Key(xvfb, all);
    }
    if (!KeysOpeningAWindow(xvfb, keys))
        return false;
    std::vector<std::string> all = submenuKeys;
    all.push_back("Return");
    return e2e::Key(xvfb, all);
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
        ASSERT_TRUE(e2e::Click(xvfb, preview, ExportButtonX, 16));
        const std::string menu = e2e::WaitForNewWindow(xvfb, before);
        ASSERT_FALSE(menu.empty()) << "no export menu";
        before = e2e::ProgramWindows(xvfb);
        ASSERT_TRUE(e2e::Key(xvfb, {"Down", "Return"}));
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

// Help > About... in each language and look; the box is closed with Enter.
TEST_F(LanguageE2e, AboutBoxInBothLanguagesPlainAndDark)
{
    struct Look {
        const char *langId;
        const char *skin;
        const char *shot;
    };
    const Look looks[] = {
        {"Rus", "Windows", "about-plain-russian"},
        {"Eng", "Windows", "about-plain-english"},
        {"Rus", "Blue Shadows (internal)", "about-blueshadows-russian"},
        {"Eng", "Blue Shadows (internal)", "about-blueshadows-english"},
        {"Rus", "Opus (internal)", "about-opus-russian"},
        {"Eng", "Opus (internal)", "about-opus-english"},
    };
    for (const Look &look : looks) {
        SCOPED_TRACE(look.shot);
        ASSERT_TRUE(WriteSettingsWith(home, look.langId, look.skin));
        e2e::Program program;
        ASSERT_TRUE(program.Start(xvfb, home));
        const std::string main = e2e::WaitForWindow(
            xvfb, std::string(look.langId) == "Rus" ? e2e::MainWindowTitleRussian : e2e::MainWindowTitleEnglish);
        ASSERT_FALSE(main.empty()) << program.Output();
        // The main window in the look: the radio buttons of the tool bar.
        Screenshot(std::string(look.shot) + "-main", main);
        const std::string about = std::string(look.langId) == "Rus" ? "^О программе\\.\\.\\.$" : "^About\\.\\.\\.$";
        // Help > About... (the last item). On a loaded machine a key can
        // reach the window before the menu holds the keyboard: then the menus
        // are closed and the way is taken again.
        std::string box;
        for (int attempt = 0; attempt < 3 && box.empty(); ++attempt) {
            if (attempt > 0) {
                ASSERT_TRUE(e2e::Key(xvfb, {"Escape", "Escape"}));
            }
            ASSERT_TRUE(MenuItem(xvfb, main, HelpMenu, {"Up"}));
            box = e2e::WaitForWindow(xvfb, about, 15000);
        }
        ASSERT_FALSE(box.empty()) << program.Output();
        Pause(500);
        Screenshot(look.shot, box);
        ASSERT_TRUE(e2e::Key(xvfb, {"Return"}));
        ASSERT_TRUE(e2e::WaitForWindowIdGone(xvfb, box));
        ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, main, FileMenuX, FileMenuY));
        EXPECT_EQ(program.WaitExit(), 0) << program.Output();
    }
}
