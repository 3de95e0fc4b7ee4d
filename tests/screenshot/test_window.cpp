// The screenshot window offscreen, with a scripted worker: its layout and
// placement, its switches in the settings file, the capture with its
// time-out, the automatic save and copy, the manual save and the deletion.

#include "common/QtTestApplication.h"
#include "support_screenshot.h"

#include "screenshot/ScreenshotFiles.h"
#include "screenshot/ScreenshotImage.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace screenshot;
using velortest::PumpFor;
using velortest::PumpUntil;
using velortest::UniformScreen;
using velortest::WindowHarness;

namespace {

QImage Decode(const QString &path)
{
    QImageReader reader(path);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

QImage ClipboardImage()
{
    return QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
}

void ClearClipboard()
{
    QGuiApplication::clipboard()->clear();
}

QRect ScreenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

bool ButtonsEnabled(const TfrmScreenshot *w)
{
    return w->BtnGetPicture->isEnabled() && w->BtnClose->isEnabled();
}

// Captures with the scripted worker and waits until the window is idle.
void Capture(TfrmScreenshot *w)
{
    w->BtnGetPictureClick();
    EXPECT_FALSE(w->Capturing());
}

} // namespace

TEST(ScreenshotWindow, LayoutFollowsTheSizeSwitch)
{
    WindowHarness h;
    TfrmScreenshot *w = h.open();
    EXPECT_EQ(w->size(), QSize(276, 574));
    EXPECT_EQ(w->CurrentImageLabel, w->Image320x240);
    EXPECT_TRUE(w->Image320x240->isVisible());
    EXPECT_FALSE(w->Image2x320x240->isVisible());
    EXPECT_EQ(w->Image320x240->geometry(), QRect(16, 16, 244, 324));
    EXPECT_EQ(w->Bevel1->geometry(), QRect(16, 16, 244, 324));
    EXPECT_EQ(w->BtnGetPicture->geometry(), QRect(52, 405, 172, 25));
    EXPECT_EQ(w->BtnClose->geometry(), QRect(52, 533, 172, 25));
    EXPECT_EQ(w->CurrentImage().size(), QSize(244, 324));

    w->cbDouble->setChecked(true);
    EXPECT_EQ(w->size(), QSize(520, 898));
    EXPECT_EQ(w->CurrentImageLabel, w->Image2x320x240);
    EXPECT_TRUE(w->Image2x320x240->isVisible());
    EXPECT_FALSE(w->Image320x240->isVisible());
    EXPECT_EQ(w->Bevel1->geometry(), QRect(16, 16, 488, 648));
    EXPECT_EQ(w->BtnGetPicture->geometry(), QRect(174, 729, 172, 25));
    EXPECT_EQ(w->CurrentImage().size(), QSize(488, 648));
}

TEST(ScreenshotWindow, EmptySettingsGiveTheDefaultsAndWriteNothing)
{
    WindowHarness h;
    TfrmScreenshot *w = h.open();
    EXPECT_FALSE(w->cbDouble->isChecked());
    EXPECT_FALSE(w->cbAutoInc->isChecked());
    EXPECT_TRUE(w->cbAutoCopy->isChecked());
    EXPECT_TRUE(w->cbAutoSave->isChecked());
    EXPECT_EQ(w->cbFileType->currentIndex(), kItemPng);
    EXPECT_EQ(w->DefaultExt(), ".png");
    EXPECT_EQ(w->Filter(), "png-files (*.png)|*.png");
    EXPECT_FALSE(w->Loading);
    EXPECT_EQ(w->windowTitle(), "Screenshot");
    EXPECT_EQ(w->BtnGetPicture->text(), "Read screen image");
    EXPECT_EQ(w->cbAutoInc->text(), "Counter in file name");
    EXPECT_EQ(w->lblFileName->text(), QString::fromUtf8("Имя файла"));
    EXPECT_TRUE(ScreenshotWindowOpen());
    EXPECT_EQ(frmScreenshot(), w);
    // The black picture in its frame; nothing saved, nothing written.
    EXPECT_EQ(w->CurrentImage().pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(w->CurrentImage().pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(w->CurrentImage().pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_FALSE(QFileInfo::exists(h.ini->FileName()));
    EXPECT_TRUE(h.docFiles().isEmpty());
    EXPECT_TRUE(h.errors.isEmpty());
}

TEST(ScreenshotWindow, SwitchesAreWrittenAndComeBack)
{
    WindowHarness h;
    {
        TfrmScreenshot *w = h.open();
        w->cbDouble->setChecked(true);
        w->cbAutoInc->setChecked(true);
        w->cbAutoCopy->setChecked(false);
        w->cbAutoSave->setChecked(false);
        w->cbFileType->setCurrentIndex(kItemJpg);
        EXPECT_EQ(h.setting("Double"), "Yes");
        EXPECT_EQ(h.setting("AutoInc"), "Yes");
        EXPECT_EQ(h.setting("AutoCopy"), "No");
        EXPECT_EQ(h.setting("AutoSave"), "No");
        EXPECT_EQ(h.setting("FileType"), ".jpg");
        EXPECT_EQ(w->DefaultExt(), ".jpg");
        EXPECT_EQ(w->Filter(), "jpg-files (*.jpg)|*.jpg");
        w->move(40, 30);
        w->close();
        EXPECT_FALSE(ScreenshotWindowOpen());
        EXPECT_EQ(h.setting("Left"), "40");
        EXPECT_EQ(h.setting("Top"), "30");
    }
    // The keys are stored under the names the window writes.
    QFile file(h.ini->FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char *line : {"Double=Yes", "AutoInc=Yes", "AutoCopy=No", "AutoSave=No", "FileType=.jpg"})
        EXPECT_TRUE(text.contains(line)) << line;

    TfrmScreenshot *again = h.open();
    EXPECT_TRUE(again->cbDouble->isChecked());
    EXPECT_TRUE(again->cbAutoInc->isChecked());
    EXPECT_FALSE(again->cbAutoCopy->isChecked());
    EXPECT_FALSE(again->cbAutoSave->isChecked());
    EXPECT_EQ(again->cbFileType->currentIndex(), kItemJpg);
    EXPECT_EQ(again->size(), QSize(520, 898));

    // And back off.
    again->cbDouble->setChecked(false);
    again->cbAutoInc->setChecked(false);
    again->cbAutoCopy->setChecked(true);
    again->cbAutoSave->setChecked(true);
    again->cbFileType->setCurrentIndex(kItemBmp);
    EXPECT_EQ(h.setting("Double"), "No");
    EXPECT_EQ(h.setting("AutoInc"), "No");
    EXPECT_EQ(h.setting("AutoCopy"), "Yes");
    EXPECT_EQ(h.setting("AutoSave"), "Yes");
    EXPECT_EQ(h.setting("FileType"), ".bmp");
}

TEST(ScreenshotWindow, SwitchTextsCountAsOnOnlyWithACapitalY)
{
    const struct {
        const char *value;
        bool on;
    } values[] = {{"Yes", true}, {"Y", true}, {"Yup", true}, {"yes", false}, {"y", false},
                  {"No", false}, {"", false}, {" Yes", true}};
    // " Yes": the settings file trims the blanks around a value.
    for (const auto &v : values) {
        WindowHarness h;
        // Any spelling of the key's name is the same key.
        h.set("DOUBLE", v.value);
        h.set("autoinc", v.value);
        h.set("AutoCopy", v.value);
        h.set("AUTOSAVE", v.value);
        TfrmScreenshot *w = h.open();
        EXPECT_EQ(w->cbDouble->isChecked(), v.on) << v.value;
        EXPECT_EQ(w->cbAutoInc->isChecked(), v.on) << v.value;
        EXPECT_EQ(w->cbAutoCopy->isChecked(), v.on) << v.value;
        EXPECT_EQ(w->cbAutoSave->isChecked(), v.on) << v.value;
    }
}

TEST(ScreenshotWindow, PlacementKeepsTheWindowOnTheScreen)
{
    const QRect screen = ScreenRect();
    const int maxLeft = screen.width() - 276;
    const int maxTop = screen.height() - 574;
    const struct {
        const char *left, *top;
        QPoint expected;
    } cases[] = {
        {"-50", "10", {0, 10}},
        {"20", "-1", {20, 0}},
        {"100000", "5", {maxLeft, 5}},
        {"3", "100000", {3, maxTop - 25}},
        {"7", "8", {7, 8}},
    };
    for (const auto &c : cases) {
        WindowHarness h;
        h.set("Left", c.left);
        h.set("Top", c.top);
        TfrmScreenshot *w = h.open();
        EXPECT_EQ(w->pos(), c.expected) << c.left << " " << c.top;
    }

    // Without stored places: centred over the main window.
    WindowHarness h;
    QWidget owner;
    owner.setGeometry(10, 5, 400, 620);
    TfrmScreenshot *w = ShowScreenshotWindow(&owner, h.context());
    h.opened << w;
    w->Timer1->stop();
    const QRect main = owner.frameGeometry();
    int top = main.top() + (main.height() - 574) / 2;
    if (top > maxTop)
        top = maxTop - 25;
    EXPECT_EQ(w->pos(), QPoint(main.left() + (main.width() - 276) / 2, std::max(top, 0)));

    // An activation moves a window that lies partly outside back inside.
    w->move(-30, screen.height());
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(w, &activate);
    EXPECT_EQ(w->pos(), QPoint(0, screen.height() - w->frameGeometry().height()));
    w->close();
}

TEST(ScreenshotWindow, FirstCaptureComesAfterOpeningAndIsSavedAndCopied)
{
    WindowHarness h;
    ClearClipboard();
    h.worker.picture = UniformScreen(0xF800);
    QElapsedTimer clock;
    clock.start();
    TfrmScreenshot *w = h.open(true);
    EXPECT_EQ(h.worker.requests, 0);
    ASSERT_TRUE(PumpUntil([&] { return h.worker.requests == 1; }));
    EXPECT_GE(clock.elapsed(), 100);
    ASSERT_TRUE(PumpUntil([&] { return !h.statuses.isEmpty(); }));
    ASSERT_TRUE(PumpUntil([&] { return ButtonsEnabled(w); }));

    EXPECT_EQ(w->ScreenData(), h.worker.picture);
    EXPECT_EQ(w->CurrentImage().pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(w->CurrentImage().pixel(241, 321), qRgb(255, 0, 0));
    EXPECT_EQ(w->CurrentImage().pixel(0, 0), qRgb(0, 0, 255));

    const QString path = h.docDir + "Screenshot.png";
    EXPECT_EQ(w->FileName, path);
    EXPECT_EQ(h.statuses, QStringList{"The image display device is read to file \"" + path + "\""});
    EXPECT_EQ(Decode(path), w->CurrentImage());
    EXPECT_EQ(h.docFiles(), QStringList{"Screenshot.png"});
    EXPECT_EQ(w->lblFileName->toolTip(), path);
    EXPECT_LE(w->lblFileName->geometry().right(), w->width());
    EXPECT_EQ(ClipboardImage(), w->CurrentImage());
    EXPECT_TRUE(h.errors.isEmpty());
}

TEST(ScreenshotWindow, WithoutAnInstrumentTheCaptureDoesNothing)
{
    WindowHarness h;
    h.worker.state->DeviceConnected = 0;
    TfrmScreenshot *w = h.open(true);
    PumpFor(300);
    w->BtnGetPictureClick();
    EXPECT_EQ(h.worker.requests, 0);
    EXPECT_TRUE(ButtonsEnabled(w));
    EXPECT_EQ(w->ScreenData(), device::ScreenImage{});
    EXPECT_TRUE(h.docFiles().isEmpty());
    EXPECT_TRUE(h.statuses.isEmpty());
}

TEST(ScreenshotWindow, EachPictureIsSavedOnceForEachTypeAndSize)
{
    // Counter on.
    {
        WindowHarness h;
        h.set("AutoInc", "Yes");
        TfrmScreenshot *w = h.open();
        // Before the first capture nothing is saved, whatever is switched.
        w->cbDouble->setChecked(true);
        w->cbDouble->setChecked(false);
        w->cbAutoSave->setChecked(false);
        w->cbAutoSave->setChecked(true);
        EXPECT_TRUE(h.docFiles().isEmpty());

        Capture(w);
        EXPECT_EQ(h.docFiles(), QStringList{"Screenshot000000.png"});
        w->cbDouble->setChecked(true);
        EXPECT_EQ(h.docFiles(), (QStringList{"Screenshot000000.png", "Screenshot000001.png"}));
        EXPECT_EQ(Decode(h.docDir + "Screenshot000001.png").size(), QSize(488, 648));
        w->cbDouble->setChecked(false);
        EXPECT_EQ(h.docFiles().size(), 2);
        w->cbFileType->setCurrentIndex(kItemBmp);
        EXPECT_EQ(h.docFiles(),
                  (QStringList{"Screenshot000000.bmp", "Screenshot000000.png", "Screenshot000001.png"}));
        EXPECT_EQ(Decode(h.docDir + "Screenshot000000.bmp"), w->CurrentImage());
        w->cbFileType->setCurrentIndex(kItemPng);
        EXPECT_EQ(h.docFiles().size(), 3);

        // The next capture takes the lowest free number, filling a gap.
        ASSERT_TRUE(QFile::remove(h.docDir + "Screenshot000000.png"));
        h.worker.picture = UniformScreen(0x001F);
        Capture(w);
        EXPECT_EQ(Decode(h.docDir + "Screenshot000000.png").pixel(100, 100), qRgb(0, 0, 255));
        EXPECT_EQ(h.statuses.size(), 4);
    }
    // Counter off: one file, written over.
    {
        WindowHarness h;
        TfrmScreenshot *w = h.open();
        Capture(w);
        w->cbDouble->setChecked(true);
        EXPECT_EQ(h.docFiles(), QStringList{"Screenshot.png"});
        EXPECT_EQ(Decode(h.docDir + "Screenshot.png").size(), QSize(488, 648));
        h.worker.picture = UniformScreen(0x07C0);
        Capture(w);
        EXPECT_EQ(Decode(h.docDir + "Screenshot.png").pixel(10, 10), qRgb(0, 255, 0));
    }
}

TEST(ScreenshotWindow, AutomaticCopyOnceForEachPictureAndSize)
{
    WindowHarness h;
    h.set("Autocopy", "No");
    h.set("Autosave", "No");
    TfrmScreenshot *w = h.open();
    ClearClipboard();
    // Ticking it before any capture copies the black framed picture.
    w->cbAutoCopy->setChecked(true);
    EXPECT_EQ(ClipboardImage().size(), QSize(244, 324));
    EXPECT_EQ(ClipboardImage(), w->CurrentImage());
    EXPECT_EQ(ClipboardImage().pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_TRUE(w->AutoCopied());

    // Copied once: a redraw does not copy again.
    ClearClipboard();
    w->cbFileType->setCurrentIndex(kItemJpg);
    EXPECT_TRUE(ClipboardImage().isNull());
    // A new size is copied again.
    w->cbDouble->setChecked(true);
    EXPECT_EQ(ClipboardImage().size(), QSize(488, 648));

    // The copy button copies whatever is shown.
    ClearClipboard();
    w->btnCopyClick();
    EXPECT_EQ(ClipboardImage(), w->CurrentImage());
    EXPECT_TRUE(h.docFiles().isEmpty());
}

TEST(ScreenshotWindow, TimedOutCaptureLeavesEverythingAsItWas)
{
    WindowHarness h;
    h.captureTimeoutMs = 150;
    h.worker.deliverAfterMs = -1; // the worker is busy elsewhere
    TfrmScreenshot *w = h.open();
    Capture(w);
    h.docFiles();
    const QImage before = w->CurrentImage();

    QElapsedTimer clock;
    clock.start();
    h.worker.picture = UniformScreen(0xFFFF);
    w->BtnGetPictureClick();
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_TRUE(ButtonsEnabled(w));
    EXPECT_EQ(w->ScreenData(), device::ScreenImage{});
    EXPECT_EQ(w->CurrentImage(), before);
    EXPECT_TRUE(h.docFiles().isEmpty());
    EXPECT_TRUE(h.statuses.isEmpty());
    // The request not yet taken has no buffer left to fill.
    EXPECT_EQ(h.worker.state->ScreenTarget.get(), nullptr);
    EXPECT_FALSE(h.worker.take());
    EXPECT_EQ(w->ScreenData(), device::ScreenImage{});
}

TEST(ScreenshotWindow, ReadStillRunningAfterItsTimeOutIsWaitedOut)
{
    WindowHarness h;
    h.captureTimeoutMs = 400;
    h.worker.deliverAfterMs = -1;
    TfrmScreenshot *w = h.open();
    // The worker takes the request and is still reading when the window
    // gives up; meanwhile no new read is asked for.
    std::shared_ptr<device::ScreenImage> heldByWorker;
    QTimer::singleShot(20, &h.worker.lifetime, [&] {
        ASSERT_TRUE(h.worker.take());
        heldByWorker = h.worker.taken;
    });
    w->BtnGetPictureClick();
    ASSERT_EQ(h.worker.requests, 1);
    ASSERT_TRUE(heldByWorker);
    w->BtnGetPictureClick();
    EXPECT_EQ(h.worker.requests, 1) << "a new read while the old one writes";

    // The late read ends: it fills its own buffer, sets the completion and
    // lets go. The picture shown stays as it was.
    h.worker.picture = UniformScreen(0x0841);
    heldByWorker.reset();
    ASSERT_TRUE(h.worker.finish());
    EXPECT_EQ(w->ScreenData(), device::ScreenImage{});

    // The next read waits for its own completion, not the late one's.
    h.worker.deliverAfterMs = 40;
    h.worker.picture = UniformScreen(0xF800);
    w->BtnGetPictureClick();
    EXPECT_EQ(h.worker.requests, 2);
    EXPECT_EQ(w->ScreenData(), UniformScreen(0xF800));
}

TEST(ScreenshotWindow, CloseAndSecondCaptureDuringAWaitAreHeld)
{
    WindowHarness h;
    h.worker.deliverAfterMs = 80;
    TfrmScreenshot *w = h.open();
    QPointer<TfrmScreenshot> alive(w);
    bool closedDuringWait = true;
    QTimer::singleShot(10, w, [&] {
        w->BtnGetPictureClick(); // the main window's command on the open window
        closedDuringWait = w->close();
        EXPECT_FALSE(ButtonsEnabled(w));
    });
    w->BtnGetPictureClick();
    EXPECT_FALSE(closedDuringWait);
    EXPECT_EQ(h.worker.requests, 1);
    ASSERT_TRUE(alive);
    EXPECT_EQ(w->ScreenData(), h.worker.picture);
    // The close asked for during the wait follows once it is over.
    ASSERT_TRUE(PumpUntil([&] { return !alive; }));
    EXPECT_FALSE(ScreenshotWindowOpen());
    EXPECT_NE(h.setting("Left"), "<none>");
}

TEST(ScreenshotWindow, OpeningTwiceBringsTheWindowForwardAndReadsAgain)
{
    WindowHarness h;
    TfrmScreenshot *w = h.open();
    Capture(w);
    EXPECT_EQ(h.worker.requests, 1);
    TfrmScreenshot *again = ShowScreenshotWindow(nullptr, h.context());
    EXPECT_EQ(again, w);
    EXPECT_EQ(h.worker.requests, 2);
}

TEST(ScreenshotWindow, DeletionAsksAndRemovesOnlyOurScreenshots)
{
    WindowHarness h;
    h.set("FileType", ".png");
    TfrmScreenshot *w = h.open();

    // Nothing to delete: no question.
    w->BtnDeleteClick();
    EXPECT_TRUE(h.questions.isEmpty());

    Capture(w);
    const QString label = w->lblFileName->text();
    for (const char *name : {"Screenshot000003.jpg", "Screenshot notes.txt", "Notes.png"}) {
        QFile f(h.docDir + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    h.answerYes = false;
    w->BtnDeleteClick();
    EXPECT_EQ(h.questions, QStringList{"VELOR-3.9/4.1 | Delete screenshot(s)?"});
    EXPECT_EQ(h.docFiles().size(), 3);
    EXPECT_EQ(w->lblFileName->text(), label);

    h.statuses.clear();
    h.answerYes = true;
    w->BtnDeleteClick();
    EXPECT_EQ(h.docFiles(), QStringList{"Screenshot notes.txt"});
    EXPECT_TRUE(QFileInfo::exists(h.docDir + "Notes.png"));
    EXPECT_TRUE(QFileInfo::exists(h.ini->FileName()));
    EXPECT_EQ(h.statuses, QStringList{"The screenshot files have been deleted"});
    EXPECT_TRUE(w->lblFileName->text().isEmpty());
}

TEST(ScreenshotWindow, ManualSaveThroughTheDialog)
{
    WindowHarness h;
    QTemporaryDir other;
    TfrmScreenshot *w = h.open();
    h.worker.picture = UniformScreen(0x001F);
    Capture(w);
    const QString autoName = w->FileName;
    const QString label = w->lblFileName->text();
    h.statuses.clear();

    // Cancelled: nothing happens.
    w->btnSaveToFileClick();
    ASSERT_EQ(h.dialogs.size(), 1);
    EXPECT_EQ(h.dialogs[0].Title, "Save as...");
    EXPECT_EQ(h.dialogs[0].Folder, h.docDir);
    EXPECT_EQ(h.dialogs[0].FileName, "Screenshot.png");
    EXPECT_EQ(h.dialogs[0].Filter, "png-files (*.png)|*.png");
    EXPECT_EQ(h.dialogs[0].DefaultExt, ".png");
    EXPECT_EQ(h.setting("LastReadPath"), "<none>");

    // A chosen name with another type's extension gets the chosen type's.
    h.dialogAnswer = other.path() + "/mine.bmp";
    w->btnSaveToFileClick();
    EXPECT_EQ(Decode(other.path() + "/mine.png"), w->CurrentImage());
    EXPECT_FALSE(QFileInfo::exists(other.path() + "/mine.bmp"));
    EXPECT_EQ(h.setting("LastReadPath"), other.path() + "/");
    EXPECT_EQ(w->FileName, autoName);
    EXPECT_EQ(w->lblFileName->text(), label);
    EXPECT_TRUE(h.statuses.isEmpty());

    // The dialog opens where the last one saved; a folder that has gone
    // gives the documents folder.
    h.dialogAnswer.clear();
    w->btnSaveToFileClick();
    EXPECT_EQ(h.dialogs.last().Folder, other.path() + "/");
    h.set("LastReadPath", other.path() + "/gone/");
    w->btnSaveToFileClick();
    EXPECT_EQ(h.dialogs.last().Folder, h.docDir);
    EXPECT_TRUE(h.errors.isEmpty());
}

TEST(ScreenshotWindow, FailedWritesAreReported)
{
    WindowHarness h;
    // The automatic save cannot replace a folder: reported, no label, no
    // status, no copy; the buttons come back, and the picture is saved once
    // the way is free.
    ASSERT_TRUE(QDir().mkpath(h.docDir + "Screenshot.png"));
    TfrmScreenshot *w = h.open();
    ClearClipboard();
    Capture(w);
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_TRUE(h.errors[0].contains("Screenshot.png")) << h.errors[0].toStdString();
    EXPECT_TRUE(h.statuses.isEmpty());
    EXPECT_EQ(w->lblFileName->text(), QString::fromUtf8("Имя файла"));
    EXPECT_TRUE(ClipboardImage().isNull());
    EXPECT_TRUE(ButtonsEnabled(w));
    EXPECT_FALSE(w->AutoSaved(kItemPng, false));
    ASSERT_TRUE(QDir().rmdir(h.docDir + "Screenshot.png"));
    w->cbAutoSave->setChecked(false);
    w->cbAutoSave->setChecked(true);
    EXPECT_TRUE(QFileInfo(h.docDir + "Screenshot.png").isFile());
    EXPECT_EQ(h.errors.size(), 1);

    // A manual save into a folder that is a file.
    h.dialogAnswer = h.docDir + "Screenshot.png/x.png";
    w->btnSaveToFileClick();
    EXPECT_EQ(h.errors.size(), 2);
    EXPECT_EQ(h.setting("LastReadPath"), "<none>");

    // A settings file that cannot be written: reported, the window follows
    // the box all the same.
    h.ini = std::make_unique<platform::IniFile>(h.docDir + "Screenshot.png/settings.ini");
    w->cbAutoInc->setChecked(true);
    EXPECT_EQ(h.errors.size(), 3);
    EXPECT_TRUE(w->cbAutoInc->isChecked());
}
