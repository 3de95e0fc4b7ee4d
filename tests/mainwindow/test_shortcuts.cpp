/*
 * Checks the main window's keyboard shortcuts at three levels. Dispatch maps a layout-free key,
 * the modifiers, the source control and table 1's multi-row flag to an action. KeyFromCodes and
 * KeyOf derive that key from Qt key codes plus native keysyms and place codes. A KeyDownFilter
 * runs on real widgets: watch tells it which widget is which Source, the Table1MultiRow callback
 * reports whether table 1 holds a block, and triggered carries the chosen action and the receiving
 * widget. The last test sends events through a shown window to see that each key gives one action
 * or none, and that the control still gets the key.
 */
#include <gtest/gtest.h>

#include "common/QtTestApplication.h"

#include "mainwindow/Shortcuts.h"
#include "mainwindow/Tables.h"
#include "platform/widgets/StringGridView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

using namespace shortcuts;

namespace {

// Short aliases for the modifier flags, so each case row fits on one line.
constexpr auto None = Qt::NoModifier;
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Shift = Qt::ShiftModifier;

// Gives each action a printable name, so EXPECT_STREQ can show both sides on failure. None and
// SelectAllTable1 are spelled out here; every other action uses the text ActionHandler returns for
// it.
const char *name(Action a)
{
    switch (a) {
    case Action::None:
        return "None";
    case Action::SelectAllTable1:
        return "SelectAllTable1";
    default:
        return ActionHandler(a);
    }
}

} // namespace

