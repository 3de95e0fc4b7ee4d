// Start-up and exit of the real program: documents folder, settings file,
// the first-start language choice, the window keys written at exit.

#include "support_e2e.h"

#include "platform/IniFile.h"

#include <QString>

namespace {

// Where the menu title "File" lies in the main window.
constexpr int FileMenuX = 20;
constexpr int FileMenuY = 8;
// Where the two choices of the language dialog lie: above its bottom edge
// (the caption bar above them is as high as its font needs).
constexpr int RussianX = 30, RussianAboveBottom = 73;
constexpr int EnglishX = 30, EnglishAboveBottom = 37;

bool ClickLanguage(const e2e::Xvfb &xvfb, const std::string &dialog, int x, int aboveBottom)
{
    e2e::Geometry g;
    return e2e::WindowGeometry(xvfb, dialog, &g) && e2e::Click(xvfb, dialog, x, g.height - aboveBottom);
}

std::string FallbackSettings(const std::string &home)
{
    return home + "/Tavrolix/VELOR41TFT/VELOR41TFT.ini";
}

QString Value(const std::string &file, const char *section, const char *key)
{
    const platform::IniFile ini(QString::fromStdString(file));
    return ini.ReadString(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<missing>"));
}

// File > Exit, then the program must end with code 0.
void ExitFromMenu(const e2e::Xvfb &xvfb, e2e::Program &program, const std::string &window)
{
    ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, window, FileMenuX, FileMenuY)) << program.Output();
    EXPECT_EQ(program.WaitExit(), 0) << program.Output();
}

} // namespace

TEST_F(E2eTest, FirstStartAsksForTheLanguageAndExitStoresTheWindowKeys)
{
    const std::string settings = FallbackSettings(home);
    {
        e2e::Program program;
        ASSERT_TRUE(program.Start(xvfb, home));
        const std::string dialog = e2e::WaitForWindow(xvfb, e2e::LanguageDialogTitle);
        ASSERT_FALSE(dialog.empty()) << program.Output();
        Screenshot("language-dialog");
        // The dialog comes before the main window; the settings file already
        // counts the start.
        EXPECT_FALSE(e2e::WindowExists(xvfb, e2e::MainWindowTitleEnglish));
        EXPECT_EQ(Value(settings, "Config", "Uses"), "1");

        ASSERT_TRUE(ClickLanguage(xvfb, dialog, EnglishX, EnglishAboveBottom));
        const std::string main = e2e::WaitForWindow(xvfb, e2e::MainWindowTitleEnglish);
        ASSERT_FALSE(main.empty()) << program.Output();
        Screenshot("main-window");
        e2e::Geometry g;
        ASSERT_TRUE(e2e::WindowGeometry(xvfb, main, &g));
        EXPECT_EQ(g.x, 0);
        EXPECT_EQ(g.y, 0);
        EXPECT_EQ(g.width, 394);
        EXPECT_EQ(g.height, 320);
        EXPECT_EQ(Value(settings, "Config", "LangId"), "Eng");

        ExitFromMenu(xvfb, program, main);
    }
    EXPECT_EQ(Value(settings, "FormMain", "Maximized"), "0");
    EXPECT_EQ(Value(settings, "FormMain", "Left"), "0");
    EXPECT_EQ(Value(settings, "FormMain", "Top"), "0");
    EXPECT_EQ(Value(settings, "FormMain", "Width"), "394");
    EXPECT_EQ(Value(settings, "FormMain", "Height"), "320");
    EXPECT_EQ(Value(settings, "FormMain", "Skin"), "Acryl (internal)");
    EXPECT_EQ(Value(settings, "FormMain", "Border"), "1");
    EXPECT_EQ(Value(settings, "FormMain", "Table1Width"), "500000");
    EXPECT_EQ(Value(settings, "frmStatus", "Height"), "150");

    // A second start shows no dialog and its exit changes nothing but the
    // count of starts.
    const std::string first = e2e::ReadFile(settings);
    {
        e2e::Program program;
        ASSERT_TRUE(program.Start(xvfb, home));
        const std::string main = e2e::WaitForWindow(xvfb, e2e::MainWindowTitleEnglish);
        ASSERT_FALSE(main.empty()) << program.Output();
        EXPECT_FALSE(e2e::WindowExists(xvfb, e2e::LanguageDialogTitle));
        ExitFromMenu(xvfb, program, main);
    }
    std::string expected = first;
    expected.replace(expected.find("Uses=1\r\n"), 8, "Uses=2\r\n");
    EXPECT_EQ(e2e::ReadFile(settings), expected);
}

