/*
 * StatusReporter sends status texts to the status bar's panels and to the history window. It holds
 * both through QPointer, so a destroyed widget is simply skipped. General and link texts also add
 * a history line and then run pending events before returning. The error path touches only panel 0
 * and the progress bar, and can be queued to the reporter's thread from another thread. LampOn can
 * delay the change away from red through a sleep function that can be replaced.
 */
#include "mainwindow/StatusFunctions.h"

#include "mainwindow/Status.h"
#include "platform/widgets/StatusBar.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace {
constexpr int kLeaveRedWaitMs = 20;
}

// The default wait blocks the calling thread; setSleepFunction can replace it, and a null function
// skips the wait.
StatusReporter::StatusReporter(QObject *parent)
    : QObject(parent), m_sleep([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); })
{
}

void StatusReporter::setStatusBar(platform::StatusBar *bar)
{
    m_bar = bar;
}

void StatusReporter::setHistoryWindow(TfrmStatus *window)
{
    m_history = window;
}

void StatusReporter::setSleepFunction(SleepFunction sleep)
{
    m_sleep = std::move(sleep);
}

QString StatusReporter::HistoryLine(const QTime &time, const QString &text)
{
    // For example, 09:05:03.042 with "Ready" gives "09:05:03,042: Ready".
    return time.toString(QStringLiteral("hh:mm:ss,zzz")) + QStringLiteral(": ") + text;
}

void StatusReporter::addHistoryLine(const QString &text)
{
    if (TfrmStatus *history = m_history.data())
        history->AppendHistoryLine(HistoryLine(QTime::currentTime(), text));
}

void StatusReporter::processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void StatusReporter::SetStatusBarGeneral(const QString &text)
{
    if (platform::StatusBar *bar = m_bar.data())
        bar->setPanelText(0, text);
    addHistoryLine(text);
    // The signal fires before events run, so work its slots post is handled within this call.
    emit generalTextShown(text);
    // Handlers that run here may show texts of their own, or even destroy
    // this reporter: nothing of it is touched afterwards.
    processPendingEvents();
}

void StatusReporter::SetStatusBarLink(const QString &text)
{
    if (platform::StatusBar *bar = m_bar.data())
        bar->setPanelText(1, text);
    addHistoryLine(text);
    // Unlike the general text, no signal is emitted.
    processPendingEvents();
}

void StatusReporter::SetStatusHistory(const QString &text)
{
    addHistoryLine(text);
}

void StatusReporter::PrintErrorToStatusBar(const QString &text)
{
    if (platform::StatusBar *bar = m_bar.data()) {
        bar->setPanelText(0, text);
        bar->hideProgress();
    }
}

void StatusReporter::PrintErrorToStatusBarFromAnyThread(const QString &text)
{
    if (QThread::currentThread() == thread()) {
        PrintErrorToStatusBar(text);
        return;
    }
    // The text is captured by copy, so the caller's string need not live until the queued call
    // runs.
    QMetaObject::invokeMethod(
        this, [this, text] { PrintErrorToStatusBar(text); }, Qt::QueuedConnection);
}

void StatusReporter::LampOn(const QColor &colour)
{
    platform::StatusBar *bar = m_bar.data();
    if (!bar)
        return;
    const QColor red = platform::StatusBar::lampRed();
    // Only a change from red to another colour waits; any other change is immediate.
    if (bar->lampColor() == red && colour != red && m_sleep) {
        m_sleep(kLeaveRedWaitMs);
        // The bar is read again after the wait in case a replaced sleep function let it be
        // destroyed.
        bar = m_bar.data();
        if (!bar)
            return;
    }
    bar->setLampColor(colour);
}
