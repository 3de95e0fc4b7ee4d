// Inputs the main window refuses at once instead of freezing on them: a
// named pipe named as the project on the command line or standing where
// the settings file should be, a project whose comment part claims more
// than comments ever take, and a start count at its largest value. And
// the window's keys at shutdown go into the settings file in one write.

#include <gtest/gtest.h>

#include "common/PipeGuard.h"
#include "common/QtTestApplication.h"
#include "common/ReplaceCounter.h"
#include "common/SampleArchive.h"
#include "support_window.h"

#include "archive/ProjectFile.h"
#include "mainwindow/Language.h"
#include "mainwindow/Messages.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

#include <QApplication>
#include <QFile>
#include <QRadioButton>
#include <QTimer>

#include <cstring>

using namespace windowsupport;

namespace {

bool SameArchive(const archive::ArchiveStore &a, const archive::ArchiveStore &b)
{
    return a.RecordCount == b.RecordCount && std::memcmp(&a.Index, &b.Index, sizeof a.Index) == 0 &&
           std::memcmp(&a.Data, &b.Data, sizeof a.Data) == 0;
}

class BoundedInputs : public WindowTest {};

TEST_F(BoundedInputs, APipeOnTheCommandLineIsRefusedAtOnceAsDamaged)
{
    Start();
    velortest::PipeGuard pipe(home.FilePath(QStringLiteral("site.velor")));
    ASSERT_TRUE(pipe.Made());
    const QString title = form->windowTitle();

    Answerer answers;
    form->CommandLine = QStringList{pipe.Path()};
    form->CommandString();
    EXPECT_FALSE(pipe.Fired());
    // "File is not readable or damaged: site.velor", and no open dialog.
    EXPECT_EQ(answers.texts(), QStringList{UiText(59) + QStringLiteral(": site.velor")});
    EXPECT_TRUE(answers.dialogs.empty());
    EXPECT_EQ(archive::Archive().RecordCount, 0u);
    EXPECT_TRUE(form->Project.ProjectPath().isEmpty());
    EXPECT_EQ(form->windowTitle(), title);
    EXPECT_TRUE(pipe.StillAPipe());
}

TEST_F(BoundedInputs, AProjectWithA17MiBCommentPartIsRefusedAndChangesNothing)
{
    Start();
    const QByteArray comments = platform::toCp1251(u"[Comment]\r\n4=Северная опора\r\n");
    const QString site = WriteProject(QStringLiteral("site.velor"), *velortest::ChainStore529(), comments);
    OpenFromCommandLine(site);
    ASSERT_EQ(form->Project.ProjectPath(), site);
    ASSERT_FALSE(form->Project.CommentPath().isEmpty());
    const auto archiveBefore = std::make_unique<archive::ArchiveStore>(archive::Archive());
    const QString title = form->windowTitle();
    const QString commentBefore = form->GetComment(0);
    ASSERT_FALSE(commentBefore.isEmpty());

    // A file whose length matches its header's claim of 17 MiB of comments.
    const QString big = home.FilePath(QStringLiteral("big.velor"));
    QByteArray header = ReadBytes(site).left(archive::kProjectHeaderBytes);
    const std::uint32_t claim = 17u << 20;
    std::memcpy(header.data() + 21, &claim, sizeof claim);
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(header), header.size());
    ASSERT_TRUE(f.resize(static_cast<qint64>(archive::kProjectFixedBytes) + claim));
    f.close();

    Answerer answers;
    OpenFromCommandLine(big);
    EXPECT_EQ(answers.texts(), QStringList{UiText(59) + QStringLiteral(": big.velor")});
    EXPECT_TRUE(SameArchive(archive::Archive(), *archiveBefore));
    EXPECT_EQ(form->Project.ProjectPath(), site);
    EXPECT_EQ(form->windowTitle(), title);
    EXPECT_EQ(ReadBytes(form->Project.CommentPath()), comments);
    EXPECT_EQ(form->GetComment(0), commentBefore);
}

TEST_F(BoundedInputs, TheLargestStartCountStartsCleanly)
{
    Answerer answers;
    Start("[Config]\r\nLangId=Eng\r\nUses=2147483647\r\n");
    EXPECT_TRUE(answers.messages.empty()) << answers.texts().join(u'\n').toStdString();
    EXPECT_EQ(platform::IniFile(home.SettingsPath()).ReadString(QStringLiteral("Config"), QStringLiteral("Uses"), QString()),
              QStringLiteral("2147483647"));
}

TEST_F(BoundedInputs, APipeAsTheSettingsFileIsNeverWaitedOn)
{
    // The settings file cannot be read: the window starts with the
    // defaults (the language question among them) and reports the settings
    // it cannot write.
    QFile::remove(home.SettingsPath());
    velortest::PipeGuard pipe(home.SettingsPath());
    ASSERT_TRUE(pipe.Made());
    QTimer language;
    int questions = 0;
    QObject::connect(&language, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<TfrmLanguage *>(QApplication::activeModalWidget())) {
            ++questions;
            dialog->RadioButton2->click(); // English
        }
    });
    language.start(5);
    Answerer answers;
    form = std::make_unique<TForm1>();
    form->FormCreate();
    EXPECT_FALSE(pipe.Fired());
    EXPECT_TRUE(pipe.StillAPipe());
    EXPECT_EQ(questions, 1);
    ASSERT_FALSE(answers.messages.empty());
    for (const Message &m : answers.messages)
        EXPECT_TRUE(m.text.contains(QLatin1String("LoadSettings"))) << m.text.toStdString();
}

TEST_F(BoundedInputs, TheWindowKeysAreWrittenOnceAtShutdown)
{
    Start();
    velortest::ReplaceCounter writes(home.DocDir());
    ASSERT_TRUE(writes.Watching());
    CloseWindow();
    EXPECT_EQ(writes.Count(QStringLiteral("VELOR41TFT.ini")), 1);
    const platform::IniFile ini(home.SettingsPath());
    for (const char *key : {"Maximized", "Left", "Top", "Width", "Height", "Skin", "Border", "Table1Width"})
        EXPECT_TRUE(ini.ValueExists(QStringLiteral("FormMain"), QLatin1String(key))) << key;
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("frmStatus"), QStringLiteral("Height")));
}

} // namespace