TEST_F(E2eTest, RussianChoiceInTheDesktopsDocumentsFolder)
{
    ASSERT_TRUE(e2e::MakeFolders(home + "/.config"));
    ASSERT_TRUE(e2e::MakeFolders(home + "/Документы"));
    ASSERT_TRUE(e2e::WriteFile(home + "/.config/user-dirs.dirs",
                               "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n"));
    const std::string settings = home + "/Документы/Tavrolix/VELOR41TFT/VELOR41TFT.ini";

    e2e::Program program;
    ASSERT_TRUE(program.Start(xvfb, home));
    const std::string dialog = e2e::WaitForWindow(xvfb, e2e::LanguageDialogTitle);
    ASSERT_FALSE(dialog.empty()) << program.Output();
    ASSERT_TRUE(ClickLanguage(xvfb, dialog, RussianX, RussianAboveBottom));
    const std::string main = e2e::WaitForWindow(xvfb, e2e::MainWindowTitleRussian);
    ASSERT_FALSE(main.empty()) << program.Output();
    Screenshot("main-window-russian");
    ExitFromMenu(xvfb, program, main);

    EXPECT_EQ(Value(settings, "Config", "LangId"), "Rus");
    EXPECT_EQ(Value(settings, "FormMain", "Width"), "394");
    EXPECT_FALSE(e2e::FileExists(FallbackSettings(home)));
}

TEST_F(E2eTest, MaximizedWindowWritesOnlyItsState)
{
    ASSERT_TRUE(e2e::MakeFolders(home + "/Tavrolix/VELOR41TFT"));
    const std::string settings = FallbackSettings(home);
    ASSERT_TRUE(e2e::WriteFile(settings, "[Config]\r\nLangId=Eng\r\nUses=5\r\n[FormMain]\r\nMaximized=1\r\n"
                                         "Left=7\r\nTop=9\r\nWidth=500\r\nHeight=400\r\nSkin=Windows\r\n"
                                         "Border=0\r\n"));
    e2e::Program program;
    ASSERT_TRUE(program.Start(xvfb, home));
    const std::string main = e2e::WaitForWindow(xvfb, e2e::MainWindowTitleEnglish);
    ASSERT_FALSE(main.empty()) << program.Output();
    ExitFromMenu(xvfb, program, main);

    EXPECT_EQ(Value(settings, "FormMain", "Maximized"), "1");
    EXPECT_EQ(Value(settings, "FormMain", "Left"), "7");
    EXPECT_EQ(Value(settings, "FormMain", "Top"), "9");
    EXPECT_EQ(Value(settings, "FormMain", "Width"), "500");
    EXPECT_EQ(Value(settings, "FormMain", "Height"), "400");
    EXPECT_EQ(Value(settings, "FormMain", "Skin"), "Windows");
    EXPECT_EQ(Value(settings, "FormMain", "Border"), "0");
    EXPECT_EQ(Value(settings, "Config", "Uses"), "6");
}

TEST_F(E2eTest, StoredPlacementIsKeptAndArgumentsAreNeverQtOptions)
{
    ASSERT_TRUE(e2e::MakeFolders(home + "/Tavrolix/VELOR41TFT"));
    const std::string settings = FallbackSettings(home);
    const std::string text = "[Config]\r\nLangId=Eng\r\nUses=1\r\n\r\n[FormMain]\r\nMaximized=0\r\nLeft=100\r\n"
                             "Top=50\r\nWidth=600\r\nHeight=450\r\nSkin=Topaz (internal)\r\nBorder=1\r\n"
                             "Table1Width=500000\r\n\r\n[frmStatus]\r\nHeight=222\r\n";
    ASSERT_TRUE(e2e::WriteFile(settings, text));

    // Were these taken as Qt options, the window would not be on this display.
    // They name a project file that does not exist: the open dialog comes
    // first, and cancelling it leaves an empty window.
    e2e::Program program;
    ASSERT_TRUE(program.Start(xvfb, home, {"-platform", "offscreen", "-style", "none"}));
    const std::string dialog = e2e::WaitForWindow(xvfb, "^Open file\\.\\.\\.$");
    ASSERT_FALSE(dialog.empty()) << program.Output();
    ASSERT_TRUE(e2e::WaitForFocus(xvfb, dialog));
    ASSERT_TRUE(e2e::Key(xvfb, {"Escape"}));
    const std::string main = e2e::WaitForWindow(xvfb, e2e::MainWindowTitleEnglish);
    ASSERT_FALSE(main.empty()) << program.Output();
    e2e::Geometry g;
    ASSERT_TRUE(e2e::WindowGeometry(xvfb, main, &g));
    EXPECT_EQ(g.x, 100);
    EXPECT_EQ(g.y, 50);
    EXPECT_EQ(g.width, 600);
    EXPECT_EQ(g.height, 450);
    ExitFromMenu(xvfb, program, main);

    // The folder of the file asked for is remembered for the next dialog;
    // everything else is as it was, but for the count of starts.
    std::string expected = text;
    expected.replace(expected.find("Uses=1"), 6, "Uses=2");
    std::string written = e2e::ReadFile(settings);
    const std::string folder = Value(settings, "Config", "LastReadPath").toStdString();
    EXPECT_NE(folder, "<missing>");
    const std::string line = "LastReadPath=" + folder + "\r\n";
    const size_t at = written.find(line);
    ASSERT_NE(at, std::string::npos) << written;
    written.erase(at, line.size());
    EXPECT_EQ(written, expected);
}
