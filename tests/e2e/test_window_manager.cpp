// The program under a window manager (openbox), as on a desktop: the
// windows the main window opens (the screenshot window, the status
// history) stay above it after a click into it, maximised or not; the
// history button brings a covered history forward in one click; the
// first-start language dialog shows no title-bar button and its whole
// caption; a main window or history stored larger than the screen opens
// with its whole frame on the screen, one that fits where it was; restored
// from maximised, the main window and the history lie on the screen too.

#include "support_e2e.h"

#include "e2e_look.h"
#include "e2e_window.h"

#include "mainwindow/Language.h"
#include "mainwindow/Messages.h"

#include <QRect>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <functional>

#include <unistd.h>

namespace {

using e2ewindow::MenuBar;

// The tool button that opens the screenshot window, in the client area.
constexpr int ToolScreenshotX = 131, ToolScreenshotY = MenuBar + 20;
// The status-history button over the left of the status bar: this far
// from the client area's bottom edge.
constexpr int StatusButtonX = 30, StatusButtonFromBottom = 10;

// An xdotool name pattern matching exactly this title.
std::string Exactly(const QString &title)
{
    return ("^" + QRegularExpression::escape(title) + "$").toStdString();
}

QRect Rect(const e2e::Geometry &g)
{
    return QRect(g.x, g.y, g.width, g.height);
}

// Where a window lies in the window manager's stacking (0 the bottom);
// -1 when it is not managed.
int Level(const std::vector<std::string> &stacking, const std::string &window)
{
    const auto it = std::find(stacking.begin(), stacking.end(), window);
    return it == stacking.end() ? -1 : int(it - stacking.begin());
}

bool Visible(const e2e::Xvfb &xvfb, const std::string &window)
{
    const std::vector<std::string> shown = e2e::ProgramWindows(xvfb);
    return std::find(shown.begin(), shown.end(), window) != shown.end();
}

class WindowManagerTest : public E2eTest {
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        if (IsSkipped())
            return;
        if (!e2e::WindowManagerPresent())
            GTEST_SKIP() << "openbox, xprop or wmctrl is not installed";
        std::string error;
        ASSERT_TRUE(wm.Start(xvfb, &error)) << error;
    }

    // A point of the main window's client area that no other window covers.
    bool FreePointOfMain(const std::string &main, const std::vector<std::string> &others, QPoint *point)
    {
        e2e::Geometry m;
        if (!e2e::ClientGeometry(xvfb, main, &m))
            return false;
        std::vector<QRect> covered;
        for (const std::string &w : others) {
            e2e::Geometry g;
            if (e2e::ClientGeometry(xvfb, w, &g))
                covered.push_back(Rect(g).adjusted(-40, -40, 40, 40)); // with the frame
        }
        const int yTable = MenuBar + 200; // below the tool bar, in table 1 or the right pane
        for (const QPoint candidate : {QPoint(60, yTable), QPoint(m.width - 60, yTable),
                                       QPoint(60, m.height - 80), QPoint(m.width - 60, m.height - 80)}) {
            const QPoint onScreen(m.x + candidate.x(), m.y + candidate.y());
            if (std::none_of(covered.begin(), covered.end(), [&](const QRect &r) { return r.contains(onScreen); })) {
                *point = candidate;
                return true;
            }
        }
        return false;
    }

    // Closes the main window as a desktop closes the active window, with
    // Alt+F4 once a click into it has made it the active one. Under load
    // the window manager now and then lets the keys go by: they are sent
    // again while the window is still there.
    bool CloseWithAltF4(const std::string &main, const std::vector<std::string> &others)
    {
        QPoint free;
        if (!FreePointOfMain(main, others, &free) || !e2e::ClickClient(xvfb, main, free.x(), free.y()) ||
            !wm.Sync(xvfb))
            return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!e2e::Key(xvfb, {"alt+F4"}))
                return false;
            if (e2e::WaitForWindowIdGone(xvfb, main, 10000))
                return true;
        }
        return false;
    }

    e2e::WindowManager wm;
};

