#pragma once
// Shared fixture of the editor tests: an EditorContext whose message boxes
// and file dialogs are recorded and answered from scripts, a settings file
// and documents folder of the test's own, and helpers to type into widgets
// and to run the event loop.

#include <gtest/gtest.h>

#include "common/QtTestApplication.h"

#include "platform/IniFile.h"
#include "reftables/EditorContext.h"

#include <QString>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace reftest {

// A text of the program's own table in English (the language the
// fixture's editors speak unless a test chooses Russian).
QString EnglishText(int entry);
// The message that names a coefficient cell that is not a number: the
// cell's text between two quotation marks, then the rest of entry 125.
QString NotANumber(const QString &cell, int lang = 1);
inline const QString kAppTitle = QStringLiteral("VELOR-3.9/4.1");

// Runs the event loop until done() holds; false when it never did within
// the (generous) bound.
bool pumpUntil(const std::function<bool()> &done, int milliseconds = 30000);
// Runs the event loop for a while.
void pumpFor(int milliseconds);
// Deletes the windows whose deletion is pending.
void flushDeletes();

// A typed character as the keyboard gives it.
void typeChar(QWidget *target, QChar c);
void typeText(QWidget *target, const QString &text);
// A key without text (F2, Escape, cursor keys), or with the text the key
// gives (Return "\r", Backspace "\b").
void pressKey(QWidget *target, int key, const QString &text = QString());

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A context on the program's shared state (no worker thread).
    reftables::EditorContext context();

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<platform::IniFile> settings;
    QString docDir;

    // Every message box, in order, and the answers to give (Ok when none).
    std::vector<reftables::MessageRequest> messages;
    std::deque<int> answers;
    // Called with each box before it is answered.
    std::function<void(const reftables::MessageRequest &)> onMessage;
    // The dialogs' requests, and the names they return (empty: cancel).
    std::vector<reftables::FileDialogRequest> opened, saved;
    std::deque<QString> openAnswers, saveAnswers;

    QString separator = QStringLiteral(".");
    // The language of the editors' texts: 0 Russian, 1 English.
    int lang = 1;
};

} // namespace reftest
