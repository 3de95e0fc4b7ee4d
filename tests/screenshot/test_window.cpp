// The screenshot window offscreen, with a scripted worker: its layout and
// placement, its switches in the settings file, the capture with its
// time-out, the automatic save and copy, the manual save and the deletion.

#include "common/QtTestApplication.h"
#include "common/ScreenArea.h"
#include "support_screenshot.h"

#include "screenshot/ScreenshotFiles.h"
#include "screenshot/ScreenshotImage.h"
#include "screenshot/ScreenshotLayout.h"
#include "screenshot/ScreenshotTexts.h"

#include "platform/FileErrors.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <sys/stat.h>

using namespace screenshot;
using velortest::PumpFor;
using velortest::PumpUntil;
using velortest::ScreenAreaForTest;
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

// Where a control lies in the window.
QRect InWindow(const QWidget *control, const TfrmScreenshot *w)
{
    return QRect(control->mapTo(w, QPoint(0, 0)), control->size());
}

// The picture at (16, 16) when the controls fit under it (else centred in
// the wider window), the capture button centred under it.
void ExpectPictureAndColumn(const TfrmScreenshot *w, QSize picture, int minWidth, int height)
{
    EXPECT_GE(w->width(), minWidth);
    EXPECT_EQ(w->height(), height);
    const int left = w->width() == minWidth ? 16 : (w->width() - picture.width()) / 2;
    EXPECT_EQ(InWindow(w->CurrentImageLabel, w), QRect(QPoint(left, 16), picture));
    EXPECT_EQ(w->PictureArea->geometry(), QRect(QPoint(left, 16), picture));
    EXPECT_EQ(w->Bevel1->geometry(), QRect(QPoint(left, 16), picture));
    EXPECT_EQ(w->BtnGetPicture->x(), w->width() / 2 - w->BtnGetPicture->width() / 2);
    EXPECT_EQ(w->BtnGetPicture->y(), 16 + picture.height() + 65);
    EXPECT_EQ(w->BtnClose->geometry(), w->BtnGetPicture->geometry().translated(0, 128));
    EXPECT_EQ(w->CurrentImage().size(), picture);
}

// The controls of the window.
QList<QWidget *> Controls(const TfrmScreenshot *w)
{
    return {w->cbDouble, w->cbAutoCopy, w->cbAutoSave, w->cbAutoInc, w->BtnGetPicture,
            w->BtnClose, w->BtnCopy,    w->BtnSave,    w->BtnDelete, w->cbFileType};
}

TEST(ScreenshotWindow, LayoutFollowsTheSizeSwitch)
{
    WindowHarness h;
    TfrmScreenshot *w = h.open();
    EXPECT_EQ(w->CurrentImageLabel, w->Image320x240);
    EXPECT_TRUE(w->Image320x240->isVisible());
    EXPECT_FALSE(w->Image2x320x240->isVisible());
    ExpectPictureAndColumn(w, QSize(244, 324), 276, 574);

    // The offscreen screen (800 x 800) is too low for the design's 898
    // pixels at double size: the controls stand right of the picture,
    // which is shown whole at double size; the window and every control lie
    // on the screen.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(available.height(), 898);
    w->cbDouble->setChecked(true);
    EXPECT_EQ(w->CurrentImageLabel, w->Image2x320x240);
    EXPECT_TRUE(w->Image2x320x240->isVisible());
    EXPECT_FALSE(w->Image320x240->isVisible());
    EXPECT_EQ(w->CurrentImage().size(), QSize(488, 648));
    EXPECT_EQ(InWindow(w->CurrentImageLabel, w), QRect(16, 16, 488, 648));
    EXPECT_EQ(w->PictureArea->geometry(), QRect(16, 16, 488, 648));
    EXPECT_EQ(w->Bevel1->geometry(), QRect(16, 16, 488, 648));
    EXPECT_FALSE(w->PictureArea->verticalScrollBar()->isVisibleTo(w));
    EXPECT_TRUE(available.contains(w->frameGeometry())) << w->frameGeometry().height();
    for (QWidget *c : Controls(w)) {
        EXPECT_TRUE(w->rect().contains(c->geometry())) << c->objectName().toStdString();
        EXPECT_GT(c->x(), 16 + 488) << c->objectName().toStdString();
    }
    EXPECT_GT(w->lblFileName->y(), 16 + 648);

    // Back to single size: the design again.
    w->cbDouble->setChecked(false);
    ExpectPictureAndColumn(w, QSize(244, 324), 276, 574);

    // With a screen as large as the design needs, double size is the
    // design.
    const ScreenAreaForTest large(QRect(0, 0, 1280, 1024));
    w->cbDouble->setChecked(true);
    ExpectPictureAndColumn(w, QSize(488, 648), 520, 898);
}