// A managed window's frame on the screen: its client area grown by the
// frame the window manager reports for it (_NET_FRAME_EXTENTS: left,
// right, top, bottom); false while it has not framed it.
bool FrameGeometry(const e2e::Xvfb &xvfb, const std::string &window, QRect *frame)
{
    const QStringList extents =
        QString::fromStdString(e2e::WindowProperty(xvfb, window, "_NET_FRAME_EXTENTS")).split(QStringLiteral(", "));
    e2e::Geometry g;
    if (extents.size() != 4 || !e2e::ClientGeometry(xvfb, window, &g))
        return false;
    *frame = Rect(g).adjusted(-extents[0].toInt(), -extents[2].toInt(), extents[1].toInt(), extents[3].toInt());
    return true;
}

struct StackCase {
    const char *name;
    const char *langId;
    int lang;
    bool maximised;
};

class OwnedWindows : public WindowManagerTest, public ::testing::WithParamInterface<StackCase> {};

} // namespace

TEST_P(OwnedWindows, StayAboveTheMainWindowAndTheHistoryButtonBringsItForward)
{
    const StackCase &c = GetParam();
    const std::string settings = "[Config]\r\nLangId=" + std::string(c.langId) +
                                 "\r\n[FormMain]\r\nLeft=0\r\nTop=0\r\nWidth=800\r\nHeight=600\r\nMaximized=" +
                                 (c.maximised ? "1" : "0") + "\r\nTable1Width=400000\r\n";
    ASSERT_TRUE(e2e::MakeFolders(home + "/Tavrolix/VELOR41TFT"));
    ASSERT_TRUE(e2e::WriteFile(e2ewindow::SettingsPath(home), settings));
    e2e::Program program;
    ASSERT_TRUE(program.Start(xvfb, home));
    const std::string main = e2e::WaitForWindow(xvfb, Exactly(UiText(0, c.lang)));
    ASSERT_FALSE(main.empty()) << program.Output();
    e2e::Geometry m;
    ASSERT_TRUE(e2e::ClientGeometry(xvfb, main, &m));

    // The screenshot window from the tool bar (without an instrument it
    // opens after a second; while the worker starts the button is refused
    // without a word, so it is pressed again), then the history from its
    // button (beside a maximised window it stays where the window manager
    // put it, over the tool bar).
    std::string shot;
    for (int attempt = 0; attempt < 10 && shot.empty(); ++attempt) {
        ASSERT_TRUE(e2e::ClickClient(xvfb, main, ToolScreenshotX, ToolScreenshotY));
        shot = e2e::WaitForWindow(xvfb, Exactly(UiText(109, c.lang)), 3000);
    }
    ASSERT_FALSE(shot.empty()) << program.Output();
    ASSERT_TRUE(e2e::ClickClient(xvfb, main, StatusButtonX, m.height - StatusButtonFromBottom));
    const std::string history = e2e::WaitForWindow(xvfb, Exactly(UiText(126, c.lang)));
    ASSERT_FALSE(history.empty()) << program.Output();

    // A click into the main window: it comes to the front, its windows stay
    // above it.
    QPoint free;
    ASSERT_TRUE(FreePointOfMain(main, {history, shot}, &free));
    ASSERT_TRUE(e2e::ClickClient(xvfb, main, free.x(), free.y()));
    ASSERT_TRUE(wm.Sync(xvfb));
    std::vector<std::string> stacking = e2e::StackingOrder(xvfb);
    ASSERT_GE(Level(stacking, main), 0);
    EXPECT_GT(Level(stacking, history), Level(stacking, main));
    EXPECT_GT(Level(stacking, shot), Level(stacking, main));
    Screenshot("after-click-into-main");

    // The screenshot window over the history, and the front one.
    e2e::Geometry s;
    ASSERT_TRUE(e2e::ClientGeometry(xvfb, shot, &s));
    ASSERT_TRUE(e2e::Xdotool(xvfb, {"windowmove", history, std::to_string(std::max(0, s.x - 60)),
                                    std::to_string(s.y + 120)})
                    .exitCode == 0);
    e2e::Geometry h;
    ASSERT_TRUE(e2e::WaitUntil([&] {
        return e2e::ClientGeometry(xvfb, history, &h) && e2e::ClientGeometry(xvfb, shot, &s) &&
               Rect(h).intersects(Rect(s)) && h.y > s.y;
    })) << "the history was not moved under the screenshot window";
    ASSERT_TRUE(e2e::ClickClient(xvfb, shot, 6, 6));
    ASSERT_TRUE(wm.Sync(xvfb));
    stacking = e2e::StackingOrder(xvfb);
    ASSERT_GT(Level(stacking, shot), Level(stacking, history));

    // One click of the button shows the covered history.
    ASSERT_TRUE(e2e::ClickClient(xvfb, main, StatusButtonX, m.height - StatusButtonFromBottom));
    EXPECT_TRUE(e2e::WaitUntil([&] {
        const std::vector<std::string> now = e2e::StackingOrder(xvfb);
        return Visible(xvfb, history) && Level(now, history) > Level(now, shot) &&
               Level(now, history) > Level(now, main);
    })) << "the history was hidden, not brought forward";
    e2e::Xdotool(xvfb, {"mousemove", "5", std::to_string(xvfb.Height() - 5)});
    Screenshot("history-brought-forward");
    // In sight, the next click hides it.
    ASSERT_TRUE(e2e::ClickClient(xvfb, main, StatusButtonX, m.height - StatusButtonFromBottom));
    EXPECT_TRUE(e2e::WaitUntil([&] { return !Visible(xvfb, history); }));

    // Closed as a desktop closes the active window.
    ASSERT_TRUE(CloseWithAltF4(main, {shot})) << program.Output();
    EXPECT_EQ(program.WaitExit(), 0) << program.Output();
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnedWindows,
                         ::testing::Values(StackCase{"English", "Eng", UiLangEnglish, false},
                                           StackCase{"RussianMaximised", "Rus", UiLangRussian, true}),
                         [](const ::testing::TestParamInfo<StackCase> &info) { return std::string(info.param.name); });

