// A project named on the command line, in the real program under Xvfb:
// its rows in chain order, the histogram and the curves of the selected
// series (screenshot), Save As through Qt's own file dialog with a name
// typed by the keyboard, a comment saved with Ctrl+S, and a damaged file
// that is refused.

#include "e2e_window.h"
#include "support_menu.h"

#include "archive/ProjectFile.h"
#include "common/SampleArchive.h"

using namespace e2ewindow;

namespace {

const std::string CrLf = "\r\n";

// The series numbers in table 1's copy, row by row (header rows left out).
std::vector<std::string> Numbers(const std::string &copy)
{
    std::vector<std::string> numbers;
    size_t line = 0;
    for (size_t at = 0; at < copy.size();) {
        const size_t end = copy.find(CrLf, at);
        if (end == std::string::npos)
            break;
        if (line++ >= 2)
            numbers.push_back(copy.substr(at, copy.find('\t', at) - at));
        at = end + 2;
    }
    return numbers;
}

// Opens the File menu and runs its n-th item (1-based) by the keyboard.
bool FileMenuItem(const e2e::Xvfb &xvfb, const std::string &main, int n)
{
    return e2e::ChooseMenuItem(xvfb, main, FileMenuX, FileMenuY, std::vector<std::string>(static_cast<size_t>(n), "Down"));
}

} // namespace

TEST_F(E2eTest, AProjectOnTheCommandLineShowsItsRowsAndChartsAndIsSavedAgain)
{
    ASSERT_TRUE(WriteSettings(home));
    const std::string project = home + "/chain.velor";
    ASSERT_TRUE(WriteProject(project, *velortest::ChainStore529(),
                             QByteArray("[Comment]\r\n7=Deck, east side\r\n")));
    const std::string original = e2e::ReadFile(project);

    e2e::Program program;
    ASSERT_TRUE(program.Start(xvfb, home, {project}));
    const std::string main = e2e::WaitForWindow(xvfb, "^VELOR-3\\.9/4\\.1 - chain$");
    ASSERT_FALSE(main.empty()) << program.Output();
    // The first series selected: its five impacts, one of them rejected.
    Screenshot("opened", main);

    // The rows in the order of the chain: slots 5, 2, 9 hold 4, 2 and 7.
    ASSERT_TRUE(e2e::Click(xvfb, main, Table1X, Table1Y));
    ASSERT_TRUE(e2e::Key(xvfb, {"Up", "Up", "Up", "Up", "ctrl+c"}));
    const std::string table = ClipboardChanged(xvfb, "");
    EXPECT_EQ(Numbers(table), (std::vector<std::string>{"4", "2", "7"})) << table;

    // The third series with its comment, then Save As with a typed name.
    ASSERT_TRUE(e2e::Key(xvfb, {"Down", "Down"}));
    Screenshot("third-series", main);
    ASSERT_TRUE(FileMenuItem(xvfb, main, 3)); // Open, Save, Save as...
    const std::string dialog = e2e::WaitForWindow(xvfb, "^Save as\\.\\.\\.$");
    ASSERT_FALSE(dialog.empty()) << program.Output();
    ASSERT_TRUE(e2e::WaitForFocus(xvfb, dialog));
    Screenshot("save-as-dialog", dialog);
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+a"}));
    ASSERT_EQ(e2e::Xdotool(xvfb, {"type", "--delay", "20", "copy"}).exitCode, 0);
    ASSERT_TRUE(e2e::Key(xvfb, {"Return"}));
    ASSERT_FALSE(e2e::WaitForWindow(xvfb, "^VELOR-3\\.9/4\\.1 - copy$").empty()) << program.Output();
    EXPECT_EQ(e2e::ReadFile(home + "/copy.velor"), original);

    // A comment typed into the memo marks the project changed; Ctrl+S saves
    // it under its series.
    ASSERT_TRUE(e2e::Click(xvfb, main, MemoX, MemoY));
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+End"}));
    ASSERT_EQ(e2e::Xdotool(xvfb, {"type", "--delay", "20", " checked"}).exitCode, 0);
    ASSERT_FALSE(e2e::WaitForWindow(xvfb, "^VELOR-3\\.9/4\\.1 - copy \\*$").empty());
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+s"}));
    ASSERT_FALSE(e2e::WaitForWindow(xvfb, "^VELOR-3\\.9/4\\.1 - copy$").empty());
    const archive::ProjectReadResult saved = archive::ReadProjectFile(QString::fromStdString(home + "/copy.velor"));
    ASSERT_TRUE(saved.ok());
    EXPECT_TRUE(saved.Comments.contains("7=Deck, east side checked")) << saved.Comments.toStdString();
    EXPECT_EQ(e2e::ReadFile(project), original);

    ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, main, FileMenuX, FileMenuY));
    EXPECT_EQ(program.WaitExit(), 0) << program.Output();
}

TEST_F(E2eTest, ADamagedProjectOnTheCommandLineIsRefusedWithItsName)
{
    ASSERT_TRUE(WriteSettings(home));
    const std::string project = home + "/broken.velor";
    ASSERT_TRUE(WriteProject(project, *velortest::ChainStore529()));
    std::string bytes = e2e::ReadFile(project);
    bytes[0] = 'X';
    ASSERT_TRUE(e2e::WriteFile(project, bytes));

    e2e::Program program;
    ASSERT_TRUE(program.Start(xvfb, home, {project}));
    // The warning carries the application's title, before the window opens.
    const std::string box = e2e::WaitForWindow(xvfb, "^VELOR-3\\.9/4\\.1$");
    ASSERT_FALSE(box.empty()) << program.Output();
    ASSERT_TRUE(e2e::WaitForFocus(xvfb, box));
    Screenshot("refused", box);
    ASSERT_TRUE(e2e::Key(xvfb, {"Return"}));
    // The window opens with nothing loaded and no project named.
    const std::string main = e2e::WaitForWindow(xvfb, e2e::MainWindowTitleEnglish);
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, main, FileMenuX, FileMenuY));
    EXPECT_EQ(program.WaitExit(), 0) << program.Output();
    EXPECT_EQ(e2e::ReadFile(project), bytes);
}