// On an 800 x 600 screen even the column beside the picture leaves too
// little room: the picture keeps its double size and scrolls, the controls
// stay beside it, the whole window within the screen's area.
TEST(ScreenshotWindow, OnAScreenTooSmallForTheWholePictureItScrolls)
{
    const QRect area(0, 0, 800, 600);
    const ScreenAreaForTest small(area);
    // The main window, shown: its frame tells the window manager's.
    QWidget owner;
    owner.setGeometry(10, 10, 400, 300);
    owner.show();
    QApplication::processEvents();
    WindowHarness h;
    h.set("Double", "Yes");
    TfrmScreenshot *w = h.open(false, &owner);
    QApplication::processEvents();
    EXPECT_LE(w->frameGeometry().height(), area.height());
    EXPECT_LE(w->frameGeometry().width(), area.width());
    EXPECT_EQ(w->CurrentImageLabel->size(), QSize(488, 648));
    const QRect shown = w->PictureArea->geometry();
    EXPECT_EQ(shown.topLeft(), QPoint(16, 16));
    EXPECT_LT(shown.height(), 648);
    EXPECT_EQ(w->PictureArea->viewport()->width(), 488);
    QScrollBar *bar = w->PictureArea->verticalScrollBar();
    EXPECT_TRUE(bar->isVisibleTo(w));
    EXPECT_EQ(bar->maximum(), 648 - w->PictureArea->viewport()->height());
    // The bottom of the picture (its frame) comes into view.
    bar->setValue(bar->maximum());
    EXPECT_EQ(InWindow(w->CurrentImageLabel, w).bottom(), InWindow(w->PictureArea->viewport(), w).bottom());
    for (QWidget *c : Controls(w)) {
        EXPECT_TRUE(w->rect().contains(c->geometry())) << c->objectName().toStdString();
        EXPECT_GT(c->x(), shown.right()) << c->objectName().toStdString();
    }
    EXPECT_GT(w->lblFileName->y(), shown.bottom());
    // The saved and copied picture is the whole picture.
    Capture(w);
    EXPECT_EQ(w->CurrentImage().size(), QSize(488, 648));
    EXPECT_EQ(Decode(h.docDir + "Screenshot.png").size(), QSize(488, 648));
}

