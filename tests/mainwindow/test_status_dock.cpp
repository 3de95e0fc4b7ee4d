#include <gtest/gtest.h>

#include "common/QtTestApplication.h"

#include "mainwindow/Status.h"
#include "support_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

#include <memory>

using namespace statusdock;
using windowsupport::Settle;
using windowsupport::WaitUntil;

namespace {


// Main window M used by the table cases: left 100, top 200, 400 x 300, so
// its right edge is at 500 and its bottom edge at 500.
const Bounds M{100, 200, 400, 300};

} // namespace

TEST(StatusDockTag, SidesEdgesAndOverlap)
{
    struct Case {
        const char *what;
        Bounds s;
        int tag;
    };
    const Case cases[] = {
        // Above: bottom edge near M's top edge.
        {"bottom 9 above top", {150, 91, 300, 100}, DockAbove},
        {"bottom 10 above top", {150, 90, 300, 100}, NotDocked},
        {"bottom 9 below top", {150, 109, 300, 100}, DockAbove},
        {"bottom 10 below top", {150, 110, 300, 100}, NotDocked},
        // Below: top edge near M's bottom edge.
        {"top 9 below bottom", {150, 509, 300, 100}, DockBelow},
        {"top 10 below bottom", {150, 510, 300, 100}, NotDocked},
        {"top 9 above bottom", {150, 491, 300, 100}, DockBelow},
        {"below, left 5 right of M's", {105, 509, 300, 100}, DockBelow + AlignNear},
        {"below, both edges near", {105, 509, 395, 100}, DockBelow + AlignNear + AlignFar},
        {"below, right edges 9 apart", {209, 505, 300, 100}, DockBelow + AlignFar},
        {"below, left edges 10 apart", {110, 505, 300, 100}, DockBelow},
        // Left: right edge near M's left edge.
        {"right edge 9 left of M", {-209, 250, 300, 100}, DockLeft},
        {"right edge 10 left of M", {-210, 250, 300, 100}, NotDocked},
        {"left, tops aligned", {-209, 209, 300, 100}, DockLeft + AlignNear},
        {"left, bottoms aligned", {-209, 391, 300, 100}, DockLeft + AlignFar},
        // Right: left edge near M's right edge.
        {"left edge 9 right of M", {509, 250, 300, 100}, DockRight},
        {"left edge 10 right of M", {510, 250, 300, 100}, NotDocked},
        {"right, tops and bottoms aligned", {505, 203, 300, 295},
         DockRight + AlignNear + AlignFar},
        // Overlap: the first side found must overlap; no other side is tried.
        {"bottom level with top, wholly right", {501, 100, 300, 100}, NotDocked},
        {"bottom level with top, corners touch", {500, 100, 300, 100}, DockAbove},
        {"bottom level with top, wholly left", {-201, 100, 300, 100}, NotDocked},
        {"bottom level with top, corners touch left", {-200, 100, 300, 100}, DockAbove},
        {"side, wholly below", {-209, 520, 300, 100}, NotDocked},
        {"side, wholly above", {509, 90, 300, 100}, NotDocked},
        {"beside, top level with bottom: below is tried first", {-209, 500, 300, 100}, NotDocked},
        {"beside, bottom level with top: above is tried first", {509, 100, 300, 100}, NotDocked},
        {"far away", {900, 900, 300, 100}, NotDocked},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DockTag(c.s, M), c.tag) << c.what;
}

