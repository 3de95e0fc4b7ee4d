/*
 * Holds the state of a string grid without drawing it. That state is the cells, column widths, one
 * row height, the fixed leading rows and columns, a current cell with an anchor, one rectangular
 * selection and the top scrolled row. Mouse input comes through pressCell, dragToCell and
 * releaseClick, keys through keyMoveTo, and program moves through setCurrentCell; each of these
 * goes through moveCurrent, which sets the anchor, rebuilds the selection, scrolls and reports.
 * Every change of shape ends in fixUpAfterShape. The view must report its height through
 * setVisibleRowCount before the grid can scroll down.
 */
#include "platform/widgets/StringGridModel.h"

#include <algorithm>
#include <utility>

namespace platform {

StringGridModel::StringGridModel(QObject *parent)
    : QObject(parent)
{
    // The grid starts with the counts its members are initialised to, every cell empty and every
    // column DefaultColWidth wide.
    m_cells.resize(static_cast<std::size_t>(m_colCount) * static_cast<std::size_t>(m_rowCount));
    m_colWidths.assign(static_cast<std::size_t>(m_colCount), DefaultColWidth);
}

// ---- Shape -----------------------------------------------------------------

void StringGridModel::reshape(int cols, int rows)
{
    // The grid never has fewer than one column or one row.
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    if (cols == m_colCount && rows == m_rowCount)
        return;
    // New cells are laid out row by row, at r * cols + c. Only the overlap of the old and new
    // shapes is moved over: going from 3 x 2 to 2 x 4 keeps columns 0-1 of rows 0-1 and leaves the
    // rest empty.
    std::vector<QString> cells(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    const int keepCols = std::min(cols, m_colCount);
    const int keepRows = std::min(rows, m_rowCount);
    // The old cells are read through index() before m_colCount and m_rowCount take their new
    // values.
    for (int r = 0; r < keepRows; ++r) {
        for (int c = 0; c < keepCols; ++c)
            cells[static_cast<std::size_t>(r) * cols + c] = std::move(m_cells[static_cast<std::size_t>(index(c, r))]);
    }
    m_cells = std::move(cells);
    // Surviving columns keep their widths; added columns get DefaultColWidth.
    m_colWidths.resize(static_cast<std::size_t>(cols), DefaultColWidth);
    m_colCount = cols;
    m_rowCount = rows;
    // fixUpAfterShape may emit topRowChanged, selectionChanged and currentChanged before
    // shapeChanged and cellsChanged go out.
    fixUpAfterShape();
    emit shapeChanged();
    emit cellsChanged();
}

void StringGridModel::setColCount(int count)
{
    reshape(count, m_rowCount);
}

void StringGridModel::setRowCount(int count)
{
    reshape(m_colCount, count);
}

void StringGridModel::setFixedCols(int count)
{
    // Every column may be fixed, which leaves no scrolled cell, so fixUpAfterShape sets the
    // current cell and anchor to -1. Only shapeChanged follows, since no text changes.
    count = std::clamp(count, 0, m_colCount);
    if (count == m_fixedCols)
        return;
    m_fixedCols = count;
    fixUpAfterShape();
    emit shapeChanged();
}

void StringGridModel::setFixedRows(int count)
{
    count = std::clamp(count, 0, m_rowCount);
    if (count == m_fixedRows)
        return;
    m_fixedRows = count;
    fixUpAfterShape();
    emit shapeChanged();
}

int StringGridModel::clampCol(int col) const
{
    // Gives -1 when every column is fixed. Otherwise the column is pulled into the scrolled area:
    // with 1 fixed of 5 columns, 0 becomes 1 and 9 becomes 4.
    if (m_fixedCols >= m_colCount)
        return -1;
    return std::clamp(col, m_fixedCols, m_colCount - 1);
}

int StringGridModel::clampRow(int row) const
{
    if (m_fixedRows >= m_rowCount)
        return -1;
    return std::clamp(row, m_fixedRows, m_rowCount - 1);
}

// Brings the fixed counts, the current cell, the anchor, the selection and
// the top row back inside the grid after its shape changed.
void StringGridModel::fixUpAfterShape()
{
    // Needed when reshape shrinks the grid below the fixed counts.
    m_fixedCols = std::min(m_fixedCols, m_colCount);
    m_fixedRows = std::min(m_fixedRows, m_rowCount);

    const int oldCol = m_col;
    const int oldRow = m_row;
    if (hasScrolledCell()) {
        m_col = clampCol(m_col);
        m_row = clampRow(m_row);
        m_anchorCol = clampCol(m_anchorCol);
        m_anchorRow = clampRow(m_anchorRow);
    } else {
        // With no scrolled cell at all, the current cell and the anchor both become -1.
        m_col = m_row = m_anchorCol = m_anchorRow = -1;
    }

    if (!m_selection.isEmpty()) {
        // The old selection is cut to the scrolled area; rows 5 .. 8 become 5 .. 6 when the grid
        // shrinks to 7 rows.
        GridRect cut = m_selection;
        cut.left = std::max(cut.left, m_fixedCols);
        cut.top = std::max(cut.top, m_fixedRows);
        cut.right = std::min(cut.right, m_colCount - 1);
        cut.bottom = std::min(cut.bottom, m_rowCount - 1);
        // In row select mode a surviving selection is widened again to every scrolled column,
        // since the cut may have narrowed it or the grid may have grown.
        if (m_rowSelect && !cut.isEmpty()) {
            cut.left = m_fixedCols;
            cut.right = m_colCount - 1;
        }
        if (cut.isEmpty() && hasScrolledCell()) {
            // What was selected is gone: the current cell is selected.
            cut = GridRect{m_col, m_row, m_col, m_row};
            if (m_rowSelect) {
                cut.left = m_fixedCols;
                cut.right = m_colCount - 1;
            }
        }
        // Any empty result is stored as the default GridRect, the same value clearSelection
        // stores.
        if (cut.isEmpty())
            cut = GridRect{};
        setSelectionInternal(cut);
    }

    const int oldTop = m_topRow;
    // The top row is kept between the first scrolled row and maxTopRow.
    m_topRow = std::clamp(m_topRow, m_fixedRows, std::max(m_fixedRows, maxTopRow()));
    if (m_topRow != oldTop)
        emit topRowChanged(m_topRow);
    // Signals go out only after every value is settled, each compared with its value on entry.
    if (m_col != oldCol || m_row != oldRow)
        emit currentChanged(m_col, m_row);
}

// ---- Cells -------------------------------------------------------------------

QString StringGridModel::cell(int col, int row) const
{
    // A position that inGrid rejects reads as an empty string.
    if (!inGrid(col, row))
        return QString();
    return m_cells[static_cast<std::size_t>(index(col, row))];
}

void StringGridModel::setCell(int col, int row, const QString &text)
{
    if (!inGrid(col, row))
        return;
    QString &c = m_cells[static_cast<std::size_t>(index(col, row))];
    // Writing the same text emits nothing.
    if (c == text)
        return;
    c = text;
    emit cellsChanged();
}

QStringList StringGridModel::rowTexts(int row) const
{
    QStringList texts;
    texts.reserve(m_colCount);
    // A row outside the grid still gives m_colCount empty strings.
    for (int c = 0; c < m_colCount; ++c)
        texts.append(cell(c, row));
    return texts;
}

void StringGridModel::clearColumn(int col)
{
    // Clearing starts at row 0, so the text of the fixed rows in that column is cleared too.
    clearCells(col, 0, m_rowCount - 1);
}

void StringGridModel::clearCells(int col, int fromRow, int toRow)
{
    if (col < 0 || col >= m_colCount)
        return;
    // Row bounds are clipped to the grid. A fromRow after toRow clears nothing, and cellsChanged
    // goes out once, and only if some cell held text.
    fromRow = std::max(fromRow, 0);
    toRow = std::min(toRow, m_rowCount - 1);
    bool changed = false;
    for (int r = fromRow; r <= toRow; ++r) {
        QString &c = m_cells[static_cast<std::size_t>(index(col, r))];
        if (!c.isEmpty()) {
            c.clear();
            changed = true;
        }
    }
    if (changed)
        emit cellsChanged();
}

// ---- Geometry ------------------------------------------------------------------

int StringGridModel::colWidth(int col) const
{
    if (col < 0 || col >= m_colCount)
        return 0;
    return m_colWidths[static_cast<std::size_t>(col)];
}

void StringGridModel::setColWidth(int col, int width)
{
    if (col < 0 || col >= m_colCount)
        return;
    // Negative widths become 0, and a change emits only shapeChanged, since the cells are
    // untouched.
    width = std::max(width, 0);
    int &w = m_colWidths[static_cast<std::size_t>(col)];
    if (w == width)
        return;
    w = width;
    emit shapeChanged();
}

void StringGridModel::setRowHeight(int height)
{
    // One height serves every row, and it is at least 1.
    height = std::max(height, 1);
    if (height == m_rowHeight)
        return;
    m_rowHeight = height;
    emit shapeChanged();
}

// ---- Options ---------------------------------------------------------------------

void StringGridModel::setRowSelect(bool on)
{
    if (on == m_rowSelect)
        return;
    m_rowSelect = on;
    // A shown selection is rebuilt at once: switching on widens it to whole rows, and switching
    // off narrows it to the rectangle from anchor to current. An empty selection stays empty.
    if (!m_selection.isEmpty())
        selectFromAnchor();
}

void StringGridModel::setRangeSelect(bool on)
{
    if (on == m_rangeSelect)
        return;
    m_rangeSelect = on;
    // Switching off pulls the anchor onto the current cell, so a shown selection shrinks to that
    // cell or its row. Switching on changes nothing until the next move.
    if (!on) {
        m_anchorCol = m_col;
        m_anchorRow = m_row;
        if (!m_selection.isEmpty())
            selectFromAnchor();
    }
}

// ---- Current cell, selection, scrolling ---------------------------------------------

void StringGridModel::setSelectionInternal(const GridRect &rect)
{
    // The one place selectionChanged is emitted, and only for a real change.
    if (rect == m_selection)
        return;
    m_selection = rect;
    emit selectionChanged();
}

void StringGridModel::selectFromAnchor()
{
    // With no current cell there is no selection.
    if (m_col < 0 || m_row < 0) {
        setSelectionInternal(GridRect{});
        return;
    }
    GridRect r;
    if (m_rangeSelect) {
        // The rectangle spans anchor and current in either order: anchor (2, 3) and current (4, 1)
        // give columns 2 .. 4 and rows 1 .. 3.
        r.left = std::min(m_anchorCol, m_col);
        r.right = std::max(m_anchorCol, m_col);
        r.top = std::min(m_anchorRow, m_row);
        r.bottom = std::max(m_anchorRow, m_row);
    } else {
        r = GridRect{m_col, m_row, m_col, m_row};
    }
    if (m_rowSelect) {
        r.left = m_fixedCols;
        r.right = m_colCount - 1;
    }
    setSelectionInternal(r);
}

void StringGridModel::moveCurrent(int col, int row, bool moveAnchor)
{
    // No clamping here: every caller in this file passes a position it has already checked or
    // clamped.
    const bool changed = col != m_col || row != m_row;
    m_col = col;
    m_row = row;
    // Without range select the anchor always follows, so the selection is just the current cell or
    // its row.
    if (moveAnchor || !m_rangeSelect) {
        m_anchorCol = col;
        m_anchorRow = row;
    }
    // The selection and the top row are settled before currentChanged, so its listeners see both
    // already updated.
    selectFromAnchor();
    scrollIntoView(row);
    if (changed)
        emit currentChanged(m_col, m_row);
}

void StringGridModel::setRow(int row)
{
    setCurrentCell(m_col, row);
}

void StringGridModel::setCol(int col)
{
    setCurrentCell(col, m_row);
}

void StringGridModel::setCurrentCell(int col, int row)
{
    if (!hasScrolledCell())
        return;
    // Clamps the position into the scrolled area and emits clicked even when the cell did not
    // change. setRow and setCol come through here and keep the other coordinate.
    moveCurrent(clampCol(col), clampRow(row), true);
    emit clicked();
}

void StringGridModel::setSelection(const GridRect &rect)
{
    // Reversed corners are swapped and the rectangle is cut to the scrolled area, while the
    // current cell and anchor stay where they are. With one fixed column, left 5 and right 0
    // become columns 1 .. 5.
    GridRect r = rect;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    r.left = std::max(r.left, m_fixedCols);
    r.top = std::max(r.top, m_fixedRows);
    r.right = std::min(r.right, m_colCount - 1);
    r.bottom = std::min(r.bottom, m_rowCount - 1);
    if (r.isEmpty()) {
        clearSelection();
        return;
    }
    if (m_rowSelect) {
        r.left = m_fixedCols;
        r.right = m_colCount - 1;
    }
    setSelectionInternal(r);
}

void StringGridModel::clearSelection()
{
    setSelectionInternal(GridRect{});
}

bool StringGridModel::multiRowSelection() const
{
    // True only when the selection covers two rows or more.
    return !m_selection.isEmpty() && m_selection.top != m_selection.bottom;
}

int StringGridModel::visibleRowCount() const
{
    return m_visibleRows;
}

int StringGridModel::maxTopRow() const
{
    // While the view's row count is unknown (-1), the top row cannot move past the first scrolled
    // row.
    if (m_visibleRows < 0)
        return m_fixedRows;
    // A count of 0 counts as 1. With 20 rows, 1 fixed and 5 visible the result is 15, so rows 15
    // .. 19 fill the view.
    const int shown = std::max(m_visibleRows, 1);
    return std::max(m_fixedRows, m_rowCount - shown);
}

void StringGridModel::setTopRow(int row)
{
    const int top = std::clamp(row, m_fixedRows, maxTopRow());
    if (top == m_topRow)
        return;
    m_topRow = top;
    emit topRowChanged(m_topRow);
}

void StringGridModel::setVisibleRowCount(int rows)
{
    // Values under -1 become -1 (unknown). The top row is pulled back into range when the count
    // grows or becomes unknown.
    rows = std::max(rows, -1);
    if (rows == m_visibleRows)
        return;
    m_visibleRows = rows;
    const int top = std::clamp(m_topRow, m_fixedRows, maxTopRow());
    if (top != m_topRow) {
        m_topRow = top;
        emit topRowChanged(m_topRow);
    }
}

void StringGridModel::scrollIntoView(int row)
{
    // A row of -1 (no current cell) leaves the scrolling alone.
    if (row < 0)
        return;
    int top = m_topRow;
    // A row above the view becomes the top row, and a row below it becomes the last one shown:
    // with top 3 and 5 visible rows, row 9 gives top 5. With an unknown count the view only
    // scrolls upward.
    if (row < top)
        top = row;
    else if (m_visibleRows >= 0 && row >= top + std::max(m_visibleRows, 1))
        top = row - std::max(m_visibleRows, 1) + 1;
    setTopRow(top);
}

// ---- User input ---------------------------------------------------------------------

void StringGridModel::pressCell(int col, int row, bool extend)
{
    // Cleared first, so a press on a fixed cell or outside the grid also ends any drag begun
    // earlier.
    m_pressed = false;
    if (!inGrid(col, row) || col < m_fixedCols || row < m_fixedRows)
        return;
    m_pressed = true;
    // With extend and range select the anchor stays put, for a shift-click span; otherwise the
    // anchor moves to the pressed cell.
    moveCurrent(col, row, !(extend && m_rangeSelect));
}

void StringGridModel::dragToCell(int col, int row)
{
    if (!m_pressed || !hasScrolledCell())
        return;
    // Dragging past the edges or over fixed cells pins the current cell to the nearest scrolled
    // cell. In range select mode the anchor stays; without it the single selected cell follows.
    col = clampCol(col);
    row = clampRow(row);
    if (col == m_col && row == m_row)
        return;
    moveCurrent(col, row, !m_rangeSelect);
}

void StringGridModel::releaseClick()
{
    if (!m_pressed)
        return;
    m_pressed = false;
    // One clicked per accepted press, emitted on release.
    emit clicked();
}

void StringGridModel::keyMoveTo(int col, int row, bool extend)
{
    if (!hasScrolledCell())
        return;
    // A key ends any mouse press, so a later release emits no clicked.
    m_pressed = false;
    const int c = clampCol(col);
    const int r = clampRow(row);
    const bool moved = c != m_col || r != m_row;
    const bool hidden = m_selection.isEmpty();
    moveCurrent(c, r, !(extend && m_rangeSelect));
    // clicked goes out when the cell moved or when no selection was shown before, so a key at the
    // grid's edge stays silent unless it brings the selection back.
    if (moved || hidden)
        emit clicked();
}

} // namespace platform
