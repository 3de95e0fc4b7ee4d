// The wired main window: the layout of its client area on resizes, splitter
// drags and maximising; the status bar and the status functions; the
// status-history window shown, docked, dragged along and stored at exit.

#include <gtest/gtest.h>

#include <cmath>

#include "common/QtTestApplication.h"
#include "common/TempHome.h"

#include "mainwindow/Formmain.h"
#include "mainwindow/Messages.h"
#include "support_window.h"
#include "mainwindow/Status.h"
#include "platform/IniFile.h"
#include "platform/Language.h"
#include "platform/widgets/ChartWidget.h"
#include "platform/widgets/StatusBar.h"
#include "platform/widgets/StringGridView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <numeric>

namespace {

using windowsupport::Settle;
using windowsupport::WaitUntil;

// Waits until the condition holds: window-state changes and the coalesced
// layout run on timers, which a loaded machine may deliver late. Then lets
// what they posted run (a follow-up layout).
template <typename Condition>
bool processEventsUntil(Condition condition)
{
    const bool held = WaitUntil(condition);
    Settle();
    return held && condition();
}

class WiredWindow : public ::testing::Test {
protected:
    void SetUp() override { platform::LangIndex = 1; }
    void TearDown() override { form.reset(); }

    void Start(const QByteArray &formMain = QByteArray(), const QByteArray &langId = "Eng")
    {
        home.WriteSettings("[Config]\r\nLangId=" + langId + "\r\n[FormMain]\r\n" + formMain);
        form = std::make_unique<TForm1>();
        form->FormCreate();
        form->CreateStatusHistoryWindow();
    }

    // The whole layout has run for the client area's present size: its
    // status bar lies along the bottom edge, and is where the controls are.
    bool LaidOut() const
    {
        const mainlayout::Rect bar{0, form->Client->height() - 20, form->Client->width(), 20};
        return form->LastLayout.StatusBar == bar && form->StatusBar1->geometry() == QRect(0, bar.Top, bar.Width, 20);
    }

    // Shows the window and waits for the window system and the first layout.
    void ShowLaidOut()
    {
        ASSERT_TRUE(windowsupport::ShowExposed(form.get()));
        ASSERT_TRUE(processEventsUntil([&] { return LaidOut(); }));
    }

    // Resizes the window so that its client area gets the given width, and
    // lets the layout run.
    void ResizeClient(int clientWidth, int windowHeight = 560)
    {
        form->resize(clientWidth + (form->width() - form->Client->width()), windowHeight);
        processEventsUntil([&] { return form->Client->width() == clientWidth && LaidOut(); });
        ASSERT_EQ(form->Client->width(), clientWidth);
    }

    QString Value(const char *section, const char *key) const
    {
        return platform::IniFile(home.SettingsPath())
            .ReadString(QLatin1String(section), QLatin1String(key), QStringLiteral("<missing>"));
    }

