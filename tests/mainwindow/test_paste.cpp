// Pasting into the main window's text inputs: the comment memo, the text
// of the status-history window and the name field of the Open dialog take
// Ctrl+V, Shift+Insert and a middle click from an empty clipboard (cleared,
// or a source without a single format, which Qt 6.4's own text box cannot
// survive) without harm: the text stays as it was, nothing is marked
// changed, and the input goes on taking keys. With a text on the clipboard
// the same keys paste it, and a comment pasted lands under its series.

#include <gtest/gtest.h>

#include "common/PasteGestures.h"
#include "common/QtTestApplication.h"
#include "common/SampleArchive.h"
#include "support_window.h"

#include "mainwindow/Status.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <string>
#include <tuple>
#include <vector>

using namespace windowsupport;
using velortest::ClipboardState;
using velortest::PasteGesture;

namespace {

const QString kPasted = QStringLiteral("pasted");

enum class Memo { Comment, History };

const char *Name(Memo m)
{
    return m == Memo::Comment ? "Comment" : "History";
}

using MemoCase = std::tuple<Memo, PasteGesture, ClipboardState>;

class PasteIntoMemo : public WindowTest, public ::testing::WithParamInterface<MemoCase> {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        Start();
        // The first series (number 4) is selected with its comment.
        OpenFromCommandLine(WriteProject(QStringLiteral("chain.velor"), *velortest::ChainStore529(),
                                         QByteArray("[Comment]\r\n4=Deck\r\n")));
        ASSERT_EQ(form->MemoComment->toPlainText(), QStringLiteral("Deck"));
        ASSERT_FALSE(form->Project.DataChanged());
    }
    void TearDown() override
    {
        velortest::SetClipboard(ClipboardState::Cleared);
        WindowTest::TearDown();
    }
    QPlainTextEdit *memo() const
    {
        return std::get<0>(GetParam()) == Memo::Comment ? form->MemoComment : form->frmStatus->Memo1;
    }
};

TEST_P(PasteIntoMemo, AnEmptyClipboardPastesNothingAndATextIsPasted)
{
    const auto [which, gesture, state] = GetParam();
    QWidget *window = which == Memo::Comment ? static_cast<QWidget *>(form.get()) : form->frmStatus;
    ASSERT_TRUE(ShowExposed(window));
    QPlainTextEdit *input = memo();
    input->setFocus();
    input->moveCursor(QTextCursor::End);
    const QString before = input->toPlainText();
    const QString title = form->windowTitle();

    velortest::SetClipboard(state, kPasted);
    velortest::Paste(input, gesture);
    const QString expected = velortest::Pastes(gesture, state) ? before + kPasted : before;
    EXPECT_EQ(input->toPlainText().toStdString(), expected.toStdString());
    if (which == Memo::Comment && !velortest::Pastes(gesture, state)) {
        // Nothing came in: nothing to write, nothing to save.
        EXPECT_FALSE(form->TimerWriteComment->isActive());
        EXPECT_FALSE(form->Project.DataChanged());
        EXPECT_EQ(form->windowTitle().toStdString(), title.toStdString());
    }

    // The input still takes what is typed.
    velortest::Type(input, u'!');
    EXPECT_EQ(input->toPlainText().toStdString(), expected.toStdString() + '!');
    if (which == Memo::Comment) {
        // The edit is waiting for its timer and marks the project changed;
        // written, it lands under the series it was typed for.
        EXPECT_TRUE(form->TimerWriteComment->isActive());
        EXPECT_TRUE(form->Project.DataChanged());
        form->FlushPendingComment();
        EXPECT_EQ(form->GetComment(0).toStdString(), expected.toStdString() + '!');
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryMemoGestureAndClipboard, PasteIntoMemo,
    ::testing::Combine(::testing::Values(Memo::Comment, Memo::History),
                       ::testing::ValuesIn(velortest::AllPasteGestures),
                       ::testing::ValuesIn(velortest::AllClipboardStates)),
    [](const ::testing::TestParamInfo<MemoCase> &info) {
        return std::string(Name(std::get<0>(info.param))) + "_" + velortest::Name(std::get<1>(info.param)) + "_" +
               velortest::Name(std::get<2>(info.param));
    });

class PasteIntoDialog : public WindowTest {
protected:
    void TearDown() override
    {
        velortest::SetClipboard(ClipboardState::Cleared);
        WindowTest::TearDown();
    }
};

// The Open dialog's name field, from inside the dialog as it is shown: every
// gesture with every clipboard, between two typed characters.
TEST_F(PasteIntoDialog, TheOpenDialogsNameFieldTakesEveryPasteAndGoesOnTyping)
{
    Start();
    std::vector<std::string> seen;
    bool reached = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || reached)
            return;
        reached = true;
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (edit) {
            for (PasteGesture gesture : velortest::AllPasteGestures) {
                for (ClipboardState state : velortest::AllClipboardStates) {
                    edit->clear();
                    velortest::Type(edit, u'a');
                    velortest::SetClipboard(state, kPasted);
                    velortest::Paste(edit, gesture);
                    velortest::Type(edit, u'b');
                    seen.push_back(std::string(velortest::Name(gesture)) + " " + velortest::Name(state) +
                                   ": " + edit->text().toStdString());
                }
            }
        }
        QPointer<QFileDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [guard] {
            if (guard)
                guard->reject();
        });
    });
    poll.start();
    form->AOpenExecute(form->AOpen);
    poll.stop();
    ASSERT_TRUE(reached);

    std::vector<std::string> expected;
    for (PasteGesture gesture : velortest::AllPasteGestures)
        for (ClipboardState state : velortest::AllClipboardStates)
            expected.push_back(std::string(velortest::Name(gesture)) + " " + velortest::Name(state) + ": " +
                               (velortest::Pastes(gesture, state) ? "a" + kPasted.toStdString() + "b" : "ab"));
    EXPECT_EQ(seen, expected);
    // Cancelled: nothing opened.
    EXPECT_TRUE(form->Project.ProjectPath().isEmpty());
}

} // namespace
