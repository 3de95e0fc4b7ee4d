#pragma once
// A screenshot window on its own, offscreen: a private documents folder and
// settings file, a scripted worker in place of the device thread, and
// recorders for the status texts, error reports, questions and the save
// dialog.

#include <gtest/gtest.h>

#include "device/DeviceState.h"
#include "device/SyncEvents.h"
#include "mainwindow/Messages.h"
#include "platform/IniFile.h"
#include "platform/Language.h"
#include "screenshot/Screenshots.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

namespace velortest {

// Runs the event loop until done() holds; false when it never did.
inline bool PumpUntil(const std::function<bool()> &done, int milliseconds = 20000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    return true;
}

inline void PumpFor(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
}

// Every pixel of the screen set to one word.
inline device::ScreenImage UniformScreen(quint16 word)
{
    device::ScreenImage screen{};
    for (std::size_t i = 0; i < screen.size(); i += 2) {
        screen[i] = quint8(word & 0xFF);
        screen[i + 1] = quint8(word >> 8);
    }
    return screen;
}

// The device worker as the window meets it, run on the window thread: a
// request puts the buffer where the worker finds it; what the worker then
// does is up to the test (by default it delivers `picture` after a few ms).
class ScriptedWorker
{
public:
    std::shared_ptr<device::DeviceState> state = std::make_shared<device::DeviceState>();
    std::shared_ptr<device::SyncEvents> events = std::make_shared<device::SyncEvents>();
    device::ScreenImage picture = UniformScreen(0xFFFF);
    // Deliver the picture this long after a request; negative: never.
    int deliverAfterMs = 5;
    // Take the request (and its buffer) at once, as a worker that was
    // idle does.
    bool takeOnRequest = false;
    // Deliver the whole picture at once, before the window starts waiting
    // (for tests that wait with a short time-out).
    bool deliverOnRequest = false;
    int requests = 0;
    // The buffer a "running" read holds.
    std::shared_ptr<device::ScreenImage> taken;
    // Scheduled deliveries die with the worker.
    QObject lifetime;

    ScriptedWorker()
    {
        state->DeviceConnected = 1;
        state->LinkState = device::LinkIdle;
    }

    screenshot::ScreenLink link()
    {
        screenshot::ScreenLink l;
        l.state = state;
        l.events = events;
        l.requestRead = [this](std::shared_ptr<device::ScreenImage> target) {
            ++requests;
            state->ScreenTarget.set(std::move(target));
            events->set(device::SyncEvent::ScreenRdEvent);
            if (deliverOnRequest) {
                take() && finish();
                return;
            }
            if (takeOnRequest)
                take();
            if (deliverAfterMs >= 0)
                QTimer::singleShot(deliverAfterMs, &lifetime, [this] { take() && finish(); });
        };
        return l;
    }
    // The worker takes the request and its buffer: false when there was
    // no request or no buffer.
    bool take()
    {
        if (!events->wait(device::SyncEvent::ScreenRdEvent, std::chrono::milliseconds(0)))
            return false;
        taken = state->ScreenTarget.get();
        if (taken)
            state->LinkState = device::LinkReadScreen;
        return taken != nullptr;
    }
    // The whole picture arrived: the buffer is filled, the completion set,
    // the buffer let go.
    bool finish()
    {
        if (!taken)
            return false;
        *taken = picture;
        events->set(device::SyncEvent::ScrReadedEvent);
        taken.reset();
        state->LinkState = device::LinkIdle;
        return true;
    }
};

class WindowHarness
{
public:
    QTemporaryDir tmp;
    QString docDir;
    std::unique_ptr<platform::IniFile> ini;
    ScriptedWorker worker;
    QStringList statuses;
    QStringList errors;
    QStringList questions;
    bool answerYes = true;
    QString dialogAnswer;
    // Answers of the save dialog in turn; when they are used up,
    // dialogAnswer.
    QStringList dialogAnswers;
    // Runs inside every status text, as the window thread's events do.
    std::function<void()> onStatus;
    QList<screenshot::SaveDialogSetup> dialogs;
    int captureTimeoutMs = 5000;
    int oldLang = platform::LangIndex.exchange(1);
    QList<QPointer<screenshot::TfrmScreenshot>> opened;

    WindowHarness()
    {
        docDir = tmp.path() + QStringLiteral("/Documents/Tavrolix/VELOR41TFT/");
        EXPECT_TRUE(QDir().mkpath(docDir));
        ini = std::make_unique<platform::IniFile>(docDir + QStringLiteral("VELOR41TFT.ini"));
    }
    ~WindowHarness()
    {
        for (const QPointer<screenshot::TfrmScreenshot> &w : opened)
            delete w.data();
        platform::LangIndex = oldLang;
    }

    screenshot::Context context()
    {
        screenshot::Context c;
        c.Link = worker.link();
        c.Settings = [this] { return ini.get(); };
        c.DocDir = docDir;
        c.SetStatusBarGeneral = [this](const QString &text) {
            statuses << text;
            if (onStatus)
                onStatus();
        };
        c.Text = [](int entry) { return UiText(entry); };
        c.ApplicationTitle = [] { return QStringLiteral("VELOR-3.9/4.1"); };
        c.CaptureTimeoutMs = captureTimeoutMs;
        c.ShowError = [this](QWidget *, const QString &message) { errors << message; };
        c.AskWarningYesNo = [this](const QString &caption, const QString &question) {
            questions << caption + QStringLiteral(" | ") + question;
            return answerYes;
        };
        c.ExecuteSaveDialog = [this](QWidget *, const screenshot::SaveDialogSetup &setup) {
            dialogs << setup;
            return dialogAnswers.isEmpty() ? dialogAnswer : dialogAnswers.takeFirst();
        };
        return c;
    }

    QString setting(const QString &key) const
    {
        return ini->ReadString(QStringLiteral("Screenshot"), key, QStringLiteral("<none>"));
    }
    void set(const QString &key, const QString &value) { ini->WriteString(QStringLiteral("Screenshot"), key, value); }

    // Opens the window without its first capture (the test asks for it),
    // over its owner when one is given.
    screenshot::TfrmScreenshot *open(bool firstCapture = false, QWidget *owner = nullptr)
    {
        screenshot::TfrmScreenshot *w = screenshot::ShowScreenshotWindow(owner, context());
        opened << w;
        if (!firstCapture)
            w->Timer1->stop();
        return w;
    }

    QStringList docFiles() const
    {
        return QDir(docDir).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name).filter(
            QStringLiteral("Screenshot"));
    }
};

} // namespace velortest
