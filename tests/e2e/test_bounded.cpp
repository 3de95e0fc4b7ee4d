// A named pipe given as the project on the command line, in the real
// program under Xvfb: the damaged-file warning comes at once, in the
// language of the settings (screenshots pipe-refused-english and
// pipe-refused-russian), and the window then opens with nothing loaded.

#include "e2e_window.h"

#include <sys/stat.h>


using namespace e2ewindow;

namespace {

TEST_F(E2eTest, APipeOnTheCommandLineIsRefusedAtOnce)
{
    struct Case {
        const char *language; // Config/LangId
        const char *boxTitle;
        const char *mainTitle;
        const char *shot;
    };
    const Case cases[] = {
        {"Eng", "^VELOR-3\\.9/4\\.1$", e2e::MainWindowTitleEnglish, "pipe-refused-english"},
        {"Rus", "^ВЕЛОР-3\\.9/4\\.1$", e2e::MainWindowTitleRussian, "pipe-refused-russian"},
    };
    const std::string pipe = home + "/site.velor";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(e2e::MakeFolders(home + "/Tavrolix/VELOR41TFT"));
        ASSERT_TRUE(e2e::WriteFile(SettingsPath(home), "[Config]\r\nLangId=" + std::string(c.language) +
                                                           "\r\n[FormMain]\r\nLeft=0\r\nTop=0\r\nWidth=800\r\n"
                                                           "Height=700\r\n"));
        e2e::Program program;
        ASSERT_TRUE(program.Start(xvfb, home, {pipe}));
        // A program that waited on the pipe would show no box.
        const std::string box = e2e::WaitForWindow(xvfb, c.boxTitle);
        ASSERT_FALSE(box.empty()) << program.Output();
        // The box holds the keyboard before its OK is pressed.
        ASSERT_TRUE(e2e::WaitForFocus(xvfb, box)) << program.Output();
        Screenshot(c.shot, box);
        ASSERT_TRUE(e2e::Key(xvfb, {"Return"}));
        ASSERT_TRUE(e2e::WaitForWindowIdGone(xvfb, box)) << program.Output();
        const std::string main = e2e::WaitForWindow(xvfb, c.mainTitle);
        ASSERT_FALSE(main.empty()) << program.Output();
        ASSERT_TRUE(e2e::ChooseLastMenuItem(xvfb, main, FileMenuX, FileMenuY));
        EXPECT_EQ(program.WaitExit(), 0) << program.Output();
        struct stat st {};
        ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

} // namespace
