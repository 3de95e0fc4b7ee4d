/*
 * Exercises StringGridModel on its own and through StringGridView. Model tests drive shape,
 * current cell, selection and scrolling with calls such as pressCell, dragToCell, releaseClick,
 * keyMoveTo and setRow, and count the clicked, currentChanged and selectionChanged emissions with
 * Signals. View tests send mouse, wheel, context-menu and key events to the viewport or view and
 * check that they lead to the same model results. They also check the geometry cellRect and cellAt
 * report and what gets painted. Many tests start from shapeAsSeriesTable, whose cells hold
 * "col:row" so a test can tell which cells survive a shape change.
 */
#include <gtest/gtest.h>

#include "common/QtTestApplication.h"

#include "platform/widgets/StringGridModel.h"
#include "platform/widgets/StringGridView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <map>

using platform::GridRect;
using platform::StringGridModel;
using platform::StringGridView;

namespace {

// Counts the emissions of the model's signals.
struct Signals {
    int clicked = 0;
    int current = 0;
    int selection = 0;
    // Counting starts at construction, so calls made on the model before a Signals object exists,
    // such as the setRow(5) in SetSelectionIsCutToTheScrolledRowsAndLeavesTheCurrentRow, are not
    // counted.
    explicit Signals(StringGridModel &m)
    {
        QObject::connect(&m, &StringGridModel::clicked, [this] { ++clicked; });
        QObject::connect(&m, &StringGridModel::currentChanged, [this](int, int) { ++current; });
        QObject::connect(&m, &StringGridModel::selectionChanged, [this] { ++selection; });
    }
};

// A grid shaped like the series table: 11 columns, 2 header rows, whole
// rows selected, ranges allowed.
void shapeAsSeriesTable(StringGridModel &m, int rows)
{
    m.setColCount(11);
    m.setRowCount(rows);
    m.setFixedCols(0);
    m.setFixedRows(2);
    m.setRowHeight(18);
    m.setRowSelect(true);
    m.setRangeSelect(true);
    // Every cell holds its own column and row, for example "3:2" at column 3, row 2, so a later
    // read shows whether that cell kept its text.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 11; ++c)
            m.setCell(c, r, QStringLiteral("%1:%2").arg(c).arg(r));
}

GridRect rows(int top, int bottom)
{
    // GridRect is written left, top, right, bottom, as the {4, 5, 4, 5} for the single cell (4, 5)
    // shows. Columns 0..10 span the whole series table, which matches a whole-row selection.
    return GridRect{0, top, 10, bottom};
}

void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier,
           Qt::MouseButton button = Qt::LeftButton)
{
    // A release reports no held buttons because the button has just been let go, while presses and
    // moves report it as held.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

void click(StringGridView &view, int col, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // cellRect gives viewport coordinates, so the events go to the viewport rather than the view.
    const QPoint p = view.cellRect(col, row).center();
    mouse(view.viewport(), QEvent::MouseButtonPress, p, mods);
    mouse(view.viewport(), QEvent::MouseButtonRelease, p, mods);
}

// Only a key press is sent, with no release.
void key(QWidget *w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &e);
}

} // namespace

// ---- Model --------------------------------------------------------------------

