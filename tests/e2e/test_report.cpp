// The report of a 120-series project in the real program under Xvfb, with
// the main window as wide as the screen (maximised): the preview in each
// language (screenshots preview-russian / preview-english), the BMP export
// through Qt's own save dialog, which starts beside the project with the
// project's name (screenshots export-dialog-*), one numbered picture per
// page, each a whole page (copied as shots/...-page1-*.bmp to be looked
// at), after one question of our own (screenshots replace-question-*) that
// removes the pages of an older, longer export, and the export folder
// remembered in the settings. On an 800-pixel screen, the preview no wider
// than the screen.

#include "e2e_window.h"
#include "support_menu.h"

#include "common/SampleArchive.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

using namespace e2ewindow;

namespace {

constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;
constexpr int ExportButtonX = 70; // right of "Print" in the preview's tool bar
constexpr int OlderPages = 12;    // an older export to the same name

bool WriteMaximisedSettings(const std::string &home, const std::string &langId, int screenWidth = ScreenWidth,
                            int screenHeight = ScreenHeight, const std::string &formMain = std::string())
{
    return e2e::MakeFolders(home + "/Tavrolix/VELOR41TFT") &&
           e2e::WriteFile(SettingsPath(home), "[Config]\r\nLangId=" + langId +
                                                  "\r\n[FormMain]\r\nLeft=0\r\nTop=0\r\nWidth=" +
                                                  std::to_string(screenWidth) + "\r\nHeight=" +
                                                  std::to_string(screenHeight - 60) +
                                                  "\r\nMaximized=1\r\nTable1Width=400000\r\n" + formMain);
}

// 120 series with the names of a real site, some longer than their column.
std::unique_ptr<archive::ArchiveStore> Store120()
{
    auto store = velortest::NewStore();
    std::vector<std::uint16_t> slotList;
    std::vector<archive::ArchiveRecord> records;
    for (int i = 0; i < 120; ++i) {
        slotList.push_back(static_cast<std::uint16_t>(i));
        archive::ArchiveRecord r = velortest::SampleSeries(static_cast<std::uint16_t>(i),
                                                           {28.0f + i % 9, 31.5f, 30.0f + i % 4, 33.0f});
        velortest::SetSampleName(r.ObjectName, i % 3 == 0 ? QByteArray("Foundationslab17") : QByteArray("Pier 4"));
        records.push_back(r);
    }
    velortest::PlaceSeries(*store, slotList, records);
    return store;
}

// The width and height of a BMP file (0 x 0 when it is none).
std::pair<int, int> BmpSize(const std::string &path)
{
    const std::string bytes = e2e::ReadFile(path);
    if (bytes.size() < 26 || bytes.compare(0, 2, "BM") != 0)
        return {0, 0};
    auto i32 = [&bytes](size_t at) {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(k)]);
        return static_cast<std::int32_t>(v);
    };
    return {i32(18), std::abs(i32(22))};
}

std::string PageFile(const std::string &folder, int page)
{
    char number[8];
    std::snprintf(number, sizeof number, "%02d", page);
    return folder + "/report120_" + number + ".bmp";
}

} // namespace

