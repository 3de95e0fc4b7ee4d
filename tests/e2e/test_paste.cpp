// Pasting in the real program under Xvfb, in English and in Russian. With
// the clipboard and the primary selection owned by nobody (what an X
// server gives before anyone has copied anything: a source without a
// single format), Ctrl+V, Shift+Insert and a middle click into the comment
// memo and into the status history, and the two keys in the Open dialog's
// name field, keep the program up, and it goes on taking keys. Then, with
// a text on the clipboard and another in the selection, the same gestures
// paste them: the comment saved with Ctrl+S holds them, and the history's
// text copied out with Ctrl+A, Ctrl+C does too (screenshots
// "pasted-english" / "pasted-russian").

#include "e2e_window.h"

#include "archive/ProjectFile.h"
#include "common/SampleArchive.h"

#include <string>
#include <vector>

using namespace e2ewindow;

namespace {

struct Language {
    const char *id;           // LangId of the settings file
    const char *mainTitle;    // the main window with the project "chain"
    const char *changedTitle; // the same with unsaved changes
    const char *shot;         // the screenshot's name
};

const Language kEnglish{"Eng", "^VELOR-3\\.9/4\\.1 - chain$", "^VELOR-3\\.9/4\\.1 - chain \\*$", "pasted-english"};
const Language kRussian{"Rus", "^ВЕЛОР-3\\.9/4\\.1 - chain$", "^ВЕЛОР-3\\.9/4\\.1 - chain \\*$", "pasted-russian"};

// A point inside the history window, on its text.
constexpr int HistoryX = 100, HistoryY = 40;
// The status button over the left end of the status bar.
constexpr int StatusButtonX = 30, StatusButtonY = MainHeight - 10;

// Whether anyone owns the selection ("clipboard" or "primary"): an owner
// answers the request for its formats, nobody owned gives none.
bool Owned(const e2e::Xvfb &xvfb, const char *selection)
{
    return e2e::RunCommand({"xclip", "-o", "-selection", selection, "-t", "TARGETS"}, {"DISPLAY=" + xvfb.Display()})
               .exitCode == 0;
}

// Puts a text on the selection; xclip stays its owner until another one
// takes it or the X server ends (with its output away from ours, which is
// read to its end).
bool Offer(const e2e::Xvfb &xvfb, const char *selection, const std::string &text)
{
    return e2e::RunCommand({"sh", "-c", "printf %s \"$0\" | xclip -selection \"$1\" >/dev/null 2>&1", text, selection},
                           {"DISPLAY=" + xvfb.Display()})
                   .exitCode == 0 &&
           e2e::WaitUntil([&] { return Owned(xvfb, selection); });
}

// The three gestures at a point of a window.
bool PasteEveryWay(const e2e::Xvfb &xvfb, const std::string &window, int x, int y)
{
    return e2e::Click(xvfb, window, x, y) && e2e::Key(xvfb, {"ctrl+End", "ctrl+v", "shift+Insert"}) &&
           ClickButton(xvfb, window, x, y, 2);
}

class Paste : public E2eTest {
protected:
    void Run(const Language &lang);
};

} // namespace

