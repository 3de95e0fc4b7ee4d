#pragma once
// The real main window in a test (offscreen): started on a private home,
// with a helper that answers its message boxes and file dialogs.

#include "common/TempHome.h"

#include "archive/ArchiveStore.h"
#include "mainwindow/Formmain.h"

#include <QByteArray>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace windowsupport {

// Lets events run for about ms milliseconds. Not a synchronisation: wait
// with WaitUntil or Settle instead.
void ProcessEvents(int ms = 20);

// Runs events until the condition holds; false when it still does not after
// timeoutMs (a failure guard only, far above any normal wait).
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 20000);

// Runs every event posted so far, and what they post in turn up to a
// queued call of its own: afterwards nothing that was pending is left. The
// proof for a check that something did NOT happen.
void Settle();

// Shows a top-level window and waits until the window system has exposed
// it and its layout has run.
bool ShowExposed(QWidget *window);

// What a message box showed.
struct Message {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// What a file dialog showed when it opened.
struct Dialog {
    QString name;      // objectName: "OpenDialog" or "SaveDialog"
    QString title;
    QString directory; // absolute path of the folder shown
    QString fileName;  // the name in the name field
    QStringList nameFilters;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    bool native = true;
};

// Answers the window's modal message boxes and file dialogs while it
// lives. Message boxes get the next button of `buttons` (then `button`);
// file dialogs the next entry of `files` (a path to accept, or "" to
// cancel; cancelled when the list is empty).
class Answerer {
public:
    Answerer();
    ~Answerer();

    QMessageBox::StandardButton button = QMessageBox::Ok;
    std::deque<QMessageBox::StandardButton> buttons;
    std::deque<QString> files;

    std::vector<Message> messages;
    std::vector<Dialog> dialogs;
    QStringList texts() const;

    // Runs once inside the next message box, while it is open (its event
    // loop running), before it is answered: another command started there
    // meets the first one half-way. A box that command opens is answered
    // in turn.
    std::function<void(const Message &)> inside;

private:
    void answer();
    QTimer timer_;
    QObject *pending_ = nullptr; // a dialog asked to close, not yet gone
    QObject *answering_ = nullptr; // a box whose `inside` is running
};

// A started main window (FormCreate and the history window) on a private
// home, English unless the settings say otherwise.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Start(const QByteArray &settings = "[Config]\r\nLangId=Eng\r\n");

    // Writes a project file of the store (and comment bytes) into the home.
    QString WriteProject(const QString &name, const archive::ArchiveStore &store,
                         const QByteArray &comments = QByteArray());
    // Opens a file as the command line would (no question, no dialog).
    void OpenFromCommandLine(const QString &path);
    // The close of the window (its shutdown sequence), after which the
    // program's event loops run again for the tests that follow.
    void CloseWindow();
    // Types text into the comment memo as the user would.
    void TypeComment(const QString &text);

    QString Panel0() const;
    QString Cell(const platform::StringGridView *grid, int col, int row) const;
    QStringList Column(int col) const; // the series rows of table 1

    velortest::TempHome home;
    std::unique_ptr<TForm1> form;
};

QByteArray ReadBytes(const QString &path);

} // namespace windowsupport
