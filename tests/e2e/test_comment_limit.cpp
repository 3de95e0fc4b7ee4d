// Comments pasted into the memo of the real program under Xvfb. One that is
// longer than the comment file gives back: the memo keeps what comes back,
// says so in the status bar (screenshots in both languages), and Ctrl+S
// saves exactly that. One with characters the comment file cannot hold:
// the same, with the characters named.

#include "e2e_window.h"

#include "archive/CommentFile.h"
#include "archive/ProjectFile.h"
#include "common/SampleArchive.h"

using namespace e2ewindow;

namespace {

// The program started in the language on a project of the sample archive,
// then the text of textFile pasted from the clipboard into the memo of the
// first series; main gets the main window once its title (changedTitle)
// shows the unsaved mark.
void StartAndPasteIntoMemo(const e2e::Xvfb &xvfb, e2e::Program &program, const std::string &home,
                           const char *language, const std::string &project, const std::string &textFile,
                           const char *title, const char *changedTitle, std::string &main)
{
    ASSERT_TRUE(WriteSettings(home, language));
    ASSERT_TRUE(WriteProject(project, *velortest::ChainStore529()));
    ASSERT_TRUE(program.Start(xvfb, home, {project}));
    main = e2e::WaitForWindow(xvfb, title);
    ASSERT_FALSE(main.empty()) << program.Output();
    ASSERT_EQ(e2e::RunCommand({"sh", "-c", "xclip -selection clipboard < \"$0\"", textFile},
                              {"DISPLAY=" + xvfb.Display()})
                  .exitCode,
              0);
    // The clipboard holds the text before it is pasted.
    const std::string text = e2e::ReadFile(textFile);
    ASSERT_TRUE(e2e::WaitUntil([&] { return Clipboard(xvfb) == text; }, 20000));
    ASSERT_TRUE(e2e::Click(xvfb, main, MemoX, MemoY));
    ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+v"}));
    ASSERT_FALSE(e2e::WaitForWindow(xvfb, changedTitle).empty()) << program.Output();
}

} // namespace

TEST_F(E2eTest, ALongCommentPastedIntoTheMemoIsCutToWhatIsKept)
{
    struct Case {
        const char *language; // Config/LangId
        const char *title;    // the window with the project, unsaved changes marked or not
        const char *changedTitle;
        const char *shot;
    };
    const Case cases[] = {
        {"Eng", "^VELOR-3\\.9/4\\.1 - p$", "^VELOR-3\\.9/4\\.1 - p \\*$", "cut-english"},
        {"Rus", "^ВЕЛОР-3\\.9/4\\.1 - p$", "^ВЕЛОР-3\\.9/4\\.1 - p \\*$", "cut-russian"},
    };
    // Russian lines, far longer than a comment can be.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "Трещина у опоры №3\n";
    const std::string textFile = home + "/long.txt";
    ASSERT_TRUE(e2e::WriteFile(textFile, text));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        const std::string project = home + "/p.velor";
        e2e::Program program;
        std::string main;
        ASSERT_NO_FATAL_FAILURE(StartAndPasteIntoMemo(xvfb, program, home, c.language, project, textFile, c.title,
                                                      c.changedTitle, main));
        Screenshot(c.shot, main);

        // Saved as it is kept: the first series (number 4) with a comment of
        // exactly the longest length, line breaks stored as one byte each.
        ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+s"}));
        ASSERT_FALSE(e2e::WaitForWindow(xvfb, c.title).empty()) << program.Output();
        const archive::ProjectReadResult saved = archive::ReadProjectFile(QString::fromStdString(project));
        ASSERT_TRUE(saved.ok());
        const qsizetype at = saved.Comments.indexOf("\r\n4=");
        ASSERT_GE(at, 0) << saved.Comments.left(100).toStdString();
        const qsizetype from = at + 4;
        const qsizetype end = saved.Comments.indexOf("\r\n", from);
        EXPECT_EQ(end - from, archive::kMaxCommentLength);

        ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, main, FileMenuX, FileMenuY));
        EXPECT_EQ(program.WaitExit(), 0) << program.Output();
    }
}

// A comment with quotes at both ends and characters the comment file
// (Windows-1251) cannot hold, pasted into the memo: the memo shows at once
// what is kept, the status bar names the characters replaced (screenshots
// in both languages), another series and back show it again as kept, and
// Ctrl+S saves exactly that, its quotes included.
TEST_F(E2eTest, ACommentWithCharactersTheFileCannotHoldShowsWhatIsKeptAndSaysWhich)
{
    struct Case {
        const char *language;
        const char *title;
        const char *changedTitle;
        const char *shot;
    };
    const Case cases[] = {
        {"Eng", "^VELOR-3\\.9/4\\.1 - q$", "^VELOR-3\\.9/4\\.1 - q \\*$", "replaced-english"},
        {"Rus", "^ВЕЛОР-3\\.9/4\\.1 - q$", "^ВЕЛОР-3\\.9/4\\.1 - q \\*$", "replaced-russian"},
    };
    const QString typed = QStringLiteral("\"Plate 30×30\" and \"Ø16 bar, 2 m²\"");
    const QString kept = QStringLiteral("\"Plate 30?30\" and \"?16 bar, 2 m?\"");
    const std::string textFile = home + "/comment.txt";
    ASSERT_TRUE(e2e::WriteFile(textFile, typed.toStdString()));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        const std::string project = home + "/q.velor";
        e2e::Program program;
        std::string main;
        ASSERT_NO_FATAL_FAILURE(StartAndPasteIntoMemo(xvfb, program, home, c.language, project, textFile, c.title,
                                                      c.changedTitle, main));
        Screenshot(c.shot, main);

        // The next series and back: the memo shows the comment as kept.
        ASSERT_TRUE(e2e::Click(xvfb, main, Table1X, Table1Y));
        ASSERT_TRUE(e2e::Key(xvfb, {"Down", "Up"}));
        ASSERT_TRUE(e2e::Click(xvfb, main, MemoX, MemoY));
        ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+a", "ctrl+c"}));
        EXPECT_EQ(ClipboardChanged(xvfb, typed.toStdString()), kept.toStdString());

        // Saved as kept: the first series (number 4), quoted as a whole.
        ASSERT_TRUE(e2e::Key(xvfb, {"ctrl+s"}));
        ASSERT_FALSE(e2e::WaitForWindow(xvfb, c.title).empty()) << program.Output();
        const archive::ProjectReadResult saved = archive::ReadProjectFile(QString::fromStdString(project));
        ASSERT_TRUE(saved.ok());
        EXPECT_TRUE(saved.Comments.contains("\r\n4=\"" + kept.toLatin1() + "\"\r\n")) << saved.Comments.toStdString();

        ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, main, FileMenuX, FileMenuY));
        EXPECT_EQ(program.WaitExit(), 0) << program.Output();
    }
}