// The X server is new: nobody has copied anything yet.
void Paste::Run(const Language &lang)
{
    ASSERT_TRUE(WriteSettings(home, lang.id));
    const std::string project = home + "/chain.velor";
    ASSERT_TRUE(WriteProject(project, *velortest::ChainStore529(), QByteArray("[Comment]\r\n4=Deck\r\n")));
    ASSERT_FALSE(Owned(xvfb, "clipboard"));
    ASSERT_FALSE(Owned(xvfb, "primary"));

    e2e::Program program;
    ASSERT_TRUE(program.Start(xvfb, home, {project}));
    const std::string main = e2e::WaitForWindow(xvfb, lang.mainTitle);
    ASSERT_FALSE(main.empty()) << program.Output();
    const std::vector<std::string> before = e2e::ProgramWindows(xvfb);
    ASSERT_TRUE(e2e::Click(xvfb, main, StatusButtonX, StatusButtonY)) << program.Output();
    const std::string history = e2e::WaitForNewWindow(xvfb, before);
    ASSERT_FALSE(history.empty()) << program.Output();

    // Nobody owns either selection: every gesture gets a source without
    // formats.
    ASSERT_TRUE(PasteEveryWay(xvfb, main, MemoX, MemoY)) << program.Output();
    ASSERT_TRUE(PasteEveryWay(xvfb, history, HistoryX, HistoryY)) << program.Output();
    // The click put the cursor where it was.
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+End"})) << program.Output();
    ASSERT_EQ(e2e::Xdotool(xvfb, {"type", "--delay", "20", "x"}).exitCode, 0) << program.Output();
    // The Open dialog's name field, then Escape.
    ASSERT_TRUE(e2e::Click(xvfb, main, MemoX, MemoY)) << program.Output();
    const std::vector<std::string> withHistory = e2e::ProgramWindows(xvfb);
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+o"})) << program.Output();
    const std::string dialog = e2e::WaitForNewWindow(xvfb, withHistory);
    ASSERT_FALSE(dialog.empty()) << program.Output();
    ASSERT_TRUE(e2e::WaitForFocus(xvfb, dialog)) << program.Output();
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+v", "shift+Insert", "Escape"})) << program.Output();
    ASSERT_TRUE(e2e::WaitForWindowIdGone(xvfb, dialog)) << program.Output();
    // Still up, and still taking keys: a word typed into the memo marks
    // the project changed.
    ASSERT_TRUE(e2e::Click(xvfb, main, MemoX, MemoY)) << program.Output();
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+End"})) << program.Output();
    ASSERT_EQ(e2e::Xdotool(xvfb, {"type", "--delay", "20", " ok"}).exitCode, 0) << program.Output();
    ASSERT_FALSE(e2e::WaitForWindow(xvfb, lang.changedTitle).empty()) << program.Output();
    ASSERT_TRUE(program.Running()) << program.Output();

    // A text on the clipboard, another in the selection. The middle
    // click first, where the memo's short line has ended: it pastes at
    // the end.
    ASSERT_TRUE(Offer(xvfb, "clipboard", "pasted")) << program.Output();
    ASSERT_TRUE(Offer(xvfb, "primary", "sel")) << program.Output();
    ASSERT_TRUE(ClickButton(xvfb, main, MemoX, MemoY, 2)) << program.Output();
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+End", "ctrl+v", "shift+Insert"})) << program.Output();
    ASSERT_TRUE(PasteEveryWay(xvfb, history, HistoryX, HistoryY)) << program.Output();
    Screenshot(lang.shot);

    // The history's text, copied out.
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+a", "ctrl+c"})) << program.Output();
    const std::string copied = ClipboardChanged(xvfb, "pasted");
    EXPECT_NE(copied.find("xpastedpasted"), std::string::npos) << copied;
    EXPECT_NE(copied.find("sel"), std::string::npos) << copied;

    // The comment, saved with Ctrl+S under the first series.
    ASSERT_TRUE(e2e::Click(xvfb, main, MemoX, MemoY)) << program.Output();
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+s"})) << program.Output();
    ASSERT_FALSE(e2e::WaitForWindow(xvfb, lang.mainTitle).empty()) << program.Output();
    const archive::ProjectReadResult saved = archive::ReadProjectFile(QString::fromStdString(project));
    ASSERT_TRUE(saved.ok()) << program.Output();
    EXPECT_TRUE(saved.Comments.contains("4=Deck okselpastedpasted")) << saved.Comments.toStdString();

    ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, main, FileMenuX, FileMenuY)) << program.Output();
    EXPECT_EQ(program.WaitExit(), 0) << program.Output();
}

TEST_F(Paste, InEnglish)
{
    Run(kEnglish);
}

TEST_F(Paste, InRussian)
{
    Run(kRussian);
}