TEST(Shortcuts, EveryRowOfTheMapAndWhatItLeavesAlone)
{
    // One row: the key as already mapped, the modifiers held, the control that received the key,
    // and whether table 1 has more than one row selected.
    struct Case {
        const char *what;
        Key key;
        Qt::KeyboardModifiers mods;
        Source source;
        bool multiRow;
        Action expected;
    };
    // The rows pin down these rules. F1 is help with any modifiers in each listed source except
    // Other. O, R and S need Ctrl or Alt, and Shift may be added on top. Ctrl+A selects all only
    // in table 1. Ctrl+C copies in the three tables, and in table 1 the multi-row flag turns it
    // into a block copy. Alt without Ctrl selects or copies nothing in the rows shown.
    const Case cases[] = {
        // F1, with any modifiers, in any of the controls.
        {"F1 in the window", Key::F1, None, Source::Form, false, Action::Help},
        {"F1 in the memo", Key::F1, None, Source::Memo, false, Action::Help},
        {"Ctrl+Alt+Shift+F1 in table 2", Key::F1, Ctrl | Alt | Shift, Source::Table2, false, Action::Help},
        {"F1 in a control that passes no keys", Key::F1, None, Source::Other, false, Action::None},
        // O, R, S with Ctrl or Alt, anywhere.
        {"Ctrl+O", Key::O, Ctrl, Source::Form, false, Action::Open},
        {"Alt+O in table 1", Key::O, Alt, Source::Table1, false, Action::Open},
        {"Ctrl+O in the memo", Key::O, Ctrl, Source::Memo, false, Action::Open},
        {"Ctrl+Shift+O", Key::O, Ctrl | Shift, Source::RadioButton, false, Action::Open},
        {"Ctrl+R", Key::R, Ctrl, Source::Table2, false, Action::GaugeRead},
        {"Alt+R", Key::R, Alt, Source::Memo, false, Action::GaugeRead},
        {"Ctrl+S", Key::S, Ctrl, Source::CoefTable, false, Action::Save},
        {"Alt+S", Key::S, Alt, Source::Form, false, Action::Save},
        {"Ctrl+Shift+S saves", Key::S, Ctrl | Shift, Source::Table1, true, Action::Save},
        {"O alone", Key::O, None, Source::Form, false, Action::None},
        {"Shift+S", Key::S, Shift, Source::Table1, false, Action::None},
        // A and C with Ctrl in the grids.
        {"Ctrl+A in table 1", Key::A, Ctrl, Source::Table1, false, Action::SelectAllTable1},
        {"Ctrl+Alt+Shift+A in table 1", Key::A, Ctrl | Alt | Shift, Source::Table1, true, Action::SelectAllTable1},
        {"Ctrl+C in table 1, one row", Key::C, Ctrl, Source::Table1, false, Action::CopyTable1},
        {"Ctrl+C in table 1, rows 4 to 6", Key::C, Ctrl, Source::Table1, true, Action::CopyBlockTable1},
        {"Ctrl+Alt+C in table 1 copies", Key::C, Ctrl | Alt, Source::Table1, false, Action::CopyTable1},
        {"Ctrl+C in table 2", Key::C, Ctrl, Source::Table2, true, Action::CopyTable2},
        {"Ctrl+C in the coefficient table", Key::C, Ctrl, Source::CoefTable, false, Action::CopyTable3},
        {"Ctrl+A in table 2", Key::A, Ctrl, Source::Table2, false, Action::None},
        {"Ctrl+A in the coefficient table", Key::A, Ctrl, Source::CoefTable, false, Action::None},
        {"Ctrl+A in the memo", Key::A, Ctrl, Source::Memo, false, Action::None},
        {"Ctrl+C in the memo", Key::C, Ctrl, Source::Memo, false, Action::None},
        {"Ctrl+C in the window", Key::C, Ctrl, Source::Form, false, Action::None},
        {"Alt+A in table 1", Key::A, Alt, Source::Table1, false, Action::None},
        {"Alt+C in table 1", Key::C, Alt, Source::Table1, true, Action::None},
        {"Alt+C in table 2", Key::C, Alt, Source::Table2, false, Action::None},
        {"C alone in table 1", Key::C, None, Source::Table1, false, Action::None},
        {"other keys", Key::None, Ctrl | Alt, Source::Table1, false, Action::None},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(name(Dispatch(c.key, c.mods, c.source, c.multiRow)), name(c.expected)) << c.what;
}

TEST(Shortcuts, KeysAreTheKeysWhateverTheLayout)
{
    // Input to KeyFromCodes: the Qt key code, the native keysym, the native place code, whether
    // those native codes come from xkb, and the expected key.
    struct Case {
        const char *what;
        int qtKey;
        quint32 keysym;
        quint32 keycode;
        bool xkb;
        Key expected;
    };
    // A Latin keysym decides by its letter whatever the place code, which is why the AZERTY rows
    // follow the printed letter. A Cyrillic keysym, or no keysym at all, falls back to the place
    // code, but only when xkb is true. A digit or sign at a letter's place gives no key. Among the
    // function and keypad rows, only F1 is recognised.
    const Case cases[] = {
        {"Latin O", Qt::Key_O, 'o', 32, true, Key::O},
        {"Latin O with Shift", Qt::Key_O, 'O', 32, true, Key::O},
        {"Latin A, no native codes", Qt::Key_A, 0, 0, false, Key::A},
        {"Russian layout: Щ on the O key", 0x429, 0x6dd, 32, true, Key::O},
        {"Russian layout: К on the R key", 0x41A, 0x6eb, 27, true, Key::R},
        {"Russian layout: Ы on the S key", 0x42B, 0x6f9, 39, true, Key::S},
        {"Russian layout: Ф on the A key", 0x424, 0x6c6, 38, true, Key::A},
        {"Russian layout: С on the C key", 0x421, 0x6f3, 54, true, Key::C},
        {"Russian layout, keysym Latin (Ctrl)", Qt::Key_C, 'c', 54, true, Key::C},
        {"Cyrillic without place codes", 0x421, 0x6f3, 54, false, Key::None},
        {"AZERTY: Q where QWERTY has A", Qt::Key_Q, 'q', 38, true, Key::None},
        {"AZERTY: A where QWERTY has Q", Qt::Key_A, 'a', 24, true, Key::A},
        {"a digit on the C key of some layout", Qt::Key_1, '1', 54, true, Key::None},
        {"a sign on the A key of some layout", Qt::Key_Semicolon, ';', 38, true, Key::None},
        {"unnamed key at the C place", 0, 0, 54, true, Key::C},
        {"F1", Qt::Key_F1, 0xFFBE, 67, true, Key::F1},
        {"F2", Qt::Key_F2, 0xFFBF, 68, true, Key::None},
        {"F4", Qt::Key_F4, 0xFFC1, 70, true, Key::None},
        {"keypad 5", Qt::Key_5, 0xFFB5, 84, true, Key::None},
        {"keypad Enter", Qt::Key_Enter, 0xFF8D, 104, true, Key::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeyFromCodes(c.qtKey, c.keysym, c.keycode, c.xkb), c.expected) << c.what;

    // The keypad never stands for a letter.
    const QKeyEvent keypad(QEvent::KeyPress, 0, Qt::KeypadModifier | Qt::ControlModifier, 54, 0, 0);
    EXPECT_EQ(KeyOf(keypad), Key::None);
    // The event overload of Dispatch gives the same action as the table row for Ctrl+C in table 2.
    // The text is the control character Ctrl+C produces.
    const QKeyEvent ctrlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, 54, 'c', 0, QStringLiteral("\x03"));
    EXPECT_EQ(Dispatch(ctrlC, Source::Table2, false), Action::CopyTable2);
    // F4 maps to no key, so Alt+F4 gives no action.
    const QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier, 70, 0xFFC1, 0);
    EXPECT_EQ(Dispatch(altF4, Source::Form, false), Action::None);
}