    velortest::TempHome home;
    std::unique_ptr<TForm1> form;
};

// Every control in the place the layout gives it for this client size.
void ExpectLayoutOf(TForm1 &form)
{
    const int cw = form.Client->width();
    const int ch = form.Client->height();
    const int t1 = form.StringGrid1->width();
    SCOPED_TRACE(testing::Message() << "client " << cw << " x " << ch << ", table 1 " << t1);

    EXPECT_EQ(form.PanelButtonMenu->geometry(), QRect(0, 0, cw, 40));
    EXPECT_EQ(form.StringGrid1->geometry(), QRect(0, 40, t1, ch - 60));
    EXPECT_EQ(form.Splitter1->geometry(), QRect(t1, 40, 4, ch - 60));
    EXPECT_EQ(form.StatusBar1->geometry(), QRect(0, ch - 20, cw, 20));

    // The eleven columns fill table 1's client width less a pixel each.
    const int *cols = form.LastLayout.Table1ColWidths;
    EXPECT_EQ(std::accumulate(cols, cols + 11, 0), t1 - 2 * form.StringGrid1->frameWidth() - 11);

    const int left2 = t1 + 4;
    const int w2 = cw - t1 - 4;
    EXPECT_EQ(form.StringGrid2->geometry(), QRect(left2, 35, w2, 156));
    EXPECT_EQ(form.PanelImpactDT->geometry(), QRect(left2, 191, 141, 41));
    // Lengths below 0 (a narrow right pane) are shown as empty.
    EXPECT_EQ(form.HistogramChart->geometry(), QRect(left2 + 142, 191, std::max(0, w2 - 144), 42));
    EXPECT_EQ(form.StringGridCoef->geometry(), QRect(left2, 233, w2, 23));
    EXPECT_EQ(form.MemoComment->geometry(), QRect(left2, 256, w2, 65));
    EXPECT_EQ(form.Chart1->geometry(), QRect(left2, 321, w2, std::max(0, ch - 321 - 24)));

    // Panel 3 is not subtracted from panel 0.
    const int panel0 = cw - 20 - 200 - 50;
    EXPECT_EQ(form.StatusBar1->panelWidth(0), panel0);
    EXPECT_EQ(form.StatusBar1->panelWidth(1), 200);
    EXPECT_EQ(form.StatusBar1->statusButton()->width(), panel0 - 2);
    EXPECT_EQ(form.StatusBar1->lampPanel()->x(), panel0 + 206);
}

TEST_F(WiredWindow, EveryResizeLaysTheClientAreaOut)
{
    Start("Width=600\r\nHeight=450\r\nTable1Width=500000\r\n");
    ShowLaidOut();
    // The first layout gives table 1 its stored share.
    EXPECT_EQ(form->StringGrid1->width(), (form->Client->width() + 1) / 2);
    ExpectLayoutOf(*form);

    // A plain resize keeps table 1's pixels; the share follows them.
    const int t1 = form->StringGrid1->width();
    for (int cw : {777, 1001, 455}) {
        ResizeClient(cw);
        EXPECT_EQ(form->StringGrid1->width(), t1);
        EXPECT_FLOAT_EQ(form->Table1WidthRatio, float(t1) / float(cw));
        ExpectLayoutOf(*form);
    }
}

// The coefficient table's caption is whole in both languages at every
// window size: its text no wider than the room its cell gives it.
TEST_F(WiredWindow, TheCoefficientCaptionIsWholeInBothLanguages)
{
    for (const char *langId : {"Rus", "Eng"}) {
        SCOPED_TRACE(langId);
        Start("Width=600\r\nHeight=450\r\nTable1Width=500000\r\n", langId);
        ShowLaidOut();
        const platform::StringGridModel &coef = form->StringGridCoef->model();
        EXPECT_EQ(coef.cell(0, 0), UiText(53));
        for (int cw : {600, 800, 1024, 1366, 1920}) {
            ResizeClient(cw);
            SCOPED_TRACE(cw);
            const QFontMetrics metrics(form->StringGridCoef->font());
            EXPECT_LE(platform::StringGridView::TextIndent + metrics.horizontalAdvance(coef.cell(0, 0)),
                      coef.colWidth(0));
            // Nothing is cut by the grid's own width either.
            EXPECT_GE(form->StringGridCoef->viewport()->width(), coef.colWidth(0));
            // A row still holds the font.
            EXPECT_LE(metrics.height(), coef.rowHeight());
        }
        form.reset();
    }
}

TEST_F(WiredWindow, TheSplitterSetsTheShareAndTheRightPaneKeepsFortyPixels)
{
    Start("Width=700\r\nHeight=500\r\n");
    ShowLaidOut();
    ResizeClient(1000);

    // Drag the splitter from its place to x = 300.
    QWidget *splitter = form->Splitter1;
    const QPointF grab(2, 10);
    const QPointF target(302, 10 + 40);
    auto send = [&](QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, splitter->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(splitter, &e);
    };
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    send(QEvent::MouseMove, splitter->mapFromParent(target.toPoint()).toPointF(), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, splitter->mapFromParent(target.toPoint()).toPointF(), Qt::NoButton);
    EXPECT_EQ(form->StringGrid1->width(), 300);
    EXPECT_EQ(form->Splitter1->x(), 300);
    EXPECT_FLOAT_EQ(form->Table1WidthRatio, 0.3f);
    ExpectLayoutOf(*form);

    // Too narrow a window: table 1 gives way to client width - 40.
    form->Splitter1Moved(380);
    ResizeClient(form->minimumWidth());
    EXPECT_EQ(form->StringGrid1->width(), form->Client->width() - 40);
    ExpectLayoutOf(*form);

    // A drag as far right as it goes still leaves the right pane 40 pixels.
    ResizeClient(800);
    form->Splitter1Moved(790);
    EXPECT_EQ(form->StringGrid1->width(), 800 - 40);
}

TEST_F(WiredWindow, MaximisingAndRestoringKeepTheShareOfTable1)
{
    Start("Width=500\r\nHeight=400\r\nTable1Width=400000\r\n");
    ShowLaidOut();
    const float share = form->Table1WidthRatio;
    ASSERT_NEAR(share, 0.4f, 0.01f);

    form->showMaximized();
    ASSERT_TRUE(processEventsUntil([&] {
        return form->isMaximized() && form->Client->width() > 500
               && form->StringGrid1->width() == int(float(form->Client->width()) * share + 0.5f);
    })) << "table 1 " << form->StringGrid1->width() << " of " << form->Client->width();
    ExpectLayoutOf(*form);

    form->showNormal();
    processEventsUntil([&] {
        return !form->isMaximized() && form->Client->width() <= 500
               && std::abs(float(form->StringGrid1->width()) / float(form->Client->width()) - share) < 0.01f;
    });
    EXPECT_NEAR(float(form->StringGrid1->width()) / float(form->Client->width()), share, 0.01f);
    ExpectLayoutOf(*form);
}

TEST_F(WiredWindow, AMaximisedStartGivesTable1ItsShareOfTheMaximisedWidth)
{
    Start("Maximized=1\r\nWidth=500\r\nHeight=400\r\nTable1Width=500000\r\n");
    form->show();
    processEventsUntil([&] {
        return form->isMaximized() && form->Client->width() > 500
               && form->StringGrid1->width() == (form->Client->width() + 1) / 2;
    });
    ASSERT_TRUE(form->isMaximized());
    ASSERT_GT(form->Client->width(), 500);
    EXPECT_EQ(form->StringGrid1->width(), (form->Client->width() + 1) / 2);
    ExpectLayoutOf(*form);
}

TEST_F(WiredWindow, StatusTextsReachThePanelsAndTheHistoryOnceItExists)
{
    // Before the history window exists: the panel only, and no failure.
    home.WriteSettings("[Config]\r\nLangId=Eng\r\n");
    form = std::make_unique<TForm1>();
    form->FormCreate();
    form->SetStatusBarGeneral(QStringLiteral("before"));
    EXPECT_EQ(form->StatusBar1->panelText(0), QStringLiteral("before"));

    form->CreateStatusHistoryWindow();
    ASSERT_NE(form->frmStatus, nullptr);
    EXPECT_FALSE(form->frmStatus->isVisible());
    EXPECT_EQ(form->frmStatus->windowTitle(), QStringLiteral("History of messages in the status bar"));
    form->SetStatusBarGeneral(QStringLiteral("File readed \"<b>x</b>.velor\""));
    form->SetStatusBarLink(QStringLiteral("Data readed (3)"));
    form->SetStatusHistory(QStringLiteral("clock set"));
    form->PrintErrorToStatusBar(QStringLiteral("Check Connection"));
    EXPECT_EQ(form->StatusBar1->panelText(0), QStringLiteral("Check Connection"));
    EXPECT_EQ(form->StatusBar1->panelText(1), QStringLiteral("Data readed (3)"));
    const QStringList lines = form->frmStatus->Memo1->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": File readed \"<b>x</b>.velor\"")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(": Data readed (3)")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(": clock set")));

    form->LampOn(platform::StatusBar::lampGreen());
    EXPECT_EQ(form->StatusBar1->lampColor(), platform::StatusBar::lampGreen());
}