// The first start's language dialog under a window manager: the window
// manager draws no frame (so no icon and no button), the dialog draws its
// own caption whole and readable, and a click on a language goes on.
TEST_F(WindowManagerTest, TheFirstStartLanguageDialogHasNoTitleBarButtonsAndItsWholeCaption)
{
    e2e::Program program;
    ASSERT_TRUE(program.Start(xvfb, home));
    const std::string dialog = e2e::WaitForWindow(xvfb, Exactly(UiText(15, UiLangRussian)));
    ASSERT_FALSE(dialog.empty()) << program.Output();

    // What the window manager gives it: no frame of its own, as asked (the
    // decorations of the Motif hints set, and none of them).
    std::string extents;
    ASSERT_TRUE(e2e::WaitUntil([&] {
        extents = e2e::WindowProperty(xvfb, dialog, "_NET_FRAME_EXTENTS");
        return !extents.empty();
    }));
    EXPECT_EQ(extents, "0, 0, 0, 0");
    const QStringList motif = QString::fromStdString(e2e::WindowProperty(xvfb, dialog, "_MOTIF_WM_HINTS"))
                                  .split(QStringLiteral(", "));
    ASSERT_GE(motif.size(), 3) << extents;
    EXPECT_TRUE(motif[0].toUInt(nullptr, 16) & 0x2) << "decorations not given";
    EXPECT_EQ(motif[2].toUInt(nullptr, 16), 0u);

    // Its own caption: the text lies wholly inside the caption bar, clear of
    // its edges, and reads at 4.5:1 or better.
    e2e::Geometry g;
    ASSERT_TRUE(e2e::ClientGeometry(xvfb, dialog, &g));
    const QImage picture = e2elook::Picture(xvfb, dialog);
    ASSERT_FALSE(picture.isNull());
    const int border = TfrmLanguage::BorderWidth;
    const QRect bar(border, border, g.width - 2 * border, g.height - 2 * border - TfrmLanguage::ClientHeight);
    ASSERT_GT(bar.height(), 8);
    const e2elook::Ink ink = e2elook::InkIn(picture, bar);
    EXPECT_GE(ink.contrast, 4.5);
    EXPECT_GT(ink.box.width(), bar.width() / 2) << "no caption drawn";
    EXPECT_GT(ink.box.left(), bar.left());
    EXPECT_LT(ink.box.right(), bar.right());
    EXPECT_GT(ink.box.top(), bar.top());
    EXPECT_LT(ink.box.bottom(), bar.bottom());
    EXPECT_GE(g.width, TfrmLanguage::ClientWidth + 2 * border);
    Screenshot("language-dialog");
    Screenshot("language-dialog-alone", dialog);

    // English, clicked where it lies above the dialog's bottom edge.
    ASSERT_TRUE(e2e::ClickClient(xvfb, dialog, 30, g.height - border - (TfrmLanguage::ClientHeight - 70)));
    const std::string main = e2e::WaitForWindow(xvfb, Exactly(UiText(0, UiLangEnglish)));
    ASSERT_FALSE(main.empty()) << program.Output();
    ASSERT_TRUE(CloseWithAltF4(main, {})) << program.Output();
    EXPECT_EQ(program.WaitExit(), 0) << program.Output();
}

