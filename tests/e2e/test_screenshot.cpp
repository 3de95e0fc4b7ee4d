// The screenshot window and the two table editors in the real program under
// Xvfb, with the simulated instrument, on laptop screens (1366 x 768 and
// 1024 x 768) and a large one (1280 x 1024), in both languages, in a light
// and a dark skin: every window lies on the screen, the double-size picture
// is shown whole at double size, every control can be clicked (Close
// closes each window), the texts of the buttons and boxes stand out from
// their background by at least 4.5:1 and lie inside their controls.
// Screenshots of every window (shots/Screens.*). And the overwrite question
// of "Write to file..." through Qt's own save dialog.

#include "e2e_look.h"
#include "e2e_window.h"
#include "support_menu.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace e2ewindow;

namespace {

const char *ScreenshotTitle = "^(Screenshot|Экран прибора)$";
// The tool bar's screenshot button, in window coordinates (below the menu
// bar).
constexpr int ToolScreenshotX = 131, ToolScreenshotY = MenuBar + 20;
// The screenshot window as designed: the picture 16 pixels in, the file
// name 5 pixels under it, the double-size box 20 pixels lower, the capture
// button 65 pixels under the picture and Close 128 pixels under that; the
// window 250 pixels higher than the picture. On a screen too low for that,
// the same column right of the picture, its double-size box 18 pixels from
// the top.
constexpr int PictureTop = 16;
constexpr int CaptureBelowPicture = 65;
constexpr int DesignBelowPicture = 250;
constexpr int BesideDoubleTop = 18;
// From the double-size box down: the counter box, the capture button and
// Close.
constexpr int AutoIncBelowDouble = 16;
constexpr int CaptureBelowDouble = 40;
constexpr int CloseBelowDouble = 168;
constexpr int ButtonHeight = 25;

std::string ProgramFolder()
{
    std::string folder = e2e::ProgramPath;
    folder.erase(folder.rfind('/') + 1);
    return folder;
}

std::string DocFolder(const std::string &home)
{
    return home + "/Tavrolix/VELOR41TFT/";
}

struct Start {
    std::string langId = "Eng";
    std::string skin = "Acryl (internal)";
    bool doubleSize = false;
};

bool WriteStartSettings(const std::string &home, const Start &s)
{
    return e2e::MakeFolders(DocFolder(home)) &&
           e2e::WriteFile(SettingsPath(home), "[Config]\r\nLangId=" + s.langId +
                                                  "\r\n[FormMain]\r\nLeft=0\r\nTop=0\r\nWidth=" +
                                                  std::to_string(MainWidth) + "\r\nHeight=" +
                                                  std::to_string(MainHeight) + "\r\nSkin=" + s.skin +
                                                  "\r\n[Screenshot]\r\nDouble=" + (s.doubleSize ? "Yes" : "No") +
                                                  "\r\n");
}

// Where the screenshot window's column stands, read from its size.
struct ColumnPlace {
    QSize picture;
    bool beside = false;
    bool scrolled = false; // only the top of the picture is shown
    int pictureLeft = 0;
    int doubleTop = 0; // the double-size box
    int fileNameTop = 0;
};

ColumnPlace PlaceOf(const e2e::Geometry &g, bool doubleSize)
{
    ColumnPlace p;
    p.picture = doubleSize ? QSize(488, 648) : QSize(244, 324);
    p.beside = g.height != p.picture.height() + DesignBelowPicture;
    // Beside the column the file name is the lowest row: 20 pixels high,
    // 16 above the bottom.
    p.scrolled = p.beside && g.height < PictureTop + p.picture.height() + 5 + 20 + 16;
    p.pictureLeft = p.beside ? 16 : (g.width - p.picture.width()) / 2;
    p.fileNameTop = p.beside ? g.height - 16 - 20 : PictureTop + p.picture.height() + 5;
    p.doubleTop = p.beside ? BesideDoubleTop : p.fileNameTop + 20;
    return p;
}

// The point of the capture button.
QPoint CapturePoint(const e2e::Geometry &g, const ColumnPlace &p)
{
    if (p.beside)
        return QPoint(16 + p.picture.width() + 16 + 20, p.doubleTop + CaptureBelowDouble + 12);
    return QPoint(g.width / 2, PictureTop + p.picture.height() + CaptureBelowPicture + 12);
}

// The program with the simulated instrument, its main window and its
// screenshot window opened from the tool bar, with the instrument's screen
// read and saved automatically (Screenshot.png in the documents folder).
class ScreenshotRun {
public:
    bool Open(const e2e::Xvfb &xvfb, const std::string &home, const std::string &work, const Start &s,
              std::string *why)
    {
        if (!WriteStartSettings(home, s))
            return fail(why, "settings not written");
        const std::string config = work + "/sim.conf";
        if (!e2e::WriteFile(config, "version=vlr 4.1TFT\n"))
            return fail(why, "simulator settings not written");
        if (!program.Start(xvfb, home, {},
                           {"LD_LIBRARY_PATH=" + ProgramFolder() + "tests/sim/lib", "VELOR_SIM_CONFIG=" + config}))
            return fail(why, "program not started");
        main = e2e::WaitForWindow(xvfb, s.langId == "Rus" ? e2e::MainWindowTitleRussian : e2e::MainWindowTitleEnglish);
        if (main.empty())
            return fail(why, "no main window\n" + program.Output());
        // The window opens once the worker is idle; it reads the screen
        // once the instrument is known.
        const std::string saved = DocFolder(home) + "Screenshot.png";
        for (int attempt = 0; attempt < 20 && !e2e::FileExists(saved); ++attempt) {
            if (window.empty() || !e2e::WindowExists(xvfb, ScreenshotTitle)) {
                e2e::Click(xvfb, main, ToolScreenshotX, ToolScreenshotY);
                window = e2e::WaitForWindow(xvfb, ScreenshotTitle, 2000);
                continue;
            }
            e2e::Geometry g;
            if (e2e::WindowGeometry(xvfb, window, &g)) {
                const QPoint capture = CapturePoint(g, PlaceOf(g, s.doubleSize));
                e2e::Click(xvfb, window, capture.x(), capture.y());
            }
            e2e::WaitUntil([&] { return e2e::FileExists(saved); }, 3000);
        }
        if (window.empty())
            return fail(why, "no screenshot window\n" + program.Output());
        if (!e2e::FileExists(saved))
            return fail(why, "the screen was never read\n" + program.Output());
        return true;
    }