// Every control at least as wide as its text needs with this platform's
// fonts, in both languages and sizes, in the design's arrangement, inside
// the window and clear of its neighbours.
TEST(ScreenshotWindow, EveryControlFitsItsTextInBothLanguages)
{
    for (const int lang : {0, 1}) {
        for (const bool doubleSize : {false, true}) {
            WindowHarness h;
            platform::LangIndex = lang;
            h.set("Double", doubleSize ? "Yes" : "No");
            TfrmScreenshot *w = h.open();
            const std::string where = (lang == 0 ? "Russian" : "English") + std::string(doubleSize ? " double" : " single");
            const QList<QWidget *> controls = Controls(w);
            for (QWidget *c : controls) {
                EXPECT_GE(c->width(), c->sizeHint().width()) << where << " " << c->objectName().toStdString();
                EXPECT_GE(c->x(), 16) << where << " " << c->objectName().toStdString();
                EXPECT_LE(c->geometry().right(), w->width() - 16) << where << " " << c->objectName().toStdString();
            }
            // The file-type box's items are whole.
            const QFontMetrics metrics(w->cbFileType->font());
            for (int i = 0; i < w->cbFileType->count(); ++i)
                EXPECT_LT(metrics.horizontalAdvance(w->cbFileType->itemText(i)), w->cbFileType->width() - 20) << where;
            // The column under the capture button; the file type at its
            // right edge, beside the size box; the automatic boxes right of
            // their buttons.
            const QRect column = w->BtnGetPicture->geometry();
            for (QWidget *c : {static_cast<QWidget *>(w->cbDouble), static_cast<QWidget *>(w->cbAutoInc),
                               static_cast<QWidget *>(w->BtnDelete), static_cast<QWidget *>(w->BtnCopy),
                               static_cast<QWidget *>(w->BtnSave), static_cast<QWidget *>(w->BtnClose)})
                EXPECT_EQ(c->x(), column.x()) << where << " " << c->objectName().toStdString();
            EXPECT_EQ(w->BtnDelete->width(), column.width()) << where;
            EXPECT_EQ(w->cbFileType->geometry().right(), column.right()) << where;
            EXPECT_LT(w->cbDouble->geometry().right(), w->cbFileType->x()) << where;
            EXPECT_EQ(w->cbAutoCopy->x(), w->BtnCopy->geometry().right() + 1 + 5) << where;
            EXPECT_EQ(w->cbAutoSave->x(), w->BtnSave->geometry().right() + 1 + 5) << where;
            // The file-name label: readable, and empty until a file is
            // saved.
            EXPECT_GE(QFontInfo(w->lblFileName->font()).pixelSize(), 11) << where;
            EXPECT_TRUE(w->lblFileName->text().isEmpty()) << where;
            Capture(w);
            EXPECT_EQ(w->lblFileName->toolTip(), h.docDir + "Screenshot.png") << where;
            // The label shows its (shortened) name whole, clear of a
            // skin's extended border as every control is; so it stays
            // after a switch to the other size.
            for (const char *after : {"", " switched"}) {
                if (*after)
                    w->cbDouble->click();
                EXPECT_EQ(w->lblFileName->toolTip(), h.docDir + "Screenshot.png") << where << after;
                EXPECT_GE(w->lblFileName->width(),
                          QFontMetrics(w->lblFileName->font()).horizontalAdvance(w->lblFileName->text()))
                    << where << after;
                EXPECT_GE(w->lblFileName->x(), 16) << where << after;
                EXPECT_LE(w->lblFileName->geometry().right(), w->width() - 16) << where << after;
                EXPECT_TRUE(w->lblFileName->text().endsWith(QStringLiteral("Screenshot.png"))) << where << after;
            }
        }
    }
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
    EXPECT_TRUE(w->lblFileName->text().isEmpty());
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
    EXPECT_EQ(again->CurrentImageLabel->size(), QSize(488, 648));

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

TEST(ScreenshotWindow, ASettingsWriteThatFailsIsShownUnderTheApplicationTitleWithItsReason)
{
    // The window's own error box (no ShowError given, as the main window
    // opens it): the title of every other box, and the file and the reason.
    WindowHarness h;
    h.set(QStringLiteral("Double"), QStringLiteral("No"));
    ASSERT_EQ(::chmod(QFile::encodeName(h.ini->FileName()).constData(), 0444), 0);
    Context c = h.context();
    c.ShowError = nullptr;
    c.ApplicationTitle = [] { return QStringLiteral("VELOR-3.9/4.1 - site *"); };
    TfrmScreenshot *w = ShowScreenshotWindow(nullptr, c);
    h.opened << w;
    w->Timer1->stop();

    QStringList boxes;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes << box->windowTitle() + QStringLiteral(" | ") + box->text();
            box->accept();
        }
    });
    answer.start();
    w->cbDouble->setChecked(true);
    answer.stop();
    const QString reason = platform::CannotWriteFileText(
        h.ini->FileName(), platform::FileErrorText(platform::kWriteProtectedFile));
    EXPECT_EQ(boxes, QStringList(QStringLiteral("VELOR-3.9/4.1 - site * | ") +
                                 platform::WithReason(OwnText(WindowText::CannotWriteSettings), reason)));
    EXPECT_EQ(h.setting(QStringLiteral("Double")), QStringLiteral("No"));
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
    // The width the window takes for its texts.
    const int windowWidth = [] {
        WindowHarness probe;
        return probe.open()->width();
    }();
    const int maxLeft = screen.width() - windowWidth;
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
    EXPECT_EQ(w->pos(), QPoint(main.left() + (main.width() - windowWidth) / 2, std::max(top, 0)));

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
    TfrmScreenshot *w = h.open();
    h.worker.picture = UniformScreen(0x001F);
    h.worker.deliverOnRequest = true;
    Capture(w);
    h.worker.deliverOnRequest = false;
    h.statuses.clear();
    ASSERT_EQ(h.docFiles(), QStringList{"Screenshot.png"});
    const QImage before = w->CurrentImage();
    const QByteArray savedBefore = [&] {
        QFile f(h.docDir + "Screenshot.png");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // The worker is busy elsewhere and never takes the request.
    h.worker.deliverAfterMs = -1;
    h.worker.state->LinkState = device::LinkReadArchive;
    h.worker.picture = UniformScreen(0xFFFF);
    QElapsedTimer clock;
    clock.start();
    w->BtnGetPictureClick();
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_FALSE(w->Capturing());
    EXPECT_EQ(w->ScreenData(), UniformScreen(0x001F));
    EXPECT_EQ(w->CurrentImage(), before);
    QFile saved(h.docDir + "Screenshot.png");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), savedBefore);
    EXPECT_TRUE(h.statuses.isEmpty());
    // The request not yet taken has no buffer left to fill.
    EXPECT_EQ(h.worker.state->ScreenTarget.get(), nullptr);

    // Until the worker is idle the capture stays disabled, and the main
    // window's command is told that the instrument is still busy.
    EXPECT_FALSE(w->BtnGetPicture->isEnabled());
    EXPECT_TRUE(w->BtnClose->isEnabled());
    EXPECT_TRUE(w->WorkerBusy());
    w->BtnGetPictureClick();
    EXPECT_EQ(h.worker.requests, 2);
    EXPECT_EQ(h.statuses, QStringList{OwnText(WindowText::StillBusy)});

    // Idle again: the capture comes back by itself; the old request finds
    // no buffer.
    h.worker.state->LinkState = device::LinkIdle;
    ASSERT_TRUE(PumpUntil([&] { return ButtonsEnabled(w); }));
    EXPECT_FALSE(w->WorkerBusy());
    EXPECT_FALSE(h.worker.take());
    EXPECT_EQ(w->ScreenData(), UniformScreen(0x001F));
}