class ReportE2e : public E2eTest {
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        if (IsSkipped())
            return;
        // A screen as wide as an office monitor.
        xvfb.Stop();
        std::string error;
        ASSERT_TRUE(xvfb.Start(&error, ScreenWidth, ScreenHeight)) << error;
    }

    // File > Print Report (Open, Save, Save as, Print): one row selected,
    // so no question; the preview's window once it is open (empty when it
    // does not open).
    std::string OpenPreview(const std::string &main)
    {
        // File > Print Report (Open, Save, Save as, Print): one row
        // selected, so no question; the preview opens once the menu has gone.
        const std::vector<std::string> before = e2e::ProgramWindows(xvfb);
        if (!e2e::ChooseMenuItem(xvfb, main, FileMenuX, FileMenuY, {"Down", "Down", "Down", "Down"}))
            return {};
        return e2e::WaitForNewWindow(xvfb, before);
    }

    void PreviewAndExport(const std::string &langId, const std::string &title, const std::string &language)
    {
        ASSERT_TRUE(WriteMaximisedSettings(home, langId));
        const std::string folder = home + "/site";
        ASSERT_TRUE(e2e::MakeFolders(folder));
        const std::string project = folder + "/report120.velor";
        ASSERT_TRUE(WriteProject(project, *Store120()));

        e2e::Program program;
        ASSERT_TRUE(program.Start(xvfb, home, {project}));
        const std::string main = e2e::WaitForWindow(xvfb, title);
        ASSERT_FALSE(main.empty()) << program.Output();
        e2e::Geometry g;
        ASSERT_TRUE(e2e::WindowGeometry(xvfb, main, &g));
        EXPECT_GE(g.width, ScreenWidth - 20);

        const std::string preview = OpenPreview(main);
        ASSERT_FALSE(preview.empty()) << "no report preview " << program.Output();
        Screenshot("preview-" + language, preview); // once it is drawn
        std::vector<std::string> before;

        // Export > BMP: Qt's save dialog, beside the project, with its name.
        ASSERT_TRUE(e2e::WriteFile(folder + "/report120.bmp", "mine"));
        for (int p = 1; p <= OlderPages; ++p)
            ASSERT_TRUE(e2e::WriteFile(PageFile(folder, p), "old"));
        before = e2e::ProgramWindows(xvfb);
        ASSERT_TRUE(e2e::ChooseMenuItem(xvfb, preview, ExportButtonX, 16, {"Down"})) << "no export menu";
        const std::string dialog = e2e::WaitForNewWindow(xvfb, before);
        ASSERT_FALSE(dialog.empty()) << "no export dialog";
        Screenshot("export-dialog-" + language, dialog);
        // The proposed name in the proposed folder, where a file of that
        // name and the twelve pages of an older export lie: Qt's dialog
        // closes without asking about the named file, which several pages
        // do not write; the one question is ours.
        ASSERT_TRUE(e2e::WaitForFocus(xvfb, dialog));
        before = e2e::ProgramWindows(xvfb);
        ASSERT_TRUE(e2e::Key(xvfb, {"Return"}));
        ASSERT_TRUE(e2e::WaitForWindowIdGone(xvfb, dialog)) << "the save dialog asked";
        const std::string question = e2e::WaitForNewWindow(xvfb, before);
        ASSERT_FALSE(question.empty()) << "no question before pages are replaced";
        ASSERT_TRUE(e2e::WaitForFocus(xvfb, question));
        Screenshot("replace-question-" + language, question);
        ASSERT_TRUE(e2e::Key(xvfb, {"shift+Tab", "space"})); // from No (the default) to Yes
        ASSERT_TRUE(e2e::WaitForWindowIdGone(xvfb, question));

        // One numbered picture per page, each one whole page; the older
        // pages beyond them gone, the named file as it was.
        EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::FileExists(PageFile(folder, OlderPages)); }, 60000));
        int pages = 0;
        while (e2e::FileExists(PageFile(folder, pages + 1)))
            ++pages;
        EXPECT_GE(pages, 3);
        EXPECT_LT(pages, OlderPages);
        for (int p = pages + 1; p <= OlderPages; ++p)
            EXPECT_FALSE(e2e::FileExists(PageFile(folder, p))) << p;
        EXPECT_EQ(e2e::ReadFile(folder + "/report120.bmp"), "mine");
        for (int p = 1; p <= pages; ++p)
            EXPECT_EQ(BmpSize(PageFile(folder, p)), std::make_pair(794, 1123)) << p;
        Screenshot("preview-written-" + language, preview); // the status bar names the pages
        // The first page, kept beside the screenshots to be looked at.
        {
            std::string shot = ShotPath("page1-" + language);
            shot.replace(shot.size() - 4, 4, ".bmp");
            std::ofstream copy(shot, std::ios::binary);
            copy << e2e::ReadFile(PageFile(folder, 1));
        }

        ASSERT_TRUE(e2e::Key(xvfb, {"Escape"}));
        ASSERT_TRUE(e2e::WaitForWindowIdGone(xvfb, preview));
        ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, main, FileMenuX, FileMenuY));
        EXPECT_EQ(program.WaitExit(), 0) << program.Output();
        // The export's folder is where the next file dialog starts.
        EXPECT_NE(e2e::ReadFile(SettingsPath(home)).find("LastReadPath=" + folder + "/"), std::string::npos)
            << e2e::ReadFile(SettingsPath(home));
    }
};

TEST_F(ReportE2e, RussianPreviewAndPicturesOfAMaximisedWindow)
{
    PreviewAndExport("Rus", "^ВЕЛОР-3\\.9/4\\.1 - report120$", "russian");
}

TEST_F(ReportE2e, EnglishPreviewAndPicturesOfAMaximisedWindow)
{
    PreviewAndExport("Eng", "^VELOR-3\\.9/4\\.1 - report120$", "english");
}

// On a screen 800 pixels wide, in the plain look: the main window with its
// selected row and the coefficient table's caption (screenshots main-800-*),
// and the preview, no larger than the screen, with its whole tool bar
// (screenshots preview-800-*; the find box keeps its room, which the widget
// tests measure).
TEST_F(ReportE2e, ThePreviewFitsAnEightHundredPixelScreenInBothLanguages)
{
    xvfb.Stop();
    std::string error;
    ASSERT_TRUE(xvfb.Start(&error, 800, 600)) << error;
    const struct {
        const char *langId, *title, *language;
    } languages[] = {
        {"Rus", "^ВЕЛОР-3\\.9/4\\.1 - report120$", "russian"},
        {"Eng", "^VELOR-3\\.9/4\\.1 - report120$", "english"},
    };
    for (const auto &l : languages) {
        SCOPED_TRACE(l.language);
        ASSERT_TRUE(WriteMaximisedSettings(home, l.langId, 800, 600, "Skin=Windows\r\n"));
        const std::string project = home + "/report120.velor";
        ASSERT_TRUE(WriteProject(project, *Store120()));
        e2e::Program program;
        ASSERT_TRUE(program.Start(xvfb, home, {project}));
        const std::string main = e2e::WaitForWindow(xvfb, l.title);
        ASSERT_FALSE(main.empty()) << program.Output();
        Screenshot(std::string("main-800-") + l.language, main);
        const std::string preview = OpenPreview(main);
        ASSERT_FALSE(preview.empty()) << "no report preview " << program.Output();
        e2e::Geometry g;
        ASSERT_TRUE(e2e::WindowGeometry(xvfb, preview, &g));
        EXPECT_GE(g.x, 0);
        EXPECT_LE(g.x + g.width, 800);
        Screenshot(std::string("preview-800-") + l.language, preview);
        ASSERT_TRUE(e2e::Key(xvfb, {"Escape"}));
        ASSERT_TRUE(e2e::WaitForWindowIdGone(xvfb, preview));
        ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, main, FileMenuX, FileMenuY));
        EXPECT_EQ(program.WaitExit(), 0) << program.Output();
    }
}
