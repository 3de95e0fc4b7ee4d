/*
 * Tests for StatusReporter, which writes texts to the panels of a platform::StatusBar and adds
 * time-stamped lines to the Memo1 of a TfrmStatus history window. Before every test, a fixture
 * creates a parent widget that owns both widgets and hands them to a fresh reporter. The tests
 * check several behaviours. General and link texts process pending events before returning, while
 * history and error texts do not. Nested calls made from those events keep their order. Widgets
 * destroyed during a call are skipped afterwards. An error raised on another thread is applied
 * later on the window thread. Leaving a red lamp waits 20 ms through a sleep function that a test
 * can replace.
 */
#include <gtest/gtest.h>

#include "common/QtTestApplication.h"

#include "mainwindow/Status.h"
#include "mainwindow/StatusFunctions.h"
#include "platform/widgets/StatusBar.h"
#include "support_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QThread>

#include <memory>
#include <thread>

namespace {


class StatusCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // main is the Qt parent of bar and history, so destroying main when the fixture ends
        // deletes both widgets too.
        main = std::make_unique<QWidget>();
        bar = new platform::StatusBar(main.get());
        // Only the Memo1 text of this window is read by the tests.
        history = new TfrmStatus(main.get(), 150, QStringLiteral("History"));
        reporter.setStatusBar(bar);
        reporter.setHistoryWindow(history);
    }

    QStringList historyLines() const
    {
        const QString text = history->Memo1->toPlainText();
        // Splitting an empty text would give one empty string, so an empty memo is mapped to an
        // empty list instead.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    // The text of a history line after its time stamp.
    static QString textOf(const QString &line) { return line.mid(14); }

    std::unique_ptr<QWidget> main;
    // These QPointer fields turn null when their widget is deleted, which lets a test delete the
    // widgets in the middle of a call and then check isNull.
    QPointer<platform::StatusBar> bar;
    QPointer<TfrmStatus> history;
    StatusReporter reporter;
};

// Queues fn to run the next time events are processed.
template <class Fn>
void queue(QObject *context, Fn fn)
{
    // A queued invocation runs only when events are next processed. Whether fn has run after a
    // reporter call therefore shows whether that call processed events.
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

} // namespace

TEST(StatusHistoryLine, TimeCommaMillisecondsColonText)
{
    // Each time part is zero padded and milliseconds take three digits. 7:05:03 with 9 ms gives
    // "07:05:03,009", then ": " and the text. An empty text still keeps ": ". The stamp is 14
    // characters long, which is why textOf uses mid(14).
    EXPECT_EQ(StatusReporter::HistoryLine(QTime(7, 5, 3, 9), QStringLiteral("Data readed (37)")),
              QStringLiteral("07:05:03,009: Data readed (37)"));
    EXPECT_EQ(StatusReporter::HistoryLine(QTime(23, 59, 59, 999), QString()),
              QStringLiteral("23:59:59,999: "));
}

TEST_F(StatusCalls, GeneralAndLinkTextsGoToTheirPanelAndTheHistory)
{
    reporter.SetStatusBarGeneral(QStringLiteral("File readed \"<b>a&b</b>.velor\" (3)"));
    reporter.SetStatusBarLink(QStringLiteral("Link Error"));

    EXPECT_EQ(bar->panelText(0), QStringLiteral("File readed \"<b>a&b</b>.velor\" (3)"));
    EXPECT_EQ(bar->panelText(1), QStringLiteral("Link Error"));
    const QStringList lines = historyLines();
    ASSERT_EQ(lines.size(), 2);
    // Hours need two digits, minutes and seconds must be 00 to 59, and milliseconds three digits,
    // followed by a colon and a blank.
    const QRegularExpression stamp(QStringLiteral("^\\d\\d:[0-5]\\d:[0-5]\\d,\\d\\d\\d: "));
    for (const QString &line : lines)
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
    // Markup in a text stays as it was written.
    EXPECT_EQ(textOf(lines[0]), QStringLiteral("File readed \"<b>a&b</b>.velor\" (3)"));
    EXPECT_EQ(textOf(lines[1]), QStringLiteral("Link Error"));
}

TEST_F(StatusCalls, GeneralAndLinkCallsRunPendingEventsBeforeTheyReturn)
{
    int ran = 0;
    // Each of the two calls runs the queued lambda before returning, so the count rises by one per
    // call.
    queue(main.get(), [&] { ++ran; });
    reporter.SetStatusBarGeneral(QStringLiteral("one"));
    EXPECT_EQ(ran, 1);

    queue(main.get(), [&] { ++ran; });
    reporter.SetStatusBarLink(QStringLiteral("two"));
    EXPECT_EQ(ran, 2);
}

TEST_F(StatusCalls, HistoryAndErrorCallsDoNotRunPendingEvents)
{
    // Progress is started so the error call can be seen to hide the progress bar.
    bar->startProgress(320);
    int ran = 0;
    queue(main.get(), [&] { ++ran; });

    reporter.SetStatusHistory(QStringLiteral("Time synchronized"));
    reporter.PrintErrorToStatusBar(QStringLiteral("The device is not connected"));

    // Neither call processed events, so the lambda is still pending at this point.
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(bar->panelText(0), QStringLiteral("The device is not connected"));
    EXPECT_FALSE(bar->progressBar()->isVisibleTo(bar));
    const QStringList lines = historyLines();
    ASSERT_EQ(lines.size(), 1);  // the error text gets no history line
    EXPECT_EQ(textOf(lines[0]), QStringLiteral("Time synchronized"));
    // The lambda runs once events are processed here, which shows it was deferred and not dropped.
    EXPECT_TRUE(windowsupport::WaitUntil([&] { return ran == 1; }));
}

