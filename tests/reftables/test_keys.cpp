// The keyboard in both editors while a cell is edited: every way of
// opening a cell, then modifiers alone, shifted letters, Caps Lock,
// Ctrl+C / Ctrl+V, Alt+letter, arrows, Escape, Enter and Tab, delivered
// as the keyboard delivers them (to the focused widget, modifier presses
// included). The program stays up, every key ends in one place, and the
// cell holds what the key filter allows.

#include <gtest/gtest.h>

#include "reftables/support_editors.h"

#include "platform/widgets/EditableGrid.h"
#include "reftables/Materials.h"
#include "reftables/Objects.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

using namespace reftables;
using namespace reftest;

namespace {

enum class Opening { Typing, F2, Enter, DoubleClick };

const char *nameOf(Opening o)
{
    switch (o) {
    case Opening::Typing:
        return "typing";
    case Opening::F2:
        return "F2";
    case Opening::Enter:
        return "Enter";
    case Opening::DoubleClick:
        return "double click";
    }
    return "?";
}

// One key as the keyboard sends it: press and release, with the
// modifiers held at that moment.
struct Stroke
{
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
};

// Which cell is edited, and what the key filter does there.
enum class CellKind { Coefficient, Name, FirstMaterialRow };

struct Target
{
    const char *what;
    bool materials;
    int col;
    int row;
    CellKind kind;
};

// What a key sequence adds to the edited text, per kind of cell.
struct Sequence
{
    const char *what;
    std::vector<Stroke> strokes;
    const char16_t *coefficient;
    const char16_t *name;
    bool restores = false; // Escape: the cell gets back its text from before the editing
};

const Stroke kShift{Qt::Key_Shift, Qt::ShiftModifier, {}};
const Stroke kControl{Qt::Key_Control, Qt::ControlModifier, {}};
const Stroke kAlt{Qt::Key_Alt, Qt::AltModifier, {}};
const Stroke kCapsLock{Qt::Key_CapsLock, Qt::NoModifier, {}};

std::vector<Sequence> sequences()
{
    return {
        {"Shift alone", {kShift}, u"", u""},
        {"Ctrl alone", {kControl}, u"", u""},
        {"Alt alone", {kAlt}, u"", u""},
        {"Caps Lock alone", {kCapsLock}, u"", u""},
        {"Shift+E", {kShift, {Qt::Key_E, Qt::ShiftModifier, QStringLiteral("E")}}, u"E", u"E"},
        {"Caps Lock, then T and Y",
         {kCapsLock, {Qt::Key_T, Qt::NoModifier, QStringLiteral("T")}, {Qt::Key_Y, Qt::NoModifier, QStringLiteral("Y")}},
         u"E",
         u"TY"},
        {"Ctrl+C", {kControl, {Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03")}}, u"", u""},
        // The clipboard holds "7,5"; its control character is refused in a
        // coefficient cell.
        {"Ctrl+V", {kControl, {Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")}}, u"", u"7,5"},
        {"Alt+X", {kAlt, {Qt::Key_X, Qt::AltModifier, QStringLiteral("x")}}, u"", u""},
        {"Left, Right", {{Qt::Key_Left, Qt::NoModifier, {}}, {Qt::Key_Right, Qt::NoModifier, {}}}, u"", u""},
        {"Down", {{Qt::Key_Down, Qt::NoModifier, {}}}, u"", u""},
        {"Escape", {{Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")}}, u"", u"", true},
        {"Enter", {{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")}}, u"", u""},
        {"Tab", {{Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")}}, u"", u""},
    };
}

// Counts the key presses that reach a window, each by its key.
class KeyCounter : public QObject
{
public:
    std::map<int, int> presses;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++presses[static_cast<QKeyEvent *>(event)->key()];
        return false;
    }
};

class EditorKeys : public EditorTest
{
protected:
    TableEditorWindow *openEditor(bool materials)
    {
        EditorContext c = context();
        c.firstReadDelayMs = 60000;
        TableEditorWindow *w = materials ? static_cast<TableEditorWindow *>(ShowMaterialsEditor(nullptr, c))
                                         : static_cast<TableEditorWindow *>(ShowObjectsEditor(nullptr, c));
        w->activateWindow();
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(pumpUntil([w] { return QApplication::activeWindow() == w; }));
        return w;
    }

    // The defaults in the grid, and the given cell opened with F2.
    bool editDefaultCell(TableEditorWindow *w, int col, int row)
    {
        w->ButtonDefaultClick();
        w->grid()->model().setCurrentCell(col, row);
        w->grid()->setFocus();
        send(w, {Qt::Key_F2, Qt::NoModifier, {}});
        return w->grid()->editorMode();
    }

    // The widget the keyboard types into.
    static QWidget *focused(QWidget *window)
    {
        QWidget *f = QApplication::focusWidget();
        return f ? f : window->focusWidget();
    }

    static void send(QWidget *window, const Stroke &s)
    {
        QKeyEvent press(QEvent::KeyPress, s.key, s.mods, s.text);
        QApplication::sendEvent(focused(window), &press);
        const Qt::KeyboardModifiers after =
            s.key == Qt::Key_Shift || s.key == Qt::Key_Control || s.key == Qt::Key_Alt ? Qt::NoModifier : s.mods;
        QKeyEvent release(QEvent::KeyRelease, s.key, after, s.text);
        QApplication::sendEvent(focused(window), &release);
    }

    static void doubleClick(platform::EditableGrid *grid, int col, int row)
    {
        const QPointF at = QRectF(grid->cellRect(col, row)).center();
        const QPointF global = grid->viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &release);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &twice);
        QApplication::sendEvent(grid->viewport(), &release);
    }
};

TEST_F(EditorKeys, EveryKeyWhileACellIsEditedEndsOnceAndTheCellHoldsWhatTheFilterAllows)
{
    const Target targets[] = {
        {"material a1", true, 4, 2, CellKind::Coefficient},
        {"material name", true, 1, 2, CellKind::Name},
        {"first material", true, 2, 1, CellKind::FirstMaterialRow},
        {"object name", false, 1, 1, CellKind::Name},
    };
    const QChar opener = u'5';
    for (const Target &t : targets) {
        TableEditorWindow *w = openEditor(t.materials);
        platform::EditableGrid *grid = w->grid();
        auto &m = grid->model();
        for (const Opening opening : {Opening::Typing, Opening::F2, Opening::Enter, Opening::DoubleClick}) {
            for (const Sequence &seq : sequences()) {
                const std::string where =
                    std::string(t.what) + ", opened by " + nameOf(opening) + ", then " + seq.what;
                QApplication::clipboard()->setText(QStringLiteral("7,5"));
                grid->hideEditor();
                w->ButtonDefaultClick();
                m.setCurrentCell(t.col, t.row);
                grid->setFocus();
                const QString original = m.cell(t.col, t.row);

                switch (opening) {
                case Opening::Typing:
                    send(w, {Qt::Key_5, Qt::NoModifier, QString(opener)});
                    break;
                case Opening::F2:
                    send(w, {Qt::Key_F2, Qt::NoModifier, {}});
                    break;
                case Opening::Enter:
                    send(w, {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")});
                    break;
                case Opening::DoubleClick:
                    doubleClick(grid, t.col, t.row);
                    break;
                }
                // The first material row takes no character, so typing and
                // Enter leave it closed; F2 and the mouse open it.
                const bool opens = t.kind != CellKind::FirstMaterialRow
                                   || opening == Opening::F2 || opening == Opening::DoubleClick;
                ASSERT_EQ(grid->editorMode(), opens) << where;
                if (opens) {
                    ASSERT_EQ(focused(w), grid->inplaceEditor()) << where;
                }
                const QString opened = opening == Opening::Typing && opens ? QString(opener) : original;

                for (const Stroke &s : seq.strokes)
                    send(w, s);

                QString expected;
                if (t.kind == CellKind::FirstMaterialRow)
                    expected = original;
                else if (seq.restores)
                    expected = original;
                else
                    expected = opened
                               + QString::fromUtf16(t.kind == CellKind::Coefficient ? seq.coefficient : seq.name);
                EXPECT_EQ(m.cell(t.col, t.row), expected) << where;
            }
        }
        delete w;
    }
}

TEST_F(EditorKeys, AKeyTheEditFieldDoesNotUseReachesTheWindowOnce)
{
    for (const bool materials : {true, false}) {
        TableEditorWindow *w = openEditor(materials);
        ASSERT_TRUE(editDefaultCell(w, 2, 3));
        KeyCounter counter;
        w->installEventFilter(&counter);
        for (const Stroke &s : {kShift, kControl, kAlt, kCapsLock})
            send(w, s);
        EXPECT_EQ(counter.presses, (std::map<int, int>{{Qt::Key_Shift, 1},
                                                       {Qt::Key_Control, 1},
                                                       {Qt::Key_Alt, 1},
                                                       {Qt::Key_CapsLock, 1}}));
        EXPECT_TRUE(w->grid()->editorMode());
        w->removeEventFilter(&counter);
        delete w;
    }
}

TEST_F(EditorKeys, TheEditFieldShowsItsTextInTheCellsFont)
{
    // Under an application style sheet (every skin and the plain look set
    // one) a child does not inherit its parent's font by itself.
    qApp->setStyleSheet(QStringLiteral("QLineEdit { color: black; }"));
    for (const bool materials : {true, false}) {
        TableEditorWindow *w = openEditor(materials);
        ASSERT_TRUE(editDefaultCell(w, 1, 2));
        EXPECT_EQ(w->grid()->inplaceEditor()->font(), w->grid()->font());
        EXPECT_LE(QFontMetrics(w->grid()->inplaceEditor()->font()).height(), w->grid()->cellRect(1, 2).height());
        delete w;
    }
    qApp->setStyleSheet(QString());
}

} // namespace