// The first start's language dialog from the keyboard, as a user tries it
// first: the focus on a language (Down moves it), Return chooses it.
TEST_F(WindowManagerTest, TheFirstStartLanguageDialogTakesReturnOnTheFocusedLanguage)
{
    for (const int lang : {UiLangEnglish, UiLangRussian}) {
        SCOPED_TRACE(lang);
        ::unlink(e2ewindow::SettingsPath(home).c_str()); // the very first start again
        e2e::Program program;
        ASSERT_TRUE(program.Start(xvfb, home));
        const std::string dialog = e2e::WaitForWindow(xvfb, Exactly(UiText(15, UiLangRussian)));
        ASSERT_FALSE(dialog.empty()) << program.Output();
        ASSERT_TRUE(e2e::WaitForFocus(xvfb, dialog));
        std::vector<std::string> keys;
        if (lang == UiLangEnglish)
            keys.push_back("Down");
        keys.push_back("Return");
        ASSERT_TRUE(e2e::Key(xvfb, keys));
        const std::string main = e2e::WaitForWindow(xvfb, Exactly(UiText(0, lang)));
        ASSERT_FALSE(main.empty()) << program.Output();
        ASSERT_TRUE(CloseWithAltF4(main, {})) << program.Output();
        EXPECT_EQ(program.WaitExit(), 0) << program.Output();
        EXPECT_NE(e2e::ReadFile(e2ewindow::SettingsPath(home)).find(lang == UiLangEnglish ? "LangId=Eng" : "LangId=Rus"),
                  std::string::npos);
    }
}

// Places and sizes stored on another screen. Left and Top place the frame,
// Width and Height size the window inside it, as the program stores them.
struct StoredPlaceCase {
    const char *name;
    const char *langId;
    int lang;
    int screenWidth, screenHeight;
    int left, top, width, height;
    int historyHeight; // 0: none stored
    bool fits;         // the stored window with its frame lies on the screen
};