TEST(Shortcuts, FilterRunsOnceBeforeTheControlAndLeavesTheKeyToIt)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *table1 = new platform::StringGridView;
    auto *memo = new QPlainTextEdit;
    layout->addWidget(table1);
    layout->addWidget(memo);
    tables::SetupTable1View(*table1);
    // Ten rows with the cursor on row 4, so the checks below can see the row stay or move.
    table1->model().setRowCount(10);
    table1->model().setRow(4);

    KeyDownFilter filter;
    // The form is watched as well as its children, so a key not taken by a child passes the filter
    // again on its way up. The checks below show that it still counts only once.
    filter.watch(&form, Source::Form);
    filter.watch(table1, Source::Table1);
    filter.watch(memo, Source::Memo);
    // Called on each key press, so the Ctrl+C after select-all sees the new multi-row selection.
    filter.Table1MultiRow = [&] { return table1->model().multiRowSelection(); };
    QList<QPair<Action, QObject *>> seen;
    // Records each action with the widget that sent it, and performs select-all so later keys see
    // its effect.
    QObject::connect(&filter, &KeyDownFilter::triggered, [&](Action a, QObject *sender) {
        seen.append({a, sender});
        if (a == Action::SelectAllTable1)
            tables::SelectAllSeries(table1->model());
    });
    form.show();
    // The window has to be active before setFocus can give table 1 the focus the assertion checks.
    QApplication::setActiveWindow(&form);
    table1->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(table1->hasFocus());

    // Sends the event straight to the widget. isAccepted is returned, but the calls below ignore
    // it.
    auto press = [](QWidget *w, int key, Qt::KeyboardModifiers mods, const QString &text = QString()) {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(w, &e);
        return e.isAccepted();
    };

    // Ctrl+A in table 1 selects every series row, once; the grid itself
    // has no select-all, so the key travels on to the window, which does
    // not take it a second time.
    press(table1, Qt::Key_A, Ctrl);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].first, Action::SelectAllTable1);
    EXPECT_EQ(seen[0].second, table1);
    EXPECT_EQ(table1->model().selection(), (platform::GridRect{0, 2, 10, 9}));
    // Select-all changes the selection but leaves the current row at 4.
    EXPECT_EQ(table1->model().row(), 4);

    press(table1, Qt::Key_C, Ctrl);
    ASSERT_EQ(seen.size(), 2);
    // After select-all, table 1 reports a multi-row selection, so Ctrl+C becomes the block copy.
    EXPECT_EQ(seen[1].first, Action::CopyBlockTable1);

    // The cursor key still moves the row after the filter saw it.
    press(table1, Qt::Key_Down, None);
    // Down is not a shortcut: no action is added, and the grid moves from row 4 to row 5.
    EXPECT_EQ(table1->model().row(), 5);
    EXPECT_EQ(seen.size(), 2);

    // In the memo F1 is help and the memo keeps its own Ctrl+A.
    memo->setFocus(Qt::OtherFocusReason);
    memo->setPlainText(QStringLiteral("abc"));
    press(memo, Qt::Key_F1, None);
    press(memo, Qt::Key_A, Ctrl);
    // Two presses but one new action: Ctrl+A in the memo maps to nothing, and the memo's own
    // select-all marks its text.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[2].first, Action::Help);
    EXPECT_EQ(seen[2].second, memo);
    EXPECT_TRUE(memo->textCursor().hasSelection());

    // The window's own keys count while no control has the focus.
    memo->clearFocus();
    form.setFocus(Qt::OtherFocusReason);
    press(&form, Qt::Key_S, Ctrl);
    ASSERT_EQ(seen.size(), 4);
    // With the focus on the form itself, Ctrl+S is dispatched with the form as sender.
    EXPECT_EQ(seen[3].first, Action::Save);
    EXPECT_EQ(seen[3].second, &form);
}