TEST(StatusDockPlace, EachTagPutsTheWindowAtItsEdge)
{
    const Bounds s{150, 520, 300, 100};
    struct Case {
        int tag;
        Bounds placed;
    };
    const Case cases[] = {
        {NotDocked, {150, 520, 300, 100}},
        {DockAbove, {150, 100, 300, 100}},
        {DockBelow, {150, 500, 300, 100}},
        {DockBelow + AlignNear, {100, 500, 300, 100}},
        {DockBelow + AlignFar, {200, 500, 300, 100}},
        {DockBelow + AlignNear + AlignFar, {100, 500, 400, 100}},
        {DockAbove + AlignNear + AlignFar, {100, 100, 400, 100}},
        {DockLeft, {-200, 520, 300, 100}},
        {DockRight, {500, 520, 300, 100}},
        {DockRight + AlignNear, {500, 200, 300, 100}},
        {DockLeft + AlignFar, {-200, 400, 300, 100}},
        {DockRight + AlignNear + AlignFar, {500, 200, 300, 300}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DockedBounds(c.tag, s, M), c.placed) << "tag " << c.tag;
}

TEST(StatusDockButton, ShowsBelowThenAboveThenWhereItWas)
{
    struct Case {
        const char *what;
        Bounds main;
        ShowPlacement expected;
    };
    const int height = 150;
    const int screen = 1080;
    const Case cases[] = {
        {"room below", {100, 100, 800, 600}, {DockBelow + AlignNear + AlignFar, true, 100, 700}},
        {"exactly the height below", {100, 330, 800, 600}, {DockAbove + AlignNear + AlignFar, true,
                                                             100, 180}},
        {"room above only", {100, 900, 800, 150}, {DockAbove + AlignNear + AlignFar, true, 100, 750}},
        {"no room", {0, 150, 800, 850}, {NotDocked, false, 0, 0}},
    };
    for (const Case &c : cases) {
        const ShowPlacement p = StatusButtonPlacement(c.main, height, screen);
        EXPECT_EQ(p.Tag, c.expected.Tag) << c.what;
        EXPECT_EQ(p.Move, c.expected.Move) << c.what;
        if (p.Move) {
            EXPECT_EQ(p.Left, c.expected.Left) << c.what;
            EXPECT_EQ(p.Top, c.expected.Top) << c.what;
        }
    }
}

TEST(StatusDockHeight, StoredHeightIsCutToTheScreen)
{
    EXPECT_EQ(InitialHeight(150, 1080), 150);
    EXPECT_EQ(InitialHeight(1080, 1080), 1080);
    EXPECT_EQ(InitialHeight(5000, 1080), 1080);
}

// ---- The window itself -------------------------------------------------

namespace {

// A main window that tells the history window about its moves, as the real
// one does from its move event.
class MainStub : public QWidget {
public:
    QPointer<TfrmStatus> history;

protected:
    void moveEvent(QMoveEvent *e) override
    {
        if (history)
            history->MainWindowMoved(e->pos() - e->oldPos());
    }
};

class StatusWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<MainStub>();
        main->setGeometry(200, 200, 400, 300);
        ASSERT_TRUE(windowsupport::ShowExposed(main.get()));
        // Owned by the main window, as in the program.
        status = new TfrmStatus(main.get(), 150, QStringLiteral("History"));
        main->history = status;
    }

    QRect mainFrame() const { return main->frameGeometry(); }

    // Shows the history window with its frame at frame position pos, as if
    // the user had dragged it there.
    void showAt(QPoint pos)
    {
        ASSERT_TRUE(windowsupport::ShowExposed(status));
        status->move(pos);
        ASSERT_TRUE(WaitUntil([&] { return status->pos() == pos; }));
        Settle();
    }

    // Runs events until the placement timer has gone off `times` more
    // times and its handler has run (connected first, it runs first).
    bool timerWentOff(int times)
    {
        int count = 0;
        const QMetaObject::Connection c =
            QObject::connect(status->TimerSaveFormParam, &QTimer::timeout, [&count] { ++count; });
        const bool done = WaitUntil([&] { return count >= times; });
        QObject::disconnect(c);
        Settle();
        return done;
    }

    std::unique_ptr<MainStub> main;
    TfrmStatus *status = nullptr;
};

} // namespace

TEST_F(StatusWindow, CreatedHiddenWithItsHeightAndAnEditablePlainMemo)
{
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(status->Tag(), NotDocked);
    EXPECT_EQ(status->height(), 150);
    EXPECT_EQ(status->HeightForSettings(), 150);
    EXPECT_EQ(status->windowTitle(), QStringLiteral("History"));
    EXPECT_FALSE(status->Memo1->isReadOnly());
    EXPECT_TRUE(status->TimerSaveFormParam->isActive());
    EXPECT_EQ(status->TimerSaveFormParam->interval(), 1000);

    status->AppendHistoryLine(QStringLiteral("12:00:00,000: <b>file.velor</b> &amp;"));
    status->AppendHistoryLine(QStringLiteral("12:00:01,000: second"));
    EXPECT_EQ(status->Memo1->toPlainText(),
              QStringLiteral("12:00:00,000: <b>file.velor</b> &amp;\n12:00:01,000: second"));
}

TEST_F(StatusWindow, StoredHeightAboveTheScreenIsCut)
{
    // Not framed yet, the window takes the main window's frame for its own:
    // with that frame it is as high as the screen.
    const int screenHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
    const int frameHeight = main->frameGeometry().height() - main->height();
    TfrmStatus tall(main.get(), screenHeight + 1000, QStringLiteral("History"));
    EXPECT_EQ(tall.height() + frameHeight, screenHeight);
}

TEST_F(StatusWindow, SnapsOneSecondAfterBeingLeftNearAnEdge)
{
    // Frame bottom 9 pixels above the main window's frame top, overlapping.
    const QRect m = mainFrame();
    showAt(QPoint(m.left() + 30, 0));
    const QRect s0 = status->frameGeometry();
    status->move(m.left() + 30, m.top() - s0.height() - 9);
    QElapsedTimer sinceLeft;
    sinceLeft.start();
    Settle();
    EXPECT_EQ(status->Tag(), DockAbove);

    ASSERT_TRUE(WaitUntil([&] { return status->frameGeometry().bottom() + 1 == mainFrame().top(); }))
        << "never snapped";
    EXPECT_GE(sinceLeft.elapsed(), 900);
    EXPECT_EQ(status->frameGeometry().left(), m.left() + 30);  // no edge taken
    EXPECT_FALSE(status->TimerSaveFormParam->isActive());
}