TEST(StringGridModel, ShapeChangesKeepCellsInsideAndBringTheCurrentCellBack)
{
    StringGridModel m;
    shapeAsSeriesTable(m, 30);
    Signals s(m);
    m.setRow(20);
    ASSERT_EQ(m.row(), 20);
    const int clicksBefore = s.clicked;

    m.setRowCount(3);
    EXPECT_EQ(m.rowCount(), 3);
    // The current row 20 no longer exists and is pulled back to the last row, 2, and the selection
    // follows it without a click.
    EXPECT_EQ(m.row(), 2);
    EXPECT_EQ(m.selection(), rows(2, 2));
    EXPECT_EQ(s.clicked, clicksBefore) << "a shrinking grid does not click";
    EXPECT_EQ(m.cell(3, 2), QStringLiteral("3:2"));
    EXPECT_TRUE(m.cell(3, 20).isEmpty());

    // Cells beyond the shape are gone, also after growing again.
    m.setColCount(4);
    // Shrinking to 4 columns dropped columns 4..10, so growing back brings empty cells there,
    // while column 3 keeps "3:1".
    m.setColCount(11);
    EXPECT_TRUE(m.cell(8, 1).isEmpty());
    EXPECT_EQ(m.cell(3, 1), QStringLiteral("3:1"));
    EXPECT_EQ(m.selection(), rows(2, 2)) << "row selection spans the new columns";

    // Writing outside is ignored, reading outside is empty.
    m.setCell(11, 0, QStringLiteral("x"));
    m.setCell(-1, 0, QStringLiteral("x"));
    EXPECT_TRUE(m.cell(11, 0).isEmpty());
    EXPECT_TRUE(m.cell(0, -1).isEmpty());

    // No scrolled cell left: no current cell, nothing selected.
    m.setColCount(2);
    // With both columns fixed, no scrollable cell is left, so the current cell becomes (-1, -1)
    // and a later setRow is refused.
    m.setFixedCols(2);
    EXPECT_EQ(m.col(), -1);
    EXPECT_EQ(m.row(), -1);
    EXPECT_TRUE(m.selection().isEmpty());
    m.setRow(2);
    EXPECT_EQ(m.row(), -1);
}

TEST(StringGridModel, SettingTheRowFromCodeIsAClickOnIt)
{
    StringGridModel m;
    shapeAsSeriesTable(m, 100);
    m.setVisibleRowCount(10);
    Signals s(m);

    // pressCell alone raises no clicked; the count of 1 after setRow(40) shows that only setRow
    // clicked so far.
    m.pressCell(0, 5, false);
    m.pressCell(0, 9, true);
    ASSERT_EQ(m.selection(), rows(5, 9));

    m.setRow(40);
    EXPECT_EQ(s.clicked, 1);
    EXPECT_EQ(m.row(), 40);
    EXPECT_EQ(m.selection(), rows(40, 40)) << "the range collapses to the row";
    EXPECT_LE(m.topRow(), 40);
    EXPECT_GT(m.topRow() + 10, 40) << "the row is scrolled into view";

    // The same row again is still a click, as a click on it would be.
    m.setRow(40);
    EXPECT_EQ(s.clicked, 2);

    // Rows outside the scrolled part are brought inside.
    m.setRow(0);
    // Row 0 is a header row, so the request lands on row 2, the first scrollable row. 1000 lands
    // on the last row, 99, with top row 90 = 100 rows minus 10 visible. The four clicks come from
    // the setRow calls with 40, 40, 0 and 1000.
    EXPECT_EQ(m.row(), 2);
    m.setRow(1000);
    EXPECT_EQ(m.row(), 99);
    EXPECT_EQ(m.topRow(), 90);
    EXPECT_EQ(s.clicked, 4);
}