class StoredPlacesTest : public WindowManagerTest {
protected:
    // The program on a screen of the case's size with the case's keys, its
    // main window maximised or not; the main window's id.
    std::string StartOnScreen(const StoredPlaceCase &c, bool maximised, e2e::Program &program)
    {
        wm.Stop();
        xvfb.Stop();
        std::string error;
        if (!xvfb.Start(&error, c.screenWidth, c.screenHeight) || !wm.Start(xvfb, &error)) {
            ADD_FAILURE() << error;
            return {};
        }
        screen = QRect(0, 0, c.screenWidth, c.screenHeight);
        std::string settings = "[Config]\r\nLangId=" + std::string(c.langId) + "\r\n[FormMain]\r\nLeft=" +
                               std::to_string(c.left) + "\r\nTop=" + std::to_string(c.top) +
                               "\r\nWidth=" + std::to_string(c.width) + "\r\nHeight=" + std::to_string(c.height) +
                               "\r\nMaximized=" + (maximised ? "1" : "0") + "\r\n";
        if (c.historyHeight)
            settings += "[frmStatus]\r\nHeight=" + std::to_string(c.historyHeight) + "\r\n";
        if (!e2e::MakeFolders(home + "/Tavrolix/VELOR41TFT") ||
            !e2e::WriteFile(e2ewindow::SettingsPath(home), settings) || !program.Start(xvfb, home)) {
            ADD_FAILURE() << "the program could not be started";
            return {};
        }
        const std::string main = e2e::WaitForWindow(xvfb, Exactly(UiText(0, c.lang)));
        EXPECT_FALSE(main.empty()) << program.Output();
        return main;
    }

    // Waits until the window's whole frame lies on the screen; false (with
    // the frame named) when it does not.
    bool FrameOnTheScreen(const std::string &window, QRect *frame, const std::function<bool()> &also = {})
    {
        if (e2e::WaitUntil([&] { return FrameGeometry(xvfb, window, frame) && screen.contains(*frame) &&
                                        (!also || also()); }))
            return true;
        ADD_FAILURE() << "the frame " << frame->x() << "," << frame->y() << " " << frame->width() << "x"
                      << frame->height() << " reaches past the screen, or stays as it was";
        return false;
    }

    // The history button at the left end of the status bar, in the window's
    // last client rows, opens the history, which lies on the screen too.
    std::string OpenHistory(const std::string &main, int lang, e2e::Program &program)
    {
        e2e::Geometry m;
        EXPECT_TRUE(e2e::ClientGeometry(xvfb, main, &m));
        EXPECT_TRUE(e2e::ClickClient(xvfb, main, StatusButtonX, m.height - StatusButtonFromBottom));
        const std::string history = e2e::WaitForWindow(xvfb, Exactly(UiText(126, lang)));
        EXPECT_FALSE(history.empty()) << program.Output();
        QRect frame;
        if (!history.empty())
            FrameOnTheScreen(history, &frame);
        return history;
    }

    // The main window where it stays: its whole frame on the screen, and, as
    // large as the screen lets it be, the size stored, or its place and
    // size as stored when the stored window fits. Its frame and client
    // area.
    void ExpectStoredPlaceOnTheScreen(const StoredPlaceCase &c, const std::string &main, QRect *frame,
                                      e2e::Geometry *m)
    {
        ASSERT_TRUE(FrameGeometry(xvfb, main, frame));
        ASSERT_TRUE(e2e::ClientGeometry(xvfb, main, m));
        EXPECT_TRUE(screen.contains(*frame));
        if (c.fits) {
            EXPECT_EQ(frame->topLeft(), QPoint(c.left, c.top));
            EXPECT_EQ(QSize(m->width, m->height), QSize(c.width, c.height));
            return;
        }
        if (c.width + frame->width() - m->width > c.screenWidth) {
            EXPECT_EQ(frame->width(), c.screenWidth);
        } else {
            EXPECT_EQ(m->width, c.width);
        }
        if (c.height + frame->height() - m->height > c.screenHeight) {
            EXPECT_EQ(frame->height(), c.screenHeight);
        } else {
            EXPECT_EQ(m->height, c.height);
        }
    }

