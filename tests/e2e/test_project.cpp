// A project named on the command line, in the real program under Xvfb:
// its rows in chain order, the histogram and the curves of the selected
// series (screenshot), Save As through Qt's own file dialog with a name
// typed by the keyboard, a comment saved with Ctrl+S, a save under a
// file-size limit that names its reason and leaves the old file, and a
// damaged file that is refused.

#include "e2e_window.h"
#include "support_menu.h"

#include "archive/ProjectFile.h"
#include "common/SampleArchive.h"
#include <dirent.h>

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

// The names in a folder that begin with one of the prefixes, hidden ones
// too.
std::vector<std::string> FolderNames(const std::string &folder, const std::vector<std::string> &prefixes)
{
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            for (const std::string &prefix : prefixes)
                if (name.compare(0, prefix.size(), prefix) == 0) {
                    names.push_back(name);
                    break;
                }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Started under a file-size limit smaller than the project (ulimit -f), the
// program is not ended by SIGXFSZ when Ctrl+S meets it: the save fails
// with the reason in the user's language (screenshots size-limit-*), the
// old file stays whole, no temporary file is left, the program goes on.
TEST_F(E2eTest, ASaveUnderAFileSizeLimitSaysWhyAndTheProgramGoesOn)
{
    const struct {
        const char *langId;
        const char *title;
        const char *shot;
    } cases[] = {
        {"Eng", "^VELOR-3\\.9/4\\.1 - site$", "size-limit-english"},
        {"Rus", "^ВЕЛОР-3\\.9/4\\.1 - site$", "size-limit-russian"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.langId);
        ASSERT_TRUE(WriteSettings(home, c.langId));
        const std::string project = home + "/site.velor";
        ASSERT_TRUE(WriteProject(project, *velortest::ChainStore529(), QByteArray("[Comment]\r\n7=Deck\r\n")));
        const std::string original = e2e::ReadFile(project);

        e2e::Program program;
        ASSERT_TRUE(program.Start(xvfb, home, {project}));
        const std::string main = e2e::WaitForWindow(xvfb, c.title);
        ASSERT_FALSE(main.empty()) << program.Output();
        ASSERT_TRUE(program.LimitFileSize(1 << 20));

        const std::vector<std::string> before = e2e::ProgramWindows(xvfb);
        ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+s"}));
        const std::string box = e2e::WaitForNewWindow(xvfb, before);
        ASSERT_FALSE(box.empty()) << program.Output();
        ASSERT_TRUE(e2e::WaitForFocus(xvfb, box)) << program.Output();
        // The box names the file and the reason (the window's tests compare
        // its text; here it is seen on the screenshot).
        Screenshot(c.shot, box);
        ASSERT_TRUE(e2e::Key(xvfb, {"Return"}));
        ASSERT_TRUE(e2e::WaitForWindowIdGone(xvfb, box)) << program.Output();

        EXPECT_TRUE(program.Running()) << program.Output();
        EXPECT_EQ(e2e::ReadFile(project), original);
        // Our temporary files, and those of the program before.
        EXPECT_EQ(FolderNames(home, {".velor-", "site.velor"}), std::vector<std::string>{"site.velor"});
        ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, main, FileMenuX, FileMenuY));
        EXPECT_EQ(program.WaitExit(), 0) << program.Output();
        ::unlink(project.c_str());
    }
}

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