TEST_F(StatusCalls, NestedStatusCallsKeepTheirOrder)
{
    // A queued handler shows a text of its own while the outer call
    // processes events, and its handler in turn shows another.
    queue(main.get(), [&] {
        queue(main.get(), [&] { reporter.SetStatusBarGeneral(QStringLiteral("inner 2")); });
        reporter.SetStatusBarLink(QStringLiteral("inner 1"));
        reporter.SetStatusHistory(QStringLiteral("inner 1 history"));
    });
    // The outer call writes its history line first, then processes events. The queued handler's
    // link call writes "inner 1" and processes events in turn, which runs the "inner 2" handler
    // before "inner 1 history" is written. The link panel keeps "inner 1" because nothing later
    // sets it.
    reporter.SetStatusBarGeneral(QStringLiteral("outer"));
    reporter.SetStatusBarGeneral(QStringLiteral("after"));

    QStringList texts;
    for (const QString &line : historyLines())
        texts << textOf(line);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("outer"), QStringLiteral("inner 1"),
                                  QStringLiteral("inner 2"), QStringLiteral("inner 1 history"),
                                  QStringLiteral("after")}));
    EXPECT_EQ(bar->panelText(0), QStringLiteral("after"));
    EXPECT_EQ(bar->panelText(1), QStringLiteral("inner 1"));
}

TEST_F(StatusCalls, WithoutHistoryWindowOnlyThePanelChanges)
{
    // With a null history window the panel still changes and events still run; the history text
    // goes nowhere.
    reporter.setHistoryWindow(nullptr);
    int ran = 0;
    queue(main.get(), [&] { ++ran; });
    reporter.SetStatusBarGeneral(QStringLiteral("start-up text"));
    reporter.SetStatusHistory(QStringLiteral("nowhere"));
    EXPECT_EQ(bar->panelText(0), QStringLiteral("start-up text"));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(historyLines().isEmpty());
}

TEST_F(StatusCalls, WidgetsDestroyedInsideACallAreNotTouched)
{
    // The queued lambda deletes both widgets while the first call is processing events, so the
    // reporter must not use them from that point on.
    queue(main.get(), [&] {
        delete history.data();
        delete bar.data();
    });
    reporter.SetStatusBarGeneral(QStringLiteral("first"));
    EXPECT_TRUE(history.isNull());
    EXPECT_TRUE(bar.isNull());

    // Every function goes on without them.
    reporter.SetStatusBarGeneral(QStringLiteral("second"));
    reporter.SetStatusBarLink(QStringLiteral("third"));
    reporter.SetStatusHistory(QStringLiteral("fourth"));
    reporter.PrintErrorToStatusBar(QStringLiteral("fifth"));
    // The only expectation is that every call returns without the deleted widgets.
    reporter.LampOn(platform::StatusBar::lampGray());
}

TEST_F(StatusCalls, ErrorFromAnotherThreadIsShownByTheWindowThread)
{
    bar->startProgress(100);
    std::thread worker(
        [&] { reporter.PrintErrorToStatusBarFromAnyThread(QStringLiteral("Check Connection")); });
    worker.join();
    // Nothing of the window was touched by the worker.
    EXPECT_EQ(bar->panelText(0), QString());
    EXPECT_TRUE(bar->progressBar()->isVisibleTo(bar));

    EXPECT_TRUE(windowsupport::WaitUntil([&] { return bar->panelText(0) == QStringLiteral("Check Connection"); }));
    // Events still pending are allowed to run before the progress bar is checked; the error text
    // adds no history line.
    windowsupport::Settle();
    EXPECT_FALSE(bar->progressBar()->isVisibleTo(bar));
    EXPECT_TRUE(historyLines().isEmpty());
}

TEST_F(StatusCalls, LampWaitsOnlyWhenLeavingRed)
{
    QList<int> waits;
    // Recording the milliseconds instead of sleeping lets the test count the waits.
    reporter.setSleepFunction([&](int ms) { waits << ms; });
    using SB = platform::StatusBar;

    reporter.LampOn(SB::lampGreen());
    reporter.LampOn(SB::lampGray());  // green to gray: no wait
    EXPECT_TRUE(waits.isEmpty());
    reporter.LampOn(SB::lampRed());
    reporter.LampOn(SB::lampRed());   // red to red: no wait
    EXPECT_TRUE(waits.isEmpty());
    EXPECT_EQ(bar->lampColor(), SB::lampRed());

    // Only a change away from red waits, 20 ms each time. Green to gray and red to red do not
    // wait.
    reporter.LampOn(SB::lampBlack());  // red to black: 20 ms
    EXPECT_EQ(waits, QList<int>{20});
    EXPECT_EQ(bar->lampColor(), SB::lampBlack());

    reporter.LampOn(SB::lampRed());
    reporter.LampOn(SB::lampOff());
    EXPECT_EQ(waits, (QList<int>{20, 20}));
    EXPECT_EQ(bar->lampColor(), SB::lampOff());
}

TEST_F(StatusCalls, LampLeavingRedReallyWaits)
{
    reporter.LampOn(platform::StatusBar::lampRed());
    QElapsedTimer t;
    t.start();
    reporter.LampOn(platform::StatusBar::lampGray());
    // With the default sleep function, switching away from red takes at least 20 ms.
    EXPECT_GE(t.elapsed(), 20);
    EXPECT_EQ(bar->lampColor(), platform::StatusBar::lampGray());
}
