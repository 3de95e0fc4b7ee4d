// The main window's start-up and close in this process (offscreen): the
// paths that the end-to-end runs cannot reach easily (failed writes, the
// save question) and the exception frame.

#include <gtest/gtest.h>

#include "archive/SeriesStats.h"
#include "mainwindow/Formmain.h"
#include "mainwindow/Images.h"
#include "mainwindow/Language.h"
#include "mainwindow/Messages.h"
#include "platform/FileErrors.h"
#include "platform/IniFile.h"
#include "platform/Language.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <optional>
#include <stdexcept>

#include <sys/stat.h>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_mainwindow_startup";
        static char *argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        app_->setQuitOnLastWindowClosed(false);
    }

private:
    QApplication *app_ = nullptr;
};
const auto *const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Answers the program's dialogs while a test runs: the language dialog
// with the given language, message boxes with the given button; remembers
// every message text and caption.
class DialogAnswerer {
public:
    DialogAnswerer()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start();
    }

    bool english = true;
    QMessageBox::StandardButton button = QMessageBox::Ok;
    QStringList messages;
    QStringList captions;
    int languageDialogs = 0;

private:
    void Answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *language = qobject_cast<TfrmLanguage *>(modal)) {
            ++languageDialogs;
            (english ? language->RadioButton2 : language->RadioButton1)->click();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            messages << box->text();
            captions << box->windowTitle();
            QAbstractButton *b = box->button(button);
            (b ? b : box->buttons().front())->click();
        }
    }

    QTimer timer_;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A previous close in this process may have asked the event loop to
        // end; one round of the loop clears that.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        oldHome_ = qgetenv("HOME");
        platform::LangIndex = 0;
    }
    void TearDown() override { qputenv("HOME", oldHome_); }

    void SetHome(const QString &path)
    {
        qputenv("HOME", QFile::encodeName(path));
        qunsetenv("XDG_CONFIG_HOME");
    }

    static QString Value(const QString &file, const char *section, const char *key)
    {
        return platform::IniFile(file).ReadString(QLatin1String(section), QLatin1String(key),
                                                  QStringLiteral("<missing>"));
    }

    static QByteArray Bytes(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The box of a routine whose write of the settings file failed.
    static QString Refused(const char *routine, const QString &file, int error, int lang)
    {
        return platform::WithReason(QStringLiteral("exception in %1()").arg(QLatin1String(routine)),
                                    platform::CannotWriteFileText(file, platform::FileErrorText(error, lang), lang));
    }

    QTemporaryDir tmp;

private:
    QByteArray oldHome_;
};