    e2e::Program program;
    std::string main;
    std::string window;

private:
    static bool fail(std::string *why, const std::string &text)
    {
        *why = text;
        return false;
    }
};

// A text inside its control: it stands out from the control's background
// by 4.5:1, and its letters keep `margin` pixels from the area's edges (a
// text cut at its control's edge runs up to it).
void ExpectTextWhole(const QImage &image, const QRect &area, int margin, const std::string &what)
{
    const e2elook::Ink ink = e2elook::InkIn(image, area);
    ASSERT_FALSE(ink.box.isEmpty()) << what << ": no text";
    EXPECT_GE(ink.contrast, 4.5) << what;
    EXPECT_GE(ink.box.left(), area.left() + margin) << what;
    EXPECT_LE(ink.box.right(), area.right() - margin) << what;
}

// The blue and white rings of the picture's frame at its four corners: the
// picture is shown whole at its size (at its top two where it scrolls).
void ExpectWholeFrame(const QImage &image, const ColumnPlace &p, const std::string &what)
{
    const int ring = p.picture.width() / 244; // 1 in single, 2 in double size
    const QRect r(QPoint(p.pictureLeft, PictureTop), p.picture);
    std::vector<QPoint> corners{r.topLeft(), r.topRight()};
    if (!p.scrolled) {
        corners.push_back(r.bottomLeft());
        corners.push_back(r.bottomRight());
    }
    for (const QPoint corner : corners) {
        EXPECT_EQ(image.pixel(corner) | 0xFF000000u, qRgb(0, 0, 255)) << what << " corner " << corner.x() << "," << corner.y();
        const QPoint inward(corner.x() + (corner.x() == r.left() ? ring : -ring),
                            corner.y() + (corner.y() == r.top() ? ring : -ring));
        EXPECT_EQ(image.pixel(inward) | 0xFF000000u, qRgb(255, 255, 255)) << what << " inside " << corner.x() << "," << corner.y();
    }
}

// The column of the screenshot window: Close and the counter box readable
// and whole, the file name readable inside the window. Returns where Close
// lies (its left edge is the column's).
QRect CheckColumn(const QImage &image, const ColumnPlace &p, const std::string &what)
{
    const int closeTop = p.doubleTop + CloseBelowDouble;
    const int row = closeTop + ButtonHeight / 2;
    // Nothing stands right of Close: its right edge is the first pixel
    // from the right that is not the window's; its left edge lies where
    // the window's colour comes again.
    const QRgb background = image.pixel(image.width() - 8, row);
    const int right = e2elook::FirstDifferent(image, row, image.width() - 8, -1, background);
    const int left = e2elook::LeftEdge(image, row, right, background);
    EXPECT_GT(left, 0) << what << ": no Close button";
    EXPECT_GT(right, left + 100) << what << ": no Close button";
    if (left <= 0 || right <= left + 100)
        return QRect();
    ExpectTextWhole(image, QRect(left + 2, closeTop + 4, right - left - 3, ButtonHeight - 8), 2, what + ", Close");
    const int autoIncTop = p.doubleTop + AutoIncBelowDouble;
    ExpectTextWhole(image, QRect(left + 18, autoIncTop, image.width() - 8 - (left + 18), 17), 1,
                    what + ", the counter box");
    // Shortened to the window's width, the name may reach its edges.
    ExpectTextWhole(image, QRect(4, p.fileNameTop, image.width() - 8, 14), 0, what + ", the file name");
    return QRect(left, closeTop, right - left + 1, ButtonHeight);
}

// The editors' six buttons: two rows of three under the grid, 4 pixels
// from the window's edges and from each other, all of one width. An editor
// reads the instrument's table once it has opened, with its buttons off
// (drawn dim) until the read ends: the buttons are looked at once they are
// on again.
void CheckEditor(const e2e::Xvfb &xvfb, const std::string &editor, const std::string &what, QPoint *close)
{
    e2e::Geometry g;
    ASSERT_TRUE(e2e::WindowGeometry(xvfb, editor, &g)) << what;
    EXPECT_TRUE(e2elook::OnScreen(xvfb, g)) << what << " at " << e2elook::Describe(g);
    const int top2 = g.height - 4 - ButtonHeight;
    const int top1 = top2 - 4 - ButtonHeight;
    QImage image;
    int width = 0;
    e2e::WaitUntil([&] {
        image = e2elook::Picture(xvfb, editor);
        if (image.size() != QSize(g.width, g.height))
            return false;
        // The window's own colour between the two rows of buttons; the
        // right column's left edge: the gap of that colour left of it.
        const QRgb background = image.pixel(g.width / 2, top1 + ButtonHeight + 2);
        width = g.width - 4 - e2elook::LeftEdge(image, top1 + ButtonHeight / 2, g.width - 6, background);
        return width >= 87 &&
               e2elook::InkIn(image, QRect(4 + 2, top1 + 4, width - 4, ButtonHeight - 8)).contrast >= 4.5;
    }, 30000);
    ASSERT_EQ(image.size(), QSize(g.width, g.height)) << what;
    ASSERT_GE(width, 87) << what << ": the buttons' width";
    ASSERT_LE(3 * width + 16, g.width) << what << ": the buttons' width";
    const int lefts[] = {4, 8 + width, g.width - 4 - width};
    for (const int top : {top1, top2})
        for (const int x : lefts)
            ExpectTextWhole(image, QRect(x + 2, top + 4, width - 4, ButtonHeight - 8), 2,
                            what + ", button at " + std::to_string(x) + "," + std::to_string(top));
    *close = QPoint(lefts[2] + width / 2, top2 + ButtonHeight / 2);
}

struct ScreenCase {
    const char *name;
    int width;
    int height;
    const char *langId;
    const char *skin;
};

const ScreenCase ScreenCases[] = {
    {"Laptop1366Russian", 1366, 768, "Rus", "Acryl (internal)"},
    {"Laptop1366EnglishDark", 1366, 768, "Eng", "Opus (internal)"},
    {"Screen1024English", 1024, 768, "Eng", "Acryl (internal)"},
    {"Screen1024RussianDark", 1024, 768, "Rus", "Opus (internal)"},
    {"Large1280English", 1280, 1024, "Eng", "Acryl (internal)"},
    {"Large1280RussianDark", 1280, 1024, "Rus", "Opus (internal)"},
    {"Small800RussianDark", 800, 600, "Rus", "Opus (internal)"},
};

class Screens : public E2eTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // Commands > the editor (Down pressed `downs` times), its window waited
    // for.
    std::string OpenEditor(const std::string &main, int downs, const std::string &title)
    {
        const bool russian = std::string(GetParam().langId) == "Rus";
        if (!e2e::ChooseMenuItem(xvfb, main, russian ? 160 : 135, 8, std::vector<std::string>(size_t(downs), "Down")))
            return std::string();
        return e2e::WaitForWindow(xvfb, title);
    }
};

} // namespace