TEST(ScreenshotWindow, ReadStillRunningAfterItsTimeOutIsWaitedOut)
{
    WindowHarness h;
    h.captureTimeoutMs = 400;
    h.worker.deliverAfterMs = -1;
    TfrmScreenshot *w = h.open();
    // The worker takes the request and is still reading when the window
    // gives up; meanwhile no new read is asked for.
    h.worker.takeOnRequest = true;
    w->BtnGetPictureClick();
    ASSERT_EQ(h.worker.requests, 1);
    std::shared_ptr<device::ScreenImage> heldByWorker = h.worker.taken;
    ASSERT_TRUE(heldByWorker);
    EXPECT_FALSE(w->BtnGetPicture->isEnabled());
    EXPECT_TRUE(w->BtnClose->isEnabled());
    w->BtnGetPictureClick();
    EXPECT_EQ(h.worker.requests, 1) << "a new read while the old one writes";
    EXPECT_EQ(h.statuses, QStringList{OwnText(WindowText::StillBusy)});
    // The window's events go on meanwhile; the button stays disabled.
    PumpFor(250);
    EXPECT_FALSE(w->BtnGetPicture->isEnabled());

    // The late read ends: it fills its own buffer, sets the completion and
    // lets go. The picture shown stays as it was; the capture comes back.
    h.worker.picture = UniformScreen(0x0841);
    heldByWorker.reset();
    ASSERT_TRUE(h.worker.finish());
    EXPECT_EQ(w->ScreenData(), device::ScreenImage{});
    ASSERT_TRUE(PumpUntil([&] { return ButtonsEnabled(w); }));
    EXPECT_EQ(w->ScreenData(), device::ScreenImage{});

    // The next read waits for its own completion, not the late one's.
    h.worker.takeOnRequest = false;
    h.worker.deliverOnRequest = true;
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
    EXPECT_TRUE(w->lblFileName->text().isEmpty());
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

// "Write to file..." with PNG chosen and holiday.jpg typed writes
// holiday.png: an existing holiday.png is not replaced without asking, in
// the user's language; No goes back to the dialog and leaves the file as
// it was.
TEST(ScreenshotWindow, ChosenTypeNamingAnotherExistingFileAsksBeforeReplacingIt)
{
    for (const int lang : {0, 1}) {
        WindowHarness h;
        platform::LangIndex = lang;
        QTemporaryDir other;
        const QString typed = other.path() + "/holiday.jpg";
        const QString written = other.path() + "/holiday.png";
        const QByteArray old = "the user's own holiday picture";
        {
            QFile f(written);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(old), old.size());
        }
        TfrmScreenshot *w = h.open();
        ASSERT_EQ(w->DefaultExt(), ".png");
        Capture(w);
        const QString question =
            UiText(4) + " | " + OwnText(WindowText::ReplaceQuestion, lang).arg(QDir::toNativeSeparators(written));

        // No: back to the dialog, which offers the typed name; cancelled
        // there, nothing is written.
        h.questions.clear();
        h.answerYes = false;
        h.dialogAnswers = QStringList{typed};
        const int dialogsBefore = h.dialogs.size();
        w->btnSaveToFileClick();
        EXPECT_EQ(h.questions, QStringList{question}) << lang;
        ASSERT_EQ(h.dialogs.size(), dialogsBefore + 2) << lang;
        EXPECT_EQ(h.dialogs.last().Folder, other.path() + "/");
        EXPECT_EQ(h.dialogs.last().FileName, "holiday.jpg");
        QFile f(written);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old) << lang;
        f.close();
        EXPECT_FALSE(QFileInfo::exists(typed));
        EXPECT_EQ(h.setting("LastReadPath"), "<none>");

        // No, then a free name: saved there, holiday.png untouched.
        h.questions.clear();
        h.dialogAnswers = QStringList{typed, other.path() + "/trip.jpg"};
        w->btnSaveToFileClick();
        EXPECT_EQ(h.questions, QStringList{question});
        EXPECT_EQ(Decode(other.path() + "/trip.png"), w->CurrentImage());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old) << lang;
        f.close();

        // Yes: replaced by the picture.
        h.questions.clear();
        h.answerYes = true;
        h.dialogAnswers = QStringList{typed};
        w->btnSaveToFileClick();
        EXPECT_EQ(h.questions, QStringList{question});
        EXPECT_EQ(Decode(written), w->CurrentImage());

        // The dialog itself asked about the name it returned: no second
        // question.
        h.questions.clear();
        h.dialogAnswers = QStringList{written};
        w->btnSaveToFileClick();
        EXPECT_TRUE(h.questions.isEmpty());
        EXPECT_TRUE(h.errors.isEmpty());
    }
}