TEST_F(StartupTest, AnUnwritableDocumentsFolderDoesNotStopTheStartUp)
{
    // Home is a regular file: no folder can be made in it.
    QFile file(tmp.filePath(QStringLiteral("file.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SetHome(file.fileName());

    DialogAnswerer answers;
    TForm1 form;
    form.FormCreate();

    // Each box names the file and the reason: Russian while the interface
    // still speaks it, English once the user chose English.
    const QString settings = form.DocDir + QStringLiteral("VELOR41TFT.ini");
    EXPECT_EQ(answers.languageDialogs, 1);
    EXPECT_EQ(answers.messages, QStringList({Refused("LoadSettings", settings, ENOTDIR, 0),
                                             Refused("LoadSettings", settings, ENOTDIR, 1)}));
    EXPECT_EQ(answers.captions, QStringList({UiText(0, 0), UiText(0, 1)}));
    EXPECT_EQ(platform::LangIndex, 1);
    // The steps after the settings ran.
    EXPECT_EQ(form.UsbLogPath, form.DocDir + QStringLiteral("LogUSB.log"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("VELOR-3.9/4.1"));

    // The window keys cannot be written either; the close still ends.
    answers.messages.clear();
    EXPECT_TRUE(form.close());
    EXPECT_EQ(answers.messages, QStringList({Refused("FormClose", settings, ENOTDIR, 1)}));
}

TEST_F(StartupTest, AReadOnlySettingsFileIsKeptAndEachBoxSaysWhyInTheUsersLanguage)
{
    SetHome(tmp.path());
    const QString folder = tmp.filePath(QStringLiteral("Tavrolix/VELOR41TFT"));
    const QString settings = folder + QStringLiteral("/VELOR41TFT.ini");
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        const char *stored;
        int lang;
    } cases[] = {{"Eng", 1}, {"Rus", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const QByteArray before = QByteArray("[Config]\r\nLangId=") + c.stored + "\r\nUses=7\r\n";
        QFile::remove(settings);
        QFile ini(settings);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(before);
        ini.close();
        ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0444), 0);

        platform::LangIndex = 0; // as at every start
        DialogAnswerer answers;
        TForm1 form;
        form.FormCreate();
        // The count of starts, written while the interface still speaks
        // Russian: the reason in the language the file names.
        EXPECT_EQ(answers.messages, QStringList(Refused("LoadSettings", settings, platform::kWriteProtectedFile, c.lang)));
        EXPECT_EQ(answers.captions, QStringList(UiText(0, 0)));
        EXPECT_EQ(platform::LangIndex, c.lang);

        // A menu option: the window's language and title.
        form.Akgm->trigger();
        ASSERT_EQ(answers.messages.size(), 2);
        EXPECT_EQ(answers.messages[1], Refused("AkgmExecute", settings, platform::kWriteProtectedFile, c.lang));
        EXPECT_EQ(answers.captions[1], form.windowTitle());
        EXPECT_EQ(Bytes(settings), before);
    }
}

TEST_F(StartupTest, ASettingsFileAboveTheSizeLimitIsLeftAsItIs)
{
    // 100 MB of short lines once ended the start in boxes of "bad_alloc"
    // and no window: now the file counts as damaged, the defaults are used
    // and the file stays as it is.
    SetHome(tmp.path());
    const QString folder = tmp.filePath(QStringLiteral("Tavrolix/VELOR41TFT"));
    const QString settings = folder + QStringLiteral("/VELOR41TFT.ini");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray line = "a=b\r\n";
    const QByteArray before = "[Config]\r\nLangId=Rus\r\nRejection=20\r\n" +
                              line.repeated(static_cast<qsizetype>(platform::IniFile::MaxFileSize / line.size() + 1));
    QFile ini(settings);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ASSERT_EQ(ini.write(before), before.size());
    ini.close();

    DialogAnswerer answers;
    TForm1 form;
    form.FormCreate();
    const QString tooLarge = platform::WithReason(
        QStringLiteral("exception in LoadSettings()"),
        platform::CannotReadFileText(settings, platform::FileErrorText(EFBIG, 1), 1));
    const QString tooLargeRussian = platform::WithReason(
        QStringLiteral("exception in LoadSettings()"),
        platform::CannotReadFileText(settings, platform::FileErrorText(EFBIG, 0), 0));
    EXPECT_EQ(answers.languageDialogs, 1); // no language read: the first start's choice
    EXPECT_EQ(answers.messages, QStringList({tooLargeRussian, tooLarge}));
    EXPECT_TRUE(form.ARejection10->isChecked());
    EXPECT_EQ(Bytes(settings), before);
}

TEST_F(StartupTest, AWantedSaveThatDoesNotHappenKeepsTheWindowOpen)
{
    SetHome(tmp.path());
    DialogAnswerer answers;
    TForm1 form;
    form.FormCreate();
    const QString settings = form.DocDir + QStringLiteral("VELOR41TFT.ini");
    const QByteArray before = Bytes(settings);
    ASSERT_FALSE(before.isEmpty());
    form.show();
    form.Project.SetDataChanged(true);

    // Yes: with no series there is nothing to save ("No Data"), so nothing
    // is closed or written.
    answers.button = QMessageBox::Yes;
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Bytes(settings), before);
    // File > Exit asks the same question.
    form.AExit->trigger();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(answers.messages,
              QStringList({QStringLiteral("Data changed. Save to file?"), QStringLiteral("No Data"),
                           QStringLiteral("Data changed. Save to file?"), QStringLiteral("No Data")}));
    EXPECT_EQ(Bytes(settings), before);

    // No: the program ends and writes its window keys.
    answers.button = QMessageBox::No;
    form.AExit->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(answers.messages.size(), 5);
    EXPECT_EQ(Value(settings, "FormMain", "Width"), QStringLiteral("394"));
    EXPECT_EQ(Value(settings, "FormMain", "Maximized"), QStringLiteral("0"));
    EXPECT_FALSE(form.SettingsIni); // released by the shutdown
}

TEST_F(StartupTest, StoredOptionsReachTheWindow)
{
    SetHome(tmp.path());
    const QString folder = tmp.filePath(QStringLiteral("Tavrolix/VELOR41TFT"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile ini(folder + QStringLiteral("/VELOR41TFT.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Config]\r\nLangId=Rus\r\nRejection=20\r\nDimension=kg/sm2\r\nDimensionGr=U\r\nClockSynchro=N\r\n"
              "[FormMain]\r\nMaximized=1\r\nSkin=Windows\r\nBorder=0\r\n");
    ini.close();

    DialogAnswerer answers;
    TForm1 form;
    form.FormCreate();
    EXPECT_EQ(answers.languageDialogs, 0);
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_EQ(platform::LangIndex, 0);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ВЕЛОР-3.9/4.1"));
    EXPECT_TRUE(form.ARejection20->isChecked());
    EXPECT_FALSE(form.ARejection10->isChecked());
    EXPECT_TRUE(form.Akgm->isChecked());
    EXPECT_TRUE(form.AUnitGrU->isChecked());
    EXPECT_EQ(form.AUnitGrR->text(), QStringLiteral("кгс/см2"));
    EXPECT_FALSE(form.ClockSynchroAutoOn);
    EXPECT_EQ(mainimages::ImageIndex(form.AClockSynchroAuto), mainimages::Off);
    EXPECT_EQ(archive::GetRejectionBand(), archive::RejectionBand::Percent20);
    EXPECT_EQ(form.SignalAxisTitle, QStringLiteral("Напряжение, мВ"));
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(form.sSkinManager1.Active());
    EXPECT_FALSE(form.sSkinManager1.ExtendedBorders());
    EXPECT_TRUE(form.itmNoSkin->isChecked());
    EXPECT_EQ(mainimages::ImageIndex(form.itmExtraBorder), mainimages::Off);
    EXPECT_EQ(form.HelpPath, form.DataDir + QStringLiteral("Help/Velor41help.html"));
    EXPECT_EQ(form.itmExit->text(), form.AExit->text());
}

TEST_F(StartupTest, OnlyAnExactSkinNameChecksItsItem)
{
    SetHome(tmp.path());
    const QString folder = tmp.filePath(QStringLiteral("Tavrolix/VELOR41TFT"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char *stored;
        const char *checked;
    };
    const Case cases[] = {
        {"Topaz (internal)", "itmSkinTopaz"},
        {"Vienna Ext (internal)", "itmSkinViennaExt"},
        {"topaz (internal)", "itmNoSkin"},
        {"Topaz", "itmNoSkin"},
        {"Windows", "itmNoSkin"},
    };
    for (const Case &c : cases) {
        QFile ini(folder + QStringLiteral("/VELOR41TFT.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QByteArray("[Config]\r\nLangId=Eng\r\n[FormMain]\r\nSkin=") + c.stored + "\r\n");
        ini.close();

        DialogAnswerer answers;
        TForm1 form;
        form.FormCreate();
        QStringList checked;
        for (QAction *item : form.SkinItems->actions())
            if (item->isChecked())
                checked << item->objectName();
        EXPECT_EQ(checked, QStringList(QLatin1String(c.checked))) << c.stored;
        // The border item shows the default: on.
        EXPECT_EQ(mainimages::ImageIndex(form.itmExtraBorder), mainimages::On) << c.stored;
        EXPECT_TRUE(answers.messages.isEmpty());
    }
}

TEST_F(StartupTest, TheExceptionFrameShowsTheRoutineAndEndsIt)
{
    DialogAnswerer answers;
    bool after = false;
    EXPECT_FALSE(TForm1::Guarded("AOpenExecute", [&] {
        throw std::runtime_error("disk gone");
        after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_TRUE(TForm1::Guarded("AOpenExecute", [] {}));
    EXPECT_FALSE(TForm1::Guarded("FormResize", [] { throw 42; }));
    // A file that could not be written names itself and the reason.
    platform::LangIndex = 1;
    const platform::IniError full(platform::IniError::Step::Write, QStringLiteral("/home/u/VELOR41TFT.ini"), ENOSPC);
    EXPECT_FALSE(TForm1::Guarded("FormClose", [&] { throw full; }));
    EXPECT_EQ(answers.messages,
              QStringList({QStringLiteral("exception in AOpenExecute()"), QStringLiteral("exception in FormResize()"),
                           QStringLiteral("exception in FormClose()\n") + full.Text(1)}));
    // No main window: the product's name, never the program file's.
    EXPECT_EQ(answers.captions.last(), UiText(0, 1));
}

TEST_F(StartupTest, TheLanguageDialogEndsOnlyWithAChoice)
{
    int russian = 0, english = 0;
    TfrmLanguage dialog([&] { ++russian; }, [&] { ++english; });
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Язык (Language)"));
    EXPECT_FALSE(dialog.RadioButton1->isChecked());
    EXPECT_FALSE(dialog.RadioButton2->isChecked());
    dialog.reject(); // Escape
    EXPECT_FALSE(dialog.close());
    EXPECT_TRUE(dialog.isVisible());

    dialog.RadioButton1->click();
    EXPECT_EQ(russian, 1);
    EXPECT_EQ(english, 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

// Keys as a user tries them first: Down and Up move the focus between the
// two languages, Return or Enter chooses the one that has it.
TEST_F(StartupTest, TheLanguageDialogTakesReturnOnTheFocusedLanguage)
{
    struct Case {
        const char *name;
        std::vector<Qt::Key> moves; // from Russian
        Qt::Key choose;
        Qt::KeyboardModifiers modifiers;
        bool english;
    };
    const Case cases[] = {
        {"Return on Russian", {}, Qt::Key_Return, Qt::NoModifier, false},
        {"Down, Return: English", {Qt::Key_Down}, Qt::Key_Return, Qt::NoModifier, true},
        {"Down, Up, Enter: Russian", {Qt::Key_Down, Qt::Key_Up}, Qt::Key_Enter, Qt::KeypadModifier, false},
        {"Down, Enter: English", {Qt::Key_Down}, Qt::Key_Enter, Qt::KeypadModifier, true},
    };
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return;
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(focus, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(focus, &up);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int russian = 0, english = 0;
        TfrmLanguage dialog([&] { ++russian; }, [&] { ++english; });
        dialog.show();
        dialog.activateWindow();
        dialog.RadioButton1->setFocus();
        QElapsedTimer waited;
        waited.start();
        while (!dialog.RadioButton1->hasFocus() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(dialog.RadioButton1->hasFocus());
        for (const Qt::Key key : c.moves)
            press(key, Qt::NoModifier);
        EXPECT_TRUE((c.english ? dialog.RadioButton2 : dialog.RadioButton1)->hasFocus());
        EXPECT_EQ(russian + english, 0); // moving the focus chooses nothing
        press(c.choose, c.modifiers);
        EXPECT_EQ(english, c.english ? 1 : 0);
        EXPECT_EQ(russian, c.english ? 0 : 1);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
    }
}

// The dialog asks the window manager for no frame (a frame of its would
// carry buttons) and draws its own caption bar: the caption whole, at any
// font, the dialog wider than its client area only as far as the caption
// needs.
TEST_F(StartupTest, TheLanguageDialogDrawsItsWholeCaptionWithoutButtons)
{
    const QFont original = QApplication::font();
    for (const int pixels : {0, 13, 24}) {
        SCOPED_TRACE(pixels);
        if (pixels > 0) {
            QFont font = original;
            font.setPixelSize(pixels);
            QApplication::setFont(font);
        }
        TfrmLanguage dialog(nullptr, nullptr);
        const Qt::WindowFlags flags = dialog.windowFlags();
        EXPECT_TRUE(flags & Qt::FramelessWindowHint);
        EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
        EXPECT_EQ(dialog.Caption->text(), UiText(15, UiLangRussian));

        const QFontMetrics metrics(dialog.Caption->font());
        const int needed = metrics.horizontalAdvance(dialog.Caption->text());
        const QRect text = dialog.Caption->contentsRect();
        EXPECT_GE(text.width(), needed);
        EXPECT_GE(text.height(), metrics.height());
        EXPECT_TRUE(dialog.width() == TfrmLanguage::ClientWidth + 2 * TfrmLanguage::BorderWidth ||
                    text.width() == needed)
            << dialog.width() << " for a caption of " << needed;
        // The client area keeps its 105 pixels under the caption, inside
        // the border.
        EXPECT_EQ(dialog.GroupBox1->height(), TfrmLanguage::ClientHeight);
        EXPECT_EQ(dialog.GroupBox1->geometry().bottom(), dialog.height() - 1 - TfrmLanguage::BorderWidth);
        EXPECT_EQ(dialog.GroupBox1->y(), dialog.Caption->geometry().bottom() + 1);
        EXPECT_EQ(dialog.Caption->x(), TfrmLanguage::BorderWidth);
        EXPECT_EQ(dialog.Caption->width(), dialog.width() - 2 * TfrmLanguage::BorderWidth);
    }
    QApplication::setFont(original);
}

TEST(CommandLine, ArgumentsAreJoinedBySingleBlanks)
{
    EXPECT_EQ(TForm1::JoinCommandLine({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("a b"));
    EXPECT_EQ(TForm1::JoinCommandLine({QStringLiteral("/home/u/My"), QStringLiteral("project.velor")}),
              QStringLiteral("/home/u/My project.velor"));
    EXPECT_EQ(TForm1::JoinCommandLine({}), QString());
}

} // namespace

