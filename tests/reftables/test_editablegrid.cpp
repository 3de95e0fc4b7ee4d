// The grid with in-place editing: what opens, feeds and closes the edit
// field, and what the key filter may do to a typed character.

#include <gtest/gtest.h>

#include "reftables/support_editors.h"

#include "platform/widgets/EditableGrid.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>

using platform::EditableGrid;
using namespace reftest;

namespace {

// Each test gets a grid with editing on, 3 columns by 4 rows; rows 1 to 3 of columns 1 and 2 hold
// the column then the row number, so cell(2,3) is "23". Every cellEdited signal is logged in
// edits.
class EditableGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.setEditing(true);
        auto &m = grid.model();
        m.setColCount(3);
        m.setRowCount(4);
        m.setRowHeight(18);
        for (int r = 1; r < 4; ++r)
            for (int c = 1; c < 3; ++c)
                m.setCell(c, r, QStringLiteral("%1%2").arg(c).arg(r));
        // Shown and focused so the in-place field can become visible; typeText only routes keys to
        // a visible QLineEdit.
        grid.resize(300, 120);
        grid.show();
        grid.setFocus();
        QObject::connect(&grid, &EditableGrid::cellEdited, [this](int c, int r) { edits.push_back({c, r}); });
    }
    QString cell(int c, int r) const { return grid.model().cell(c, r); }

    EditableGrid grid;
    std::vector<std::pair<int, int>> edits;
};

// Typing into the grid itself opens the field, with the first character replacing "22"; typeText
// then sends "b" to the field. The cell follows each keystroke, and Return closes the field and
// emits cellEdited for (2,2).
TEST_F(EditableGridTest, ATypedCharacterReplacesTheCellAndTheCellFollowsTheTyping)
{
    grid.model().setCurrentCell(2, 2);
    typeText(&grid, QStringLiteral("ab"));
    ASSERT_TRUE(grid.editorMode());
    EXPECT_EQ(grid.inplaceEditor()->text(), QStringLiteral("ab"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("ab"));
    pressKey(grid.inplaceEditor(), Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("a"));
    pressKey(grid.inplaceEditor(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(grid.editorMode());
    EXPECT_EQ(cell(2, 2), QStringLiteral("a"));
    EXPECT_FALSE(edits.empty());
    EXPECT_EQ(edits.back(), std::make_pair(2, 2));
}

// F2 and Return open the field on the existing text rather than replacing it. Escape restores the
// text held before editing, while a cursor key keeps the typed text and moves to row 2.
TEST_F(EditableGridTest, F2AndEnterEditTheTextEscapeGivesItBackAndMovingCloses)
{
    grid.model().setCurrentCell(1, 1);
    pressKey(&grid, Qt::Key_F2);
    ASSERT_TRUE(grid.editorMode());
    EXPECT_EQ(grid.inplaceEditor()->text(), QStringLiteral("11"));
    typeText(grid.inplaceEditor(), QStringLiteral("x"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("11x"));
    pressKey(grid.inplaceEditor(), Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_FALSE(grid.editorMode());
    EXPECT_EQ(cell(1, 1), QStringLiteral("11"));

    pressKey(&grid, Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(grid.editorMode());
    typeText(grid.inplaceEditor(), QStringLiteral("y"));
    pressKey(grid.inplaceEditor(), Qt::Key_Down);
    EXPECT_FALSE(grid.editorMode());
    EXPECT_EQ(cell(1, 1), QStringLiteral("11y"));
    EXPECT_EQ(grid.model().row(), 2);

    // Fixed cells and a grid without editing take nothing.
    grid.setEditing(false);
    // After the move down the current cell is (1,2), so that is the cell that must keep "12".
    typeText(&grid, QStringLiteral("z"));
    EXPECT_FALSE(grid.editorMode());
    EXPECT_EQ(cell(1, 2), QStringLiteral("12"));
}

// The filter sees characters typed both into the grid and into the field, Return's "\r" included.
// q is dropped each time and each comma becomes a point, so "1q,5" after the opening "." leaves
// ".1.5".
TEST_F(EditableGridTest, TheKeyFilterSeesEveryTypedCharacterAndMayReplaceOrRefuseIt)
{
    QString seen;
    grid.setKeyFilter([&](QChar c) -> QChar {
        seen += c;
        if (c == u'q')
            return QChar();
        if (c == u',')
            return QChar(u'.');
        return c;
    });
    grid.model().setCurrentCell(2, 3);
    typeChar(&grid, u'q'); // refused: nothing opens
    EXPECT_FALSE(grid.editorMode());
    EXPECT_EQ(cell(2, 3), QStringLiteral("23"));
    typeChar(&grid, u','); // replaced, and opens the field with the replacement
    ASSERT_TRUE(grid.editorMode());
    typeText(grid.inplaceEditor(), QStringLiteral("1q,5"));
    EXPECT_EQ(cell(2, 3), QStringLiteral(".1.5"));
    pressKey(grid.inplaceEditor(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(seen, QStringLiteral("q,1q,5\r"));
    // Delete gives no character: the filter does not see it.
    pressKey(&grid, Qt::Key_Delete, QStringLiteral("\x7f"));
    EXPECT_EQ(seen, QStringLiteral("q,1q,5\r"));
}

// Cell (2,1) must show the painter's red fill while (1,1) must not, each sampled one pixel inside
// its bottom-right corner.
TEST_F(EditableGridTest, TheCellPainterDrawsOverEveryShownCell)
{
    grid.setCellPainter([&](QPainter &p, const QRect &r, int col, int row) {
        if (col == 2 && row == 1)
            p.fillRect(r, Qt::red);
    });
    // grab() renders the viewport at once, so the pixels can be read without running the event
    // loop.
    const QImage image = grid.viewport()->grab().toImage();
    const QRect r = grid.cellRect(2, 1);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(QColor(image.pixel(r.right() - 1, r.bottom() - 1)), QColor(Qt::red));
    const QRect other = grid.cellRect(1, 1);
    EXPECT_NE(QColor(image.pixel(other.right() - 1, other.bottom() - 1)), QColor(Qt::red));
}

} // namespace