TEST_F(WiredWindow, TheStatusButtonDocksTheHistoryWhichFollowsAndIsStoredAtExit)
{
    Start("Left=10\r\nTop=0\r\nWidth=600\r\nHeight=300\r\nTable1Width=300000\r\n");
    ShowLaidOut();
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    ASSERT_GT(screenHeight - form->frameGeometry().bottom(), form->frmStatus->height());

    form->StatusBar1->statusButton()->click();
    ASSERT_TRUE(processEventsUntil([&] {
        return form->frmStatus->isVisible() && form->frmStatus->windowHandle()->isExposed();
    }));
    EXPECT_EQ(form->frmStatus->Tag(), statusdock::DockBelow + statusdock::AlignNear + statusdock::AlignFar);
    const QRect main = form->frameGeometry();
    EXPECT_EQ(form->frmStatus->frameGeometry().top(), main.bottom() + 1);
    EXPECT_EQ(form->frmStatus->frameGeometry().left(), main.left());
    EXPECT_EQ(form->frmStatus->frameGeometry().width(), main.width());

    // Docked, it moves with the main window.
    const QPoint moved = form->pos() + QPoint(30, 20);
    form->move(moved);
    processEventsUntil([&] { return form->pos() == moved; });
    EXPECT_EQ(form->frmStatus->frameGeometry().topLeft(), form->frameGeometry().bottomLeft() + QPoint(0, 1));

    // Its height and table 1's share are stored at exit.
    form->frmStatus->resize(form->frmStatus->width(), 222);
    processEventsUntil([&] { return form->frmStatus->height() == 222; });
    ResizeClient(1000, 300);
    form->Splitter1Moved(300);
    form->FormClose(form.get());
    EXPECT_EQ(Value("frmStatus", "Height"), QStringLiteral("222"));
    EXPECT_EQ(Value("FormMain", "Table1Width"), QStringLiteral("300000"));
    EXPECT_EQ(form->frmStatus, nullptr);
    // Status texts after the shutdown get no history line.
    form->SetStatusBarGeneral(QStringLiteral("late"));
}

TEST_F(WiredWindow, TheSecondClickHidesAndUndocksTheHistory)
{
    Start("Width=600\r\nHeight=300\r\n");
    ShowLaidOut();
    form->sbStatusClick(nullptr);
    ASSERT_TRUE(form->frmStatus->isVisible());
    ASSERT_NE(form->frmStatus->Tag(), 0);
    form->sbStatusClick(nullptr);
    EXPECT_FALSE(form->frmStatus->isVisible());
    EXPECT_EQ(form->frmStatus->Tag(), 0);
}

} // namespace
