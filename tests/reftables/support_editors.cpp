/*
 * Holds the helpers behind the editor tests: event-loop pumps and synthetic key events that drive
 * widgets directly, and the EditorTest fixture. Before each test the fixture resets the program's
 * shared table and device state and gives the test its own settings file and documents folder. It
 * also builds an EditorContext whose callbacks record every message box and file dialog and answer
 * them from the fixture's queues. The lambdas capture this and read settings, lang and the queues
 * when they are called, so SetUp must have run before any editor uses a context.
 */
#include "reftables/support_editors.h"

#include "device/DeviceState.h"
#include "mainwindow/Messages.h"
#include "reftables/Materials.h"
#include "reftables/Objects.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>


namespace reftest {

// Always passes UiLangEnglish, whatever the fixture's lang is set to.
QString EnglishText(int entry)
{
    return UiText(entry, UiLangEnglish);
}

// mid(1) drops that leading mark, so the quote added after the cell is the only one; for cell abc
// the result is "abc" followed by the rest of the entry.
QString NotANumber(const QString &cell, int lang)
{
    // The text of entry 125 begins with the closing quotation mark.
    return QLatin1Char('"') + cell + QLatin1Char('"') + UiText(reftables::TxtNotANumber, lang).mid(1);
}

// done() is checked before the deadline, so a condition that already holds returns true even with
// zero milliseconds; each pass handles pending events, then sleeps 1 ms so the wait does not spin.
bool pumpUntil(const std::function<bool()> &done, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    return true;
}

// Always waits the whole time, even when no events are pending.
void pumpFor(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
}

// Only DeferredDelete events are sent, to every receiver (nullptr), so objects passed to
// deleteLater are destroyed now while other queued events stay queued.
void flushDeletes()
{
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void typeChar(QWidget *target, QChar c)
{
    // Qt's key codes for ASCII letters are the uppercase codes, so 'a' gives Key_A with text "a";
    // non-ASCII characters get Key_unknown and travel only in the event text.
    int key = c.unicode() < 0x80 ? QChar(c).toUpper().unicode() : int(Qt::Key_unknown);
    // Control characters override the value above with the key that types them.
    switch (c.unicode()) {
    case u'\b':
        key = Qt::Key_Backspace;
        break;
    case u'\r':
        key = Qt::Key_Return;
        break;
    case u'\t':
        key = Qt::Key_Tab;
        break;
    case 0x1B:
        key = Qt::Key_Escape;
        break;
    default:
        break;
    }
    // Press and then release are sent synchronously to target, with the character as the event
    // text both times.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &release);
}

void typeText(QWidget *target, const QString &text)
{
    // The receiver is chosen again for each character, since the first one may open an edit field;
    // the last visible QLineEdit among target's descendants wins.
    for (const QChar c : text) {
        // Once a character has opened a cell's edit field, the keys go to it.
        QWidget *receiver = target;
        for (QLineEdit *edit : target->findChildren<QLineEdit *>())
            if (edit->isVisible())
                receiver = edit;
        typeChar(receiver, c);
    }
}

void pressKey(QWidget *target, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// Resets the globals the editors read, so windows or flags left by one test do not leak into the
// next.
void EditorTest::SetUp()
{
    using namespace reftables;
    MaterialsEmpty = true;
    MaterialsChanged = false;
    MaterialsWindowOpen = false;
    ObjectsEmpty = true;
    ObjectsChanged = false;
    ObjectsWindowOpen = false;

    // The program's state as it is a second after start: the worker idle,
    // no instrument, both tables zero.
    device::DeviceState &state = *device::ProgramDeviceState();
    state.LinkState = device::LinkIdle;
    state.DeviceConnected = 0;
    state.DeviceGeneration = device::kGenerationNone;
    // Zeroed in place, keeping each table's size.
    state.MaterialTable.assign(std::vector<quint8>(state.MaterialTable.size(), 0));
    state.ObjectTable.assign(std::vector<quint8>(state.ObjectTable.size(), 0));

    // A fresh folder per test; TearDown releases it only after the settings file inside it.
    dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir->isValid());
    docDir = dir->path() + QStringLiteral("/Documents/");
    ASSERT_TRUE(QDir().mkpath(docDir));
    settings = std::make_unique<platform::IniFile>(dir->filePath(QStringLiteral("VELOR41TFT.ini")));
}

void EditorTest::TearDown()
{
    // The windows go first; deleting a null pointer does nothing, so a test that opened no window
    // is fine.
    delete reftables::frmMaterials.data();
    delete reftables::frmObjects.data();
    // Any deletions the windows posted while closing run now, before their settings and folder
    // disappear.
    flushDeletes();
    settings.reset();
    dir.reset();
}

reftables::EditorContext EditorTest::context()
{
    reftables::EditorContext c;
    c.settings = [this] { return settings.get(); };
    c.docDir = docDir;
    c.text = [this](int entry) { return UiText(entry, lang); };
    c.applicationTitle = [] { return kAppTitle; };
    // Copied when the context is built, so changing separator later takes a new context.
    c.decimalSeparator = separator;
    c.messageBox = [this](const reftables::MessageRequest &request) {
        messages.push_back(request);
        if (onMessage)
            onMessage(request);
        // Answers are taken front first; with answers {Yes, No}, the first two boxes get Yes and
        // No and every later box gets Ok.
        if (answers.empty())
            return int(QMessageBox::Ok);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    };
    c.openDialog = [this](const reftables::FileDialogRequest &request) {
        opened.push_back(request);
        // Once the scripted names run out, an empty name stands for Cancel.
        if (openAnswers.empty())
            return QString();
        const QString answer = openAnswers.front();
        openAnswers.pop_front();
        return answer;
    };
    c.saveDialog = [this](const reftables::FileDialogRequest &request) {
        saved.push_back(request);
        if (saveAnswers.empty())
            return QString();
        const QString answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    };
    return c;
}

} // namespace reftest