// A window taller than the screen (laid out for a larger screen than the
// offscreen one) has its top, frame included, at the top of the screen's
// available area, however it is placed.
TEST(ScreenshotWindow, TitleBarStaysReachableWhenTheWindowIsTallerThanTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(available.height(), 898) << "the offscreen screen is expected to be smaller than the window";
    const ScreenAreaForTest large(QRect(0, 0, 1280, 1024));
    for (const char *top : {"1", "50", "100000", "-20"}) {
        WindowHarness h;
        h.set("Double", "Yes");
        h.set("Top", top);
        TfrmScreenshot *w = h.open();
        ASSERT_EQ(w->height(), 898);
        EXPECT_EQ(w->frameGeometry().top(), available.top()) << top;
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(w, &activate);
        EXPECT_EQ(w->frameGeometry().top(), available.top()) << top;
    }
    // Growing to double size about the middle keeps the top reachable too.
    WindowHarness h;
    h.set("Top", "10");
    TfrmScreenshot *w = h.open();
    ASSERT_EQ(w->y(), 10);
    w->cbDouble->setChecked(true);
    EXPECT_EQ(w->frameGeometry().top(), available.top());
}

// Status texts run the window thread's events: whatever runs inside them
// finds the window's state whole, and a capture asked for meanwhile does
// not start a second read.
TEST(ScreenshotWindow, StatusTextsFindTheWindowsStateWhole)
{
    WindowHarness h;
    TfrmScreenshot *w = h.open();
    QStringList seen;
    h.onStatus = [&] {
        seen << w->lblFileName->toolTip();
        EXPECT_TRUE(w->AutoSaved(kItemPng, false));
        EXPECT_TRUE(w->AutoCopied());
        EXPECT_EQ(w->ScreenData(), h.worker.picture);
        w->BtnGetPictureClick(); // the main window's command
    };
    h.worker.picture = UniformScreen(0x07C0);
    Capture(w);
    EXPECT_EQ(seen, QStringList{h.docDir + "Screenshot.png"});
    EXPECT_EQ(h.worker.requests, 1);

    // The deletion's label is emptied before its status text.
    h.onStatus = [&] { seen << w->lblFileName->text(); };
    seen.clear();
    w->BtnDeleteClick();
    EXPECT_EQ(seen, QStringList{QString()});
}

