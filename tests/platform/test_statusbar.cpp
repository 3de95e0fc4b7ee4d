/*
 * Checks the platform StatusBar widget through its public accessors. The tests cover its starting
 * state, where placeControls puts the status button, progress bar, lamp and USB picture, and how
 * panelAt maps an x position to a panel. They also cover which signals mouse presses and the
 * button click raise, and what rendering paints. Most tests start from laidOutBar, which fixes the
 * panel widths and control positions so expected rectangles can be written as plain numbers.
 * Rendering is checked by painting into off-screen images and counting dark pixels in chosen
 * areas, not by comparing whole pictures.
 */
#include <gtest/gtest.h>

#include "common/QtTestApplication.h"

#include "platform/widgets/StatusBar.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QToolButton>

#include <memory>

using platform::StatusBar;

namespace {


// A bar 800 wide laid out as the main window lays it out at that width.
std::unique_ptr<StatusBar> laidOutBar()
{
    auto bar = std::make_unique<StatusBar>();
    // The height comes from StatusBar::BarHeight, which StartsAsDesigned expects to be 20.
    bar->resize(800, StatusBar::BarHeight);
    // Panel 0 then covers x 0..529 and panel 1 covers x 530..729, leaving x 730..799 outside every
    // sized panel, as PanelUnderTheMouse checks.
    bar->setPanelWidth(0, 530);
    bar->setPanelWidth(1, 200);
    // Going by ControlsLieWhereTheLayoutPutsThem, these four numbers become the status button's
    // width and the x positions of the progress bar, lamp and USB picture, each control keeping
    // its own fixed y.
    bar->placeControls(528, 533, 736, 750);
    return bar;
}

// The same button is passed as both the event's button and its held buttons. Passing
// MouseButtonDblClick as type makes a double-click event. sendEvent delivers the event
// synchronously, so connected slots have run before this returns.
void press(QWidget *w, Qt::MouseButton button, QPoint pos, QEvent::Type type = QEvent::MouseButtonPress)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// A default-constructed bar with no layout applied: design panel widths, a placeholder text in
// panel 1, hidden progress bar and USB picture, an unlit lamp and fixed control sizes.
TEST(StatusBar, StartsAsDesigned)
{
    StatusBar bar;
    EXPECT_EQ(bar.height(), 20);
    for (int i = 0; i < StatusBar::PanelCount; ++i)
        EXPECT_EQ(bar.panelWidth(i), StatusBar::DesignPanelWidths[i]);
    EXPECT_EQ(bar.panelText(1), QStringLiteral("..."));
    EXPECT_FALSE(bar.progressBar()->isVisibleTo(&bar));
    EXPECT_FALSE(bar.usbImage()->isVisibleTo(&bar));
    EXPECT_EQ(bar.lampColor(), StatusBar::lampOff());
    EXPECT_EQ(bar.lampPanel()->size(), QSize(12, 14));
    EXPECT_EQ(bar.usbImage()->size(), QSize(24, 12));
    EXPECT_EQ(bar.progressBar()->height(), 11);
    EXPECT_TRUE(bar.statusButton()->text().isEmpty());
}

TEST(StatusBar, ControlsLieWhereTheLayoutPutsThem)
{
    auto bar = laidOutBar();
    EXPECT_EQ(bar->statusButton()->geometry(), QRect(0, 0, 528, 20));
    EXPECT_EQ(bar->progressBar()->pos(), QPoint(533, 5));
    EXPECT_EQ(bar->lampPanel()->pos(), QPoint(736, 3));
    EXPECT_EQ(bar->usbImage()->pos(), QPoint(750, 6));
}

TEST(StatusBar, ProgressCoversTheLinkPanel)
{
    auto bar = laidOutBar();
    bar->setPanelText(1, QStringLiteral("Param readed"));
    bar->startProgress(320);
    EXPECT_TRUE(bar->panelText(1).isEmpty());
    EXPECT_TRUE(bar->progressBar()->isVisibleTo(bar.get()));
    // The bar starts at x 533 and is 196 wide, so it spans x 533..728 and stays inside panel 1,
    // whose last column is 729.
    EXPECT_EQ(bar->progressBar()->geometry(), QRect(533, 5, 196, 11));
    EXPECT_EQ(bar->progressBar()->maximum(), 320);
    EXPECT_EQ(bar->progressBar()->value(), 0);
    bar->setProgressPosition(160);
    EXPECT_EQ(bar->progressBar()->value(), 160);
    bar->hideProgress();
    EXPECT_FALSE(bar->progressBar()->isVisibleTo(bar.get()));
}

TEST(StatusBar, PanelUnderTheMouse)
{
    auto bar = laidOutBar();
    struct Case {
        int x;
        int panel;
    };
    // Each pair sits on a panel border: 529 and 530 straddle panels 0 and 1, and 729 and 730
    // straddle the end of panel 1. Past x 730 the answer is -1 even though the bar is 800 wide.
    for (const Case &c : {Case{0, 0}, Case{529, 0}, Case{530, 1}, Case{729, 1}, Case{730, -1},
                          Case{799, -1}})
        EXPECT_EQ(bar->panelAt(c.x), c.panel) << "x " << c.x;
}

TEST(StatusBar, RightPressActsAsDoubleClickOnThePanelUnderIt)
{
    auto bar = laidOutBar();
    QList<int> panels;
    QList<QPoint> downs;
    QObject::connect(bar.get(), &StatusBar::panelDoubleClicked, [&](int p) { panels << p; });
    QObject::connect(bar.get(), &StatusBar::mouseDown,
                     [&](Qt::MouseButton, int x, int y) { downs << QPoint(x, y); });

    // A left press only reports mouseDown. The right press at x 600 lies in panel 1 and is
    // reported as a double click there. The one at x 770 is past every panel, so it gives
    // mouseDown but no panel signal.
    press(bar.get(), Qt::LeftButton, QPoint(600, 10));
    EXPECT_TRUE(panels.isEmpty());
    press(bar.get(), Qt::RightButton, QPoint(600, 11));
    press(bar.get(), Qt::RightButton, QPoint(770, 9));  // past panel 1: nothing
    // A double click: its first press gives the position.
    press(bar.get(), Qt::LeftButton, QPoint(100, 10));
    press(bar.get(), Qt::LeftButton, QPoint(100, 10), QEvent::MouseButtonDblClick);
    // Panel 1 comes from the right press at 600 and panel 0 from the double click at x 100. The
    // double-click event itself adds no entry to downs, which holds only the four presses.
    EXPECT_EQ(panels, (QList<int>{1, 0}));
    EXPECT_EQ(downs, (QList<QPoint>{QPoint(600, 10), QPoint(600, 11), QPoint(770, 9),
                                    QPoint(100, 10)}));
}

TEST(StatusBar, StatusButtonClickIsReported)
{
    auto bar = laidOutBar();
    int clicks = 0;
    QObject::connect(bar.get(), &StatusBar::statusButtonClicked, [&] { ++clicks; });
    bar->statusButton()->click();
    EXPECT_EQ(clicks, 1);
}

// Draws the bar and checks the parts that carry meaning: the lamp's colour,
// the USB picture while connected and the panel texts. The picture is kept
// in the build folder to be looked at.
TEST(StatusBar, RendersLampPictureAndTexts)
{
    auto bar = laidOutBar();
    bar->setPanelText(0, QStringLiteral("File readed \"<b>demo</b>.velor\" (37)"));
    bar->setPanelText(1, QStringLiteral("Data readed (37)"));
    bar->setLampColor(StatusBar::lampRed());
    bar->setUsbVisible(true);
    bar->show();

    // Filling with transparent leaves any area the bar does not paint clear, so the ink counts
    // below only see what the bar drew.
    QImage image(bar->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    bar->render(&image);
    // The path is relative, so the file lands in the working directory of the test run.
    image.save(QStringLiteral("statusbar_rendered.png"));

    // Lamp centre.
    const QPoint lampCentre = bar->lampPanel()->geometry().topLeft() + QPoint(6, 7);
    EXPECT_EQ(QColor(image.pixel(lampCentre)), StatusBar::lampRed());

    // The USB picture has ink; without it that area is plain.
    auto inkIn = [&](const QImage &img, const QRect &r) {
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(img.pixel(x, y)) < 100)
                    ++ink;
        return ink;
    };
    const QRect usb = bar->usbImage()->geometry();
    EXPECT_GT(inkIn(image, usb), 10);

    // The texts put ink into their panels.
    EXPECT_GT(inkIn(image, QRect(3, 4, 300, 13)), 20);
    EXPECT_GT(inkIn(image, QRect(533, 4, 150, 13)), 20);

    // During a transfer: green lamp, progress bar over the link panel.
    bar->setLampColor(StatusBar::lampGreen());
    // startProgress empties panel 1's text, as ProgressCoversTheLinkPanel shows, so panel 1 is not
    // checked for text here.
    bar->startProgress(100);
    bar->setProgressPosition(40);
    QImage busy(bar->size(), QImage::Format_ARGB32);
    busy.fill(Qt::transparent);
    bar->render(&busy);
    busy.save(QStringLiteral("statusbar_progress.png"));
    EXPECT_EQ(QColor(busy.pixel(lampCentre)), StatusBar::lampGreen());

    bar->hideProgress();
    bar->setUsbVisible(false);
    bar->setPanelText(0, QString());
    QImage plain(bar->size(), QImage::Format_ARGB32);
    plain.fill(Qt::transparent);
    bar->render(&plain);
    // With the USB picture hidden and panel 0 emptied, both areas that had ink before must now
    // have none.
    EXPECT_EQ(inkIn(plain, usb), 0);
    EXPECT_EQ(inkIn(plain, QRect(3, 4, 300, 13)), 0);
}

TEST(StatusBar, UsbPictureIsDrawnOnATransparentGround)
{
    const QImage pic = StatusBar::usbPicture().toImage();
    EXPECT_EQ(pic.size(), QSize(24, 12));
    // The corner pixel is fully transparent and the centre pixel at (12, 6) is not, so the picture
    // is drawn over a clear ground rather than a filled one.
    EXPECT_EQ(qAlpha(pic.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(pic.pixel(12, 6)), 0);  // the trunk
}