TEST_F(StatusWindow, TenPixelsAwayDoesNotSnap)
{
    const QRect m = mainFrame();
    showAt(QPoint(m.left() + 30, 0));
    const QRect s0 = status->frameGeometry();
    status->move(m.left() + 30, m.top() - s0.height() - 10);
    Settle();
    EXPECT_EQ(status->Tag(), NotDocked);
    const QRect before = status->frameGeometry();
    // The move restarted the timer: its next time is the one that counts.
    ASSERT_TRUE(timerWentOff(1));
    EXPECT_EQ(status->frameGeometry(), before);
    EXPECT_EQ(status->Tag(), NotDocked);
}

TEST_F(StatusWindow, DockedRightWithBothEdgesTakesTopAndHeight)
{
    const QRect m = mainFrame();
    showAt(QPoint(m.right() + 1 + 5, m.top() + 3));
    status->resize(status->width(), m.height() - 8);  // user resize; bottoms 5 apart
    Settle();
    EXPECT_EQ(status->Tag(), DockRight + AlignNear + AlignFar);

    status->TimerSaveFormParamTimer();  // what the timer does after a second
    Settle();
    const QRect s = status->frameGeometry();
    EXPECT_EQ(s.left(), m.right() + 1);
    EXPECT_EQ(s.top(), m.top());
    EXPECT_EQ(s.height(), m.height());  // outer heights
    EXPECT_EQ(status->Tag(), DockRight + AlignNear + AlignFar);
}

TEST_F(StatusWindow, ButtonDocksBelowAtTheMainWidthAndHidesAgain)
{
    const int screenHeight = 2000;
    status->sbStatusClick(mainFrame(), screenHeight);
    Settle();
    ASSERT_TRUE(status->isVisible());
    EXPECT_EQ(status->Tag(), DockBelow + AlignNear + AlignFar);
    const QRect m = mainFrame();
    const QRect s = status->frameGeometry();
    EXPECT_EQ(s.top(), m.bottom() + 1);
    EXPECT_EQ(s.left(), m.left());
    EXPECT_EQ(s.width(), m.width());
    EXPECT_EQ(status->Tag(), DockBelow + AlignNear + AlignFar);

    status->sbStatusClick(mainFrame(), screenHeight);
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(status->Tag(), NotDocked);
}

TEST_F(StatusWindow, ButtonWithoutRoomLeavesItWhereItWas)
{
    main->move(300, 40);
    Settle();
    status->move(20, 30);
    // Less than the window's height above the main window and a screen that
    // ends at its bottom: no room below or above.
    status->sbStatusClick(mainFrame(), mainFrame().bottom() + 1);
    Settle();
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->frameGeometry().topLeft(), QPoint(20, 30));
}

TEST_F(StatusWindow, DockedWindowFollowsTheMainWindowStepByStep)
{
    status->sbStatusClick(mainFrame(), 2000);
    Settle();
    const int tag = status->Tag();
    ASSERT_EQ(tag, DockBelow + AlignNear + AlignFar);

    // Several steps of a drag, some without events processed in between.
    main->move(main->pos() + QPoint(30, 20));
    main->move(main->pos() + QPoint(-5, 40));
    Settle();
    main->move(main->pos() + QPoint(17, -3));
    Settle();

    const QRect m = mainFrame();
    const QRect s = status->frameGeometry();
    EXPECT_EQ(s.topLeft(), QPoint(m.left(), m.bottom() + 1));
    EXPECT_EQ(s.width(), m.width());
    EXPECT_EQ(status->Tag(), tag);
}

TEST_F(StatusWindow, MovedAwayItIsUndockedAndNoLongerFollows)
{
    status->sbStatusClick(mainFrame(), 2000);
    Settle();
    ASSERT_NE(status->Tag(), NotDocked);

    status->move(status->pos() + QPoint(0, 10));  // the user drags it 10 down
    Settle();
    EXPECT_EQ(status->Tag(), NotDocked);

    const QPoint before = status->frameGeometry().topLeft();
    main->move(main->pos() + QPoint(40, 0));
    Settle();
    EXPECT_EQ(status->frameGeometry().topLeft(), before);
}

TEST_F(StatusWindow, MainWindowMovedNearAnUndockedWindowDocksIt)
{
    const QRect m0 = mainFrame();
    // Left edge 30 pixels right of the main window's right edge.
    showAt(QPoint(m0.right() + 1 + 30, m0.top() + 50));
    ASSERT_EQ(status->Tag(), NotDocked);

    main->move(main->pos() + QPoint(25, 0));  // now 5 pixels apart
    Settle();
    EXPECT_EQ(status->Tag(), DockRight);
}

TEST_F(StatusWindow, GoneMainWindowMakesPlacingDoNothing)
{
    status->sbStatusClick(mainFrame(), 2000);
    Settle();
    TfrmStatus *orphan = new TfrmStatus(nullptr, 150, QStringLiteral("History"));
    orphan->setTag(DockBelow);
    orphan->TimerSaveFormParamTimer();
    orphan->CheckDockedState();
    EXPECT_EQ(orphan->Tag(), NotDocked);
    delete orphan;
}