    // Closed with Alt+F4: the window's keys written at exit are the place
    // and size it was shown at, not maximised.
    void CloseAndExpectStored(const std::string &main, const std::vector<std::string> &others,
                              e2e::Program &program, const QRect &frame, const e2e::Geometry &m)
    {
        ASSERT_TRUE(CloseWithAltF4(main, others)) << program.Output();
        EXPECT_EQ(program.WaitExit(), 0) << program.Output();
        const std::string stored = e2e::ReadFile(e2ewindow::SettingsPath(home));
        for (const auto &[key, value] : {std::pair{"Left", frame.left()}, std::pair{"Top", frame.top()},
                                         std::pair{"Width", m.width}, std::pair{"Height", m.height},
                                         std::pair{"Maximized", 0}})
            EXPECT_NE(stored.find(std::string("\n") + key + "=" + std::to_string(value) + "\r"), std::string::npos)
                << key << " is not " << value << " in\n" << stored;
    }

    QRect screen;
};

class StoredPlaces : public StoredPlacesTest, public ::testing::WithParamInterface<StoredPlaceCase> {};

// The whole frame on the screen, the window's status bar with it: its
// history button opens the history, which lies on the screen too. A window
// that fits opens where it was, at its size; the window's keys written at
// exit are its place and size as it was shown.
TEST_P(StoredPlaces, OpenWithTheWholeWindowOnTheScreen)
{
    const StoredPlaceCase &c = GetParam();
    e2e::Program program;
    const std::string main = StartOnScreen(c, false, program);
    ASSERT_FALSE(main.empty());
    QRect frame;
    FrameOnTheScreen(main, &frame);

    const std::string history = OpenHistory(main, c.lang, program);
    ASSERT_FALSE(history.empty());
    Screenshot("with-history");

    // Once the program has handled the click, the main window is where it
    // stays.
    e2e::Geometry m;
    ExpectStoredPlaceOnTheScreen(c, main, &frame, &m);
    CloseAndExpectStored(main, {history}, program, frame, m);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredPlaces,
    ::testing::Values(
        StoredPlaceCase{"LargerAtTheCorner", "Eng", UiLangEnglish, 1024, 768, 0, 0, 1200, 900, 2000, false},
        StoredPlaceCase{"LargerInTheMiddleRussian", "Rus", UiLangRussian, 1366, 768, 300, 200, 1200, 900, 0, false},
        StoredPlaceCase{"FarLarger", "Eng", UiLangEnglish, 1280, 1024, 0, 0, 5000, 5000, 0, false},
        StoredPlaceCase{"BelowAndRightRussian", "Rus", UiLangRussian, 1280, 1024, 900, 900, 800, 600, 0, false},
        StoredPlaceCase{"Fits", "Eng", UiLangEnglish, 1280, 1024, 40, 30, 800, 600, 0, true},
        StoredPlaceCase{"FitsWithAHigherHistoryRussian", "Rus", UiLangRussian, 1024, 768, 40, 30, 800, 600, 2000,
                        true}),
    [](const ::testing::TestParamInfo<StoredPlaceCase> &info) { return std::string(info.param.name); });

class StoredMaximised : public StoredPlacesTest, public ::testing::WithParamInterface<StoredPlaceCase> {};