TEST(StringGridModel, MouseSelectsBlocksOfWholeRows)
{
    StringGridModel m;
    shapeAsSeriesTable(m, 20);
    Signals s(m);

    struct Step {
        const char *what;
        int row;
        bool shift;
        bool drag;
        GridRect expected;
        int current;
    };
    // Shift keeps the anchor at the last plain press: 4..7, then 3..4 with anchor 4. The plain
    // press on 10 moves the anchor, so dragging gives 10..12 and then 8..10.
    const Step steps[] = {
        {"press row 4", 4, false, false, rows(4, 4), 4},
        {"shift-press row 7", 7, true, false, rows(4, 7), 7},
        {"shift-press row 3", 3, true, false, rows(3, 4), 3},
        {"plain press row 10", 10, false, false, rows(10, 10), 10},
        {"drag to row 12", 12, false, true, rows(10, 12), 12},
        {"drag back to row 8", 8, false, true, rows(8, 10), 8},
    };
    for (const Step &st : steps) {
        if (st.drag)
            m.dragToCell(5, st.row);
        else
            m.pressCell(5, st.row, st.shift);
        EXPECT_EQ(m.selection(), st.expected) << st.what;
        EXPECT_EQ(m.row(), st.current) << st.what;
    }
    EXPECT_EQ(s.clicked, 0) << "the click comes with the release";
    m.releaseClick();
    // Only one click was pending, so a second release adds nothing.
    m.releaseClick();
    EXPECT_EQ(s.clicked, 1);
    EXPECT_TRUE(m.multiRowSelection());

    // Presses on header rows do nothing and release no click.
    m.pressCell(3, 1, false);
    m.releaseClick();
    EXPECT_EQ(s.clicked, 1);
    EXPECT_EQ(m.selection(), rows(8, 10));

    // Without range selection Shift selects the one cell clicked.
    StringGridModel t2;
    // A default model has no range selection, so Shift and dragging each select just the one cell
    // under the pointer.
    t2.setColCount(6);
    t2.setRowCount(8);
    t2.pressCell(2, 3, false);
    t2.pressCell(4, 5, true);
    EXPECT_EQ(t2.selection(), (GridRect{4, 5, 4, 5}));
    t2.dragToCell(3, 3);
    EXPECT_EQ(t2.selection(), (GridRect{3, 3, 3, 3}));
}

TEST(StringGridModel, ClearedSelectionHighlightsNothingUntilTheNextMove)
{
    StringGridModel m;
    m.setColCount(6);
    m.setRowCount(8);
    Signals s(m);
    m.setCurrentCell(3, 2);
    m.clearSelection();
    // An emptied selection is all -1 while the current cell stays at (3, 2).
    EXPECT_EQ(m.selection(), (GridRect{-1, -1, -1, -1}));
    EXPECT_EQ(m.col(), 3);
    EXPECT_EQ(m.row(), 2);
    EXPECT_FALSE(m.multiRowSelection());

    // A cursor key that cannot move still selects again, and clicks.
    const int before = s.clicked;
    // Row 0 cannot be reached here and the move lands on row 1. Because the row changed, it clicks
    // and reselects the current cell. The repeated call stays on row 1 and does not click, while
    // moving to column 4 does.
    m.keyMoveTo(3, 0, false);
    EXPECT_EQ(m.row(), 1);
    EXPECT_EQ(m.selection(), (GridRect{3, 1, 3, 1}));
    EXPECT_EQ(s.clicked, before + 1);
    m.keyMoveTo(3, 0, false);
    EXPECT_EQ(s.clicked, before + 1) << "no move, no click";
    m.keyMoveTo(4, 1, false);
    EXPECT_EQ(s.clicked, before + 2);
}

TEST(StringGridModel, SetSelectionIsCutToTheScrolledRowsAndLeavesTheCurrentRow)
{
    StringGridModel m;
    shapeAsSeriesTable(m, 12);
    m.setRow(5);
    Signals s(m);
    // The requested rows 0..11 are cut to 2..11 because rows 0 and 1 are fixed headers. The
    // current row stays 5, and neither clicked nor currentChanged fires.
    m.setSelection(GridRect{0, 0, 10, 11});
    EXPECT_EQ(m.selection(), rows(2, 11));
    EXPECT_EQ(m.row(), 5);
    EXPECT_EQ(s.clicked, 0);
    EXPECT_EQ(s.current, 0);
    m.setSelection(GridRect{0, 0, 10, 1});
    // A rectangle lying wholly in the header rows leaves nothing selected.
    EXPECT_TRUE(m.selection().isEmpty());
}