// Every key pressed on any control of the window ends in one place: no
// handler hands a key back and forth between a control and the window.
TEST(ScreenshotWindow, EveryKeyEndsInOnePlace)
{
    class KeyCounter : public QObject
    {
    public:
        // How often one key event reached one receiver.
        QHash<QPair<QEvent *, QObject *>, int> deliveries;
        int worst = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
                worst = std::max(worst, ++deliveries[qMakePair(event, watched)]);
            return false;
        }
    };
    WindowHarness h;
    h.answerYes = false;
    TfrmScreenshot *w = h.open();
    QPointer<TfrmScreenshot> alive(w);
    KeyCounter counter;
    qApp->installEventFilter(&counter);
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *text;
    } keys[] = {
        {Qt::Key_Shift, Qt::ShiftModifier, ""},     {Qt::Key_Control, Qt::ControlModifier, ""},
        {Qt::Key_Alt, Qt::AltModifier, ""},         {Qt::Key_CapsLock, Qt::NoModifier, ""},
        {Qt::Key_A, Qt::ShiftModifier, "A"},        {Qt::Key_B, Qt::NoModifier, "b"},
        {Qt::Key_Plus, Qt::ShiftModifier, "+"},     {Qt::Key_C, Qt::ControlModifier, ""},
        {Qt::Key_V, Qt::ControlModifier, ""},       {Qt::Key_X, Qt::AltModifier, ""},
        {Qt::Key_Left, Qt::NoModifier, ""},         {Qt::Key_Right, Qt::NoModifier, ""},
        {Qt::Key_Up, Qt::NoModifier, ""},           {Qt::Key_Down, Qt::NoModifier, ""},
        {Qt::Key_Escape, Qt::NoModifier, ""},       {Qt::Key_Return, Qt::NoModifier, "\r"},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r"},  {Qt::Key_Tab, Qt::NoModifier, "\t"},
        {Qt::Key_F2, Qt::NoModifier, ""},
    };
    const QList<QWidget *> targets{w,           w->cbDouble,  w->cbAutoCopy, w->cbAutoSave,    w->cbAutoInc,
                                   w->cbFileType, w->BtnCopy, w->BtnSave,    w->BtnGetPicture, w->lblFileName,
                                   w->CurrentImageLabel};
    for (QWidget *target : targets) {
        for (const auto &k : keys) {
            ASSERT_TRUE(alive);
            QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, QString::fromUtf8(k.text));
            QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, QString::fromUtf8(k.text));
            QCoreApplication::sendEvent(target, &press);
            QCoreApplication::sendEvent(target, &release);
            EXPECT_LE(counter.worst, 1) << target->objectName().toStdString() << " key " << k.key;
            counter.deliveries.clear();
        }
    }
    qApp->removeEventFilter(&counter);
    EXPECT_TRUE(alive);
    EXPECT_TRUE(h.errors.isEmpty());
}