// Stored maximised with a normal place and size from another screen: the
// window opens maximised, and restored (the window manager gives it back
// that place and size) it lies on the screen with its whole frame, its
// status bar with it; a normal place that fits is restored as stored. The
// keys written at exit are the restored window's.
TEST_P(StoredMaximised, RestoredTheWholeWindowLiesOnTheScreen)
{
    const StoredPlaceCase &c = GetParam();
    e2e::Program program;
    const std::string main = StartOnScreen(c, true, program);
    ASSERT_FALSE(main.empty());
    QRect frame;
    ASSERT_TRUE(FrameOnTheScreen(main, &frame, [&] { return e2e::IsMaximised(xvfb, main); }));
    Screenshot("maximised");

    ASSERT_TRUE(e2e::SetMaximised(xvfb, main, false));
    e2e::Geometry m;
    FrameOnTheScreen(main, &frame, [&] {
        return !e2e::IsMaximised(xvfb, main) && e2e::ClientGeometry(xvfb, main, &m) &&
               (!c.fits || (frame.topLeft() == QPoint(c.left, c.top) && QSize(m.width, m.height) ==
                                                                              QSize(c.width, c.height)));
    });
    Screenshot("restored");

    const std::string history = OpenHistory(main, c.lang, program);
    ASSERT_FALSE(history.empty());
    ExpectStoredPlaceOnTheScreen(c, main, &frame, &m);
    CloseAndExpectStored(main, {history}, program, frame, m);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredMaximised,
    ::testing::Values(
        StoredPlaceCase{"LargerEnglish1024", "Eng", UiLangEnglish, 1024, 768, 900, 900, 1600, 1200, 0, false},
        StoredPlaceCase{"LargerRussian1366", "Rus", UiLangRussian, 1366, 768, 900, 900, 1600, 1200, 0, false},
        StoredPlaceCase{"OffTheScreenRussian1024", "Rus", UiLangRussian, 1024, 768, 900, 900, 700, 480, 0, false},
        StoredPlaceCase{"OffTheScreenEnglish1366", "Eng", UiLangEnglish, 1366, 768, 900, 900, 700, 480, 0, false},
        StoredPlaceCase{"FitsRussian1024", "Rus", UiLangRussian, 1024, 768, 40, 30, 800, 600, 0, true},
        StoredPlaceCase{"FitsEnglish1366", "Eng", UiLangEnglish, 1366, 768, 40, 30, 800, 600, 0, true}),
    [](const ::testing::TestParamInfo<StoredPlaceCase> &info) { return std::string(info.param.name); });

// The history maximised and restored: the window manager gives it back the
// place it had, which the program puts on the screen with its whole frame
// where it reached past it (the user had moved it partly off the screen).
TEST_F(StoredPlacesTest, TheHistoryRestoredFromMaximisedLiesOnTheScreen)
{
    const StoredPlaceCase c{"", "Eng", UiLangEnglish, 1024, 768, 40, 30, 800, 600, 300, true};
    e2e::Program program;
    const std::string main = StartOnScreen(c, false, program);
    ASSERT_FALSE(main.empty());
    QRect frame;
    ASSERT_TRUE(FrameOnTheScreen(main, &frame));
    const std::string history = OpenHistory(main, c.lang, program);
    ASSERT_FALSE(history.empty());

    // Half of it below the screen's bottom edge.
    QRect historyFrame;
    ASSERT_TRUE(FrameGeometry(xvfb, history, &historyFrame));
    ASSERT_EQ(e2e::Xdotool(xvfb, {"windowmove", history, "100", std::to_string(c.screenHeight - 150)}).exitCode, 0);
    ASSERT_TRUE(e2e::WaitUntil([&] {
        return FrameGeometry(xvfb, history, &historyFrame) && historyFrame.bottom() >= c.screenHeight;
    }));
    ASSERT_TRUE(e2e::SetMaximised(xvfb, history, true));
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::IsMaximised(xvfb, history); }));
    ASSERT_TRUE(e2e::SetMaximised(xvfb, history, false));
    FrameOnTheScreen(history, &historyFrame, [&] { return !e2e::IsMaximised(xvfb, history); });
    EXPECT_EQ(historyFrame.bottom(), c.screenHeight - 1);
    Screenshot("history-restored");

    e2e::Geometry m;
    ASSERT_TRUE(e2e::ClientGeometry(xvfb, main, &m));
    ASSERT_TRUE(FrameGeometry(xvfb, main, &frame));
    CloseAndExpectStored(main, {history}, program, frame, m);
}