// One program start for each screen, language and skin: the screenshot
// window at single size, then at double size (its box clicked), then each
// editor.
TEST_P(Screens, EveryWindowLiesOnTheScreenWithItsTextsWholeAndReadable)
{
    const ScreenCase &c = GetParam();
    const bool russian = std::string(c.langId) == "Rus";
    xvfb.Stop();
    std::string error;
    ASSERT_TRUE(xvfb.Start(&error, c.width, c.height)) << error;
    Start s;
    s.langId = c.langId;
    s.skin = c.skin;
    ScreenshotRun r;
    std::string why;
    ASSERT_TRUE(r.Open(xvfb, home, work.Path(), s, &why)) << why;

    // Single size: the design, centred over the main window.
    e2e::Geometry main, g;
    ASSERT_TRUE(e2e::WindowGeometry(xvfb, r.main, &main));
    ASSERT_TRUE(e2e::WindowGeometry(xvfb, r.window, &g));
    EXPECT_TRUE(e2elook::OnScreen(xvfb, g)) << e2elook::Describe(g);
    EXPECT_EQ(g.height, 324 + DesignBelowPicture);
    EXPECT_GE(g.width, 276);
    // Centred over the main window, kept on the screen.
    int x = main.x + (main.width - g.width) / 2;
    x = x < 0 ? 0 : std::min(x, c.width - g.width);
    int y = main.y + (main.height - g.height) / 2;
    y = y < 0 ? 0 : y > c.height - g.height ? c.height - g.height - 25 : y;
    EXPECT_EQ(g.x, x);
    EXPECT_EQ(g.y, y);
    const ColumnPlace single = PlaceOf(g, false);
    ASSERT_FALSE(single.beside);
    // The file name is shown once the picture has been saved.
    QImage image;
    e2e::WaitUntil([&] {
        image = e2elook::Picture(xvfb, r.window);
        return !image.isNull() && !e2elook::InkIn(image, QRect(4, single.fileNameTop, g.width - 8, 14)).box.isEmpty();
    });
    ASSERT_EQ(image.size(), QSize(g.width, g.height));
    ExpectWholeFrame(image, single, "single size");
    const QRect singleClose = CheckColumn(image, single, "single size");
    Screenshot("screenshot-single", r.window);
    ASSERT_FALSE(singleClose.isEmpty());

    // Double size (its box at the column's left): the design where the
    // screen has room for it, else the column beside the picture; the
    // picture whole at double size.
    ASSERT_TRUE(e2e::Click(xvfb, r.window, singleClose.left() + 8, single.doubleTop + 8));
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::WindowGeometry(xvfb, r.window, &g) && g.height != 574; }));
    EXPECT_TRUE(e2elook::OnScreen(xvfb, g)) << e2elook::Describe(g);
    const ColumnPlace twice = PlaceOf(g, true);
    EXPECT_EQ(twice.beside, c.height < 898 + PictureTop) << e2elook::Describe(g);
    EXPECT_GE(g.width, 520);
    image = e2elook::Picture(xvfb, r.window);
    ASSERT_EQ(image.size(), QSize(g.width, g.height));
    ExpectWholeFrame(image, twice, "double size");
    const QRect close = CheckColumn(image, twice, "double size");
    Screenshot("screenshot-double", r.window);
    // Close is within reach and closes the window.
    ASSERT_FALSE(close.isEmpty());
    ASSERT_TRUE(e2e::Click(xvfb, r.window, close.center().x(), close.center().y()));
    ASSERT_TRUE(e2e::WaitForWindowIdGone(xvfb, r.window)) << "Close did not close the window";

    // The editors, each closed with its Close button.
    const struct {
        int downs;
        const char *title;
        const char *shot;
    } editors[] = {
        {2, russian ? "^Параметры материалов$" : "^Materials parameters$", "materials"},
        {3, russian ? "^Названия объектов$" : "^Objects names$", "objects"},
    };
    for (const auto &e : editors) {
        SCOPED_TRACE(e.shot);
        const std::string editor = OpenEditor(r.main, e.downs, e.title);
        ASSERT_FALSE(editor.empty()) << r.program.Output();
        QPoint editorClose;
        CheckEditor(xvfb, editor, e.shot, &editorClose);
        Screenshot(e.shot, editor);
        ASSERT_FALSE(editorClose.isNull());
        // Seen on before the editor's own read may have begun: Close is
        // pressed again while that read holds it off.
        bool gone = false;
        for (int attempt = 0; attempt < 10 && !gone; ++attempt) {
            ASSERT_TRUE(e2e::Click(xvfb, editor, editorClose.x(), editorClose.y()));
            gone = e2e::WaitForWindowIdGone(xvfb, editor, 3000);
        }
        ASSERT_TRUE(gone) << "Close did not close the editor";
    }
    ASSERT_TRUE(r.program.Running()) << r.program.Output();
    r.program.Kill();
}