TEST(StringGridModel, TopRowStaysWithinTheRowsThatFill)
{
    StringGridModel m;
    shapeAsSeriesTable(m, 50);
    // With no visible row count set, every row counts as shown, so the top row cannot move past
    // the first scrollable row, 2.
    EXPECT_EQ(m.maxTopRow(), 2) << "without a view every row is shown";
    m.setVisibleRowCount(10);
    // With 50 rows and 10 visible the largest top row is 40, and 0 is raised to 2. After shrinking
    // to 35 rows the largest top row becomes 25, so the top row of 30 falls back to 25.
    m.setTopRow(100);
    EXPECT_EQ(m.topRow(), 40);
    m.setTopRow(0);
    EXPECT_EQ(m.topRow(), 2);
    m.setTopRow(30);
    m.setRowCount(35);
    EXPECT_EQ(m.topRow(), 25);
    // Row 34 is already among rows 25..34 on show, so no scroll is needed. Row 3 lies above them
    // and becomes the top row.
    m.keyMoveTo(0, 34, false);
    EXPECT_EQ(m.topRow(), 25);
    m.keyMoveTo(0, 3, false);
    EXPECT_EQ(m.topRow(), 3);
}

// ---- View ---------------------------------------------------------------------

TEST(StringGridView, HeaderRowsStayVisibleWhileTheRowsScroll)
{
    StringGridView view;
    shapeAsSeriesTable(view.model(), 200);
    for (int c = 0; c < 11; ++c)
        view.model().setColWidth(c, 60);
    // Each row takes 18 pixels plus a 1-pixel grid line, so 19. The height fits the frame, 2
    // header rows and exactly 10 scrolled rows.
    view.resize(400, 2 * StringGridView::FrameWidth + 2 * 19 + 10 * 19);
    view.show();
    ASSERT_EQ(view.model().visibleRowCount(), 10);
    EXPECT_TRUE(view.verticalScrollBar()->isVisible());
    // The scroll bar value equals the top row, so its maximum is 200 rows minus 10 visible, 190.
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 190);

    view.verticalScrollBar()->setValue(120);
    EXPECT_EQ(view.model().topRow(), 120);
    EXPECT_EQ(view.cellRect(0, 0), QRect(0, 0, 60, 18));
    // Column 4 starts at 4 * 61 because each 60-wide column is followed by a 1-pixel line. Row
    // 120, the top row, starts at y 38, right under the two 19-pixel header rows. Row 119 is
    // scrolled out and has no rectangle.
    EXPECT_EQ(view.cellRect(4, 1), QRect(4 * 61, 19, 60, 18));
    EXPECT_EQ(view.cellRect(0, 120), QRect(0, 38, 60, 18));
    EXPECT_FALSE(view.cellRect(0, 119).isValid());
    // y 25 falls in header row 1 (y 19..37). x 70 falls in column 1 (x 61..120) and y 40 in the
    // top scrolled row, 120.
    EXPECT_EQ(view.cellAt(QPoint(5, 25)), QPoint(0, 1));
    EXPECT_EQ(view.cellAt(QPoint(70, 40)), QPoint(1, 120));

    // On screen the header cells keep the button face, the rows below
    // them the base colour.
    const QImage shot = view.viewport()->grab().toImage();
    const QColor face = view.palette().color(QPalette::Active, QPalette::Button);
    const QColor base = view.palette().color(QPalette::Active, QPalette::Base);
    // x 57 lies inside column 0. y 2 and y 21 hit the two header rows and y 60 hits a scrolled
    // row.
    EXPECT_EQ(QColor(shot.pixel(57, 2)), face);
    EXPECT_EQ(QColor(shot.pixel(57, 21)), face);
    EXPECT_EQ(QColor(shot.pixel(57, 60)), base);

    // The wheel scrolls whole rows; the header stays.
    QWheelEvent wheel(QPointF(20, 60), view.viewport()->mapToGlobal(QPointF(20, 60)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    // One wheel notch of -120 moves the top row down by three rows, from 120 to 123. The scroll
    // bar follows and the header cell keeps its place.
    EXPECT_EQ(view.model().topRow(), 123);
    EXPECT_EQ(view.verticalScrollBar()->value(), 123);
    EXPECT_EQ(view.cellRect(0, 0), QRect(0, 0, 60, 18));
}

TEST(StringGridView, ClickAndRowFromCodeFireTheSameSignal)
{
    StringGridView view;
    shapeAsSeriesTable(view.model(), 30);
    view.resize(500, 300);
    view.show();
    Signals s(view.model());
    QList<int> rowsSeen;
    // The slot reads the row at emission time, which shows that clicked fires after the current
    // row has already changed.
    QObject::connect(&view.model(), &StringGridModel::clicked, [&] { rowsSeen << view.model().row(); });

    click(view, 3, 6);
    view.model().setRow(9);
    key(&view, Qt::Key_Down);
    EXPECT_EQ(s.clicked, 3);
    // A mouse click on row 6, setRow(9) and the Down key from 9 each emit clicked once, with the
    // rows 6, 9 and 10.
    EXPECT_EQ(rowsSeen, (QList<int>{6, 9, 10}));

    // A click on a header row, or with the right button, is no click.
    click(view, 3, 0);
    const QPoint p = view.cellRect(1, 4).center();
    mouse(view.viewport(), QEvent::MouseButtonPress, p, Qt::NoModifier, Qt::RightButton);
    mouse(view.viewport(), QEvent::MouseButtonRelease, p, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(s.clicked, 3);
    EXPECT_EQ(view.model().row(), 10);
}

TEST(StringGridView, RightClickAsksForThePopupWithoutMovingTheRow)
{
    StringGridView view;
    shapeAsSeriesTable(view.model(), 30);
    view.resize(500, 300);
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    view.show();
    view.model().setRow(3);
    QPoint asked(-1, -1);
    QObject::connect(&view, &QWidget::customContextMenuRequested, [&](QPoint p) { asked = p; });
    const QPoint p = view.cellRect(2, 6).center();
    mouse(view.viewport(), QEvent::MouseButtonPress, p, Qt::NoModifier, Qt::RightButton);
    // The context menu event carries viewport coordinates, and the view passes them unchanged to
    // customContextMenuRequested.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, p, view.viewport()->mapToGlobal(p));
    QApplication::sendEvent(view.viewport(), &menu);
    mouse(view.viewport(), QEvent::MouseButtonRelease, p, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(asked, p) << "viewport coordinates";
    // The right press neither moves the current row nor changes the selection, which stays on row
    // 3 from setRow.
    EXPECT_EQ(view.model().row(), 3);
    EXPECT_EQ(view.model().selection(), rows(3, 3));
}

TEST(StringGridView, ShiftSelectsABlockAndTheGridHasNoSelectAllOrCopyOfItsOwn)
{
    StringGridView view;
    shapeAsSeriesTable(view.model(), 30);
    view.resize(500, 400);
    view.show();

    click(view, 2, 4);
    click(view, 7, 7, Qt::ShiftModifier);
    EXPECT_EQ(view.model().selection(), rows(4, 7));
    // Shift with the Down key extends the block from the anchor 4 to row 8. The Ctrl click then
    // acts as a plain click on row 5.
    key(&view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view.model().selection(), rows(4, 8));
    click(view, 1, 5, Qt::ControlModifier);
    EXPECT_EQ(view.model().selection(), rows(5, 5)) << "Ctrl makes no second block";

    // Dragging selects the rows passed over.
    mouse(view.viewport(), QEvent::MouseButtonPress, view.cellRect(0, 3).center());
    mouse(view.viewport(), QEvent::MouseMove, view.cellRect(0, 6).center());
    mouse(view.viewport(), QEvent::MouseButtonRelease, view.cellRect(0, 6).center());
    EXPECT_EQ(view.model().selection(), rows(3, 6));

    for (int k : {Qt::Key_A, Qt::Key_C}) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::ControlModifier);
        QApplication::sendEvent(&view, &e);
        // The grid leaves Ctrl+A and Ctrl+C unaccepted and keeps the selection as it was.
        EXPECT_FALSE(e.isAccepted()) << "the key is left to the window";
        EXPECT_EQ(view.model().selection(), rows(3, 6));
    }
}

TEST(StringGridView, WheelSwallowedWhereItMayNotScroll)
{
    StringGridView view;
    view.model().setColCount(6);
    view.model().setRowCount(8);
    view.setScrollBars(StringGridView::ScrollBars::None);
    view.setWheelScrolls(false);
    // The height is the frame plus 4 rows of 25 pixels.
    view.resize(400, 2 * StringGridView::FrameWidth + 4 * 25);
    view.show();
    view.model().setCurrentCell(2, 1);
    QWheelEvent wheel(QPointF(20, 30), view.viewport()->mapToGlobal(QPointF(20, 30)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    // The wheel event is accepted so it goes no further, yet the top row and current row stay at
    // 1, and no vertical scroll bar is shown.
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_EQ(view.model().topRow(), 1);
    EXPECT_EQ(view.model().row(), 1);
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
}

TEST(StringGridView, LeavingForAnotherControlEmitsExited)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new StringGridView;
    auto *edit = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(edit);
    window.show();
    window.activateWindow();
    // hasFocus reports true only inside the active window, so the window is activated before focus
    // is moved.
    QApplication::setActiveWindow(&window);
    int exits = 0;
    QObject::connect(view, &StringGridView::exited, [&] { ++exits; });
    // Moving focus from the grid to the edit box must emit exited exactly once.
    view->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(view->hasFocus());
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(exits, 1);
}

// Counts the key presses that reach a widget, by key.
class KeyPressCounter : public QObject
{
public:
    std::map<int, int> presses;

protected:
    // Returning false lets every event go on to its target. Key presses are only counted, by key
    // code, never stopped.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++presses[static_cast<QKeyEvent *>(event)->key()];
        return false;
    }
};

TEST(StringGridView, AKeyTheGridDoesNotUseGoesOnToItsWindowOnceAndCursorKeysStayInTheGrid)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new StringGridView;
    layout->addWidget(view);
    view->model().setColCount(3);
    view->model().setRowCount(5);
    view->model().setFixedRows(1);
    view->model().setCurrentCell(1, 1);
    window.show();
    KeyPressCounter counter;
    window.installEventFilter(&counter);
    const struct
    {
        int key;
        Qt::KeyboardModifiers mods;
        const char *text;
    } keys[] = {
        {Qt::Key_Shift, Qt::ShiftModifier, ""}, {Qt::Key_Control, Qt::ControlModifier, ""},
        {Qt::Key_Alt, Qt::AltModifier, ""},     {Qt::Key_CapsLock, Qt::NoModifier, ""},
        {Qt::Key_A, Qt::ShiftModifier, "A"},    {Qt::Key_C, Qt::ControlModifier, "\x03"},
        {Qt::Key_X, Qt::AltModifier, "x"},      {Qt::Key_Escape, Qt::NoModifier, "\x1b"},
        {Qt::Key_Down, Qt::NoModifier, ""},
    };
    // Each press is sent straight to the view. A press the view leaves unaccepted goes on to its
    // parent, the window, where the filter counts it.
    for (const auto &k : keys) {
        QKeyEvent press(QEvent::KeyPress, k.key, k.mods, QString::fromLatin1(k.text));
        QApplication::sendEvent(view, &press);
    }
    // Every key except Down reaches the window exactly once. Down is kept by the grid and moves
    // the current row from 1 to 2.
    EXPECT_EQ(counter.presses, (std::map<int, int>{{Qt::Key_Shift, 1},
                                                   {Qt::Key_Control, 1},
                                                   {Qt::Key_Alt, 1},
                                                   {Qt::Key_CapsLock, 1},
                                                   {Qt::Key_A, 1},
                                                   {Qt::Key_C, 1},
                                                   {Qt::Key_X, 1},
                                                   {Qt::Key_Escape, 1}}));
    EXPECT_EQ(view->model().row(), 2);
}