INSTANTIATE_TEST_SUITE_P(Cases, Screens, ::testing::ValuesIn(ScreenCases),
                         [](const ::testing::TestParamInfo<ScreenCase> &info) { return std::string(info.param.name); });

namespace {

// Visible windows whose title matches, other than `except`, waited for.
std::string WaitForOtherWindow(const e2e::Xvfb &xvfb, const std::string &titleRegex, const std::string &except,
                               int timeoutMs = 15000)
{
    std::string found;
    e2e::WaitUntil(
        [&] {
            const e2e::CommandResult r = e2e::Xdotool(xvfb, {"search", "--onlyvisible", "--name", titleRegex});
            std::string id;
            for (char ch : r.output + "\n") {
                if (ch != '\n') {
                    id += ch;
                    continue;
                }
                if (!id.empty() && id != except) {
                    found = id;
                    return true;
                }
                id.clear();
            }
            return false;
        },
        timeoutMs);
    return found;
}

} // namespace

// "Write to file..." through Qt's own save dialog with PNG chosen: the
// typed name holiday.jpg would be written as holiday.png, which exists;
// the window asks, and No (Escape) goes back to the dialog and leaves
// holiday.png byte for byte as it was.
TEST_F(E2eTest, ScreenshotWindowAsksBeforeTheChosenTypeReplacesAnotherFile)
{
    ScreenshotRun r;
    std::string why;
    ASSERT_TRUE(r.Open(xvfb, home, work.Path(), Start{}, &why)) << why;
    const std::string holidayPng = work.Path() + "/holiday.png";
    const std::string old = "the user's own holiday picture";
    ASSERT_TRUE(e2e::WriteFile(holidayPng, old));

    // The save button: fourth in the column under the picture, left part.
    e2e::Geometry g;
    ASSERT_TRUE(e2e::WindowGeometry(xvfb, r.window, &g));
    ASSERT_TRUE(e2e::Click(xvfb, r.window, g.width / 2 - 40, PictureTop + 324 + CaptureBelowPicture + 3 * 32 + 12));
    const char *saveTitle = "^Save as\\.\\.\\.$";
    const std::string dialog = e2e::WaitForWindow(xvfb, saveTitle);
    ASSERT_FALSE(dialog.empty()) << r.program.Output();
    ASSERT_TRUE(e2e::WaitForFocus(xvfb, dialog)) << r.program.Output();
    e2e::Xdotool(xvfb, {"mousemove", "1200", "1000"});
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+a"}));
    ASSERT_EQ(e2e::Xdotool(xvfb, {"type", "--delay", "20", work.Path() + "/holiday.jpg"}).exitCode, 0);
    Pause(200);
    ASSERT_TRUE(e2e::Key(xvfb, {"Return"}));

    // The question, under the dialog's title.
    const std::string question = WaitForOtherWindow(xvfb, saveTitle, dialog);
    ASSERT_FALSE(question.empty()) << "no question; holiday.png now: " << e2e::ReadFile(holidayPng).size()
                                   << " bytes";
    ASSERT_TRUE(e2e::WaitForFocus(xvfb, question));
    Screenshot("replace-question");
    ASSERT_TRUE(e2e::Key(xvfb, {"Escape"}));

    // Back in the dialog; cancelled there.
    const std::string again = WaitForOtherWindow(xvfb, saveTitle, question);
    ASSERT_FALSE(again.empty());
    ASSERT_TRUE(e2e::WaitForFocus(xvfb, again));
    ASSERT_TRUE(e2e::Key(xvfb, {"Escape"}));
    EXPECT_TRUE(e2e::WaitForWindowGone(xvfb, saveTitle, 10000));
    EXPECT_EQ(e2e::ReadFile(holidayPng), old);
    EXPECT_FALSE(e2e::FileExists(work.Path() + "/holiday.jpg"));
}
