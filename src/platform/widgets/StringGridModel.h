#pragma once
// The data of a string grid: a table of texts with fixed (header) rows and
// columns at the top and the left, the current cell, one selected
// rectangle, the first scrolled row shown and the column widths. It knows
// nothing of widgets (Qt Core only), so every rule of the grids can be
// checked without a window; StringGridView shows it and turns the mouse
// and the keyboard into calls of the "user" functions below.
//
// Coordinates are (column, row), counted from 0 including the fixed ones.
// The current cell always lies in the scrolled part (column >= fixedCols,
// row >= fixedRows) as long as that part has a cell; it is (-1, -1) when it
// has none.
//
// Selection: one rectangle, all four sides inclusive. With row selection
// the rectangle spans every scrolled column. With range selection the
// user extends it from an anchor (Shift with the mouse or the cursor keys,
// or dragging); without it the selection is always the current cell (or
// row). clearSelection() leaves the empty rectangle (-1, -1, -1, -1): no
// cell is highlighted, the current cell stays; the next move selects
// again. Ctrl does not make a second rectangle: a Ctrl click is a click.
//
// clicked() is the one signal for "the user (or the program) chose a
// cell": it fires after a mouse click on a scrolled cell (also on the
// current one), after every move of the current cell by the cursor keys,
// and after setRow()/setCol()/setCurrentCell() from code, also when the
// cell does not change. Handlers connected to it therefore always see the
// cell that is highlighted. Changes of the counts that push the current
// cell back inside the grid do not fire it (currentChanged() tells them).

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform {

struct GridRect {
    int left = -1;
    int top = -1;
    int right = -1;
    int bottom = -1;

    bool isEmpty() const { return left < 0 || top < 0 || right < left || bottom < top; }
    bool contains(int col, int row) const
    {
        return !isEmpty() && col >= left && col <= right && row >= top && row <= bottom;
    }
    friend bool operator==(const GridRect &, const GridRect &) = default;
};

class StringGridModel : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultColWidth = 64;
    static constexpr int DefaultRowHeight = 24;

    explicit StringGridModel(QObject *parent = nullptr);

    // ---- Shape ---------------------------------------------------------
    int colCount() const { return m_colCount; }
    int rowCount() const { return m_rowCount; }
    // Counts below 1 become 1. Cells outside the new shape are dropped;
    // the fixed counts, the current cell, the selection and the top row
    // are brought back inside.
    void setColCount(int count);
    void setRowCount(int count);
    int fixedCols() const { return m_fixedCols; }
    int fixedRows() const { return m_fixedRows; }
    // At most the count (a grid may have no scrolled column or row).
    void setFixedCols(int count);
    void setFixedRows(int count);

    // ---- Cells -----------------------------------------------------------
    // Empty for a cell outside the grid.
    QString cell(int col, int row) const;
    // Ignored for a cell outside the grid.
    void setCell(int col, int row, const QString &text);
    // The texts of one row, columns 0 .. colCount()-1 (empty outside).
    QStringList rowTexts(int row) const;
    // Empties every cell of a column, or of the rows from..to of a column.
    void clearColumn(int col);
    void clearCells(int col, int fromRow, int toRow);

    // ---- Geometry (pixels, without the one-pixel grid line) ---------------
    int colWidth(int col) const;
    void setColWidth(int col, int width);
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height);

    // ---- Options ---------------------------------------------------------
    bool rowSelect() const { return m_rowSelect; }
    void setRowSelect(bool on);
    bool rangeSelect() const { return m_rangeSelect; }
    void setRangeSelect(bool on);

    // ---- Current cell, selection, scrolling --------------------------------
    int row() const { return m_row; }
    int col() const { return m_col; }
    // Moves the current cell as a click on it would (the selection becomes
    // that cell or row, the grid scrolls to show it) and fires clicked().
    // A row or column outside the scrolled part is brought inside.
    void setRow(int row);
    void setCol(int col);
    void setCurrentCell(int col, int row);

    // The selected rectangle (empty: nothing highlighted).
    GridRect selection() const { return m_selection; }
    // Selects a rectangle without moving the current cell; it is cut to the
    // scrolled part (and widened to whole rows with row selection).
    void setSelection(const GridRect &rect);
    // The empty rectangle: nothing highlighted, the current cell stays.
    void clearSelection();
    // True when the selection spans more than one row.
    bool multiRowSelection() const;

    // First scrolled row shown under the fixed rows.
    int topRow() const { return m_topRow; }
    void setTopRow(int row);
    // Scrolled rows that fit wholly under the fixed rows; the view sets it
    // (-1, the default, means "all of them": nothing scrolls).
    int visibleRowCount() const;
    void setVisibleRowCount(int rows);
    // The largest top row that still fills the visible rows.
    int maxTopRow() const;

    // ---- User input (the view calls these) --------------------------------
    // A mouse press on a cell: a scrolled cell becomes current; with extend
    // (Shift) and range selection the selection grows from the anchor. No
    // signal but currentChanged/selectionChanged; the click fires on release.
    void pressCell(int col, int row, bool extend);
    // Dragging with the button held over a cell: with range selection the
    // selection grows from the anchor, otherwise the cell becomes current.
    void dragToCell(int col, int row);
    // The button was released after a press on a scrolled cell.
    void releaseClick();
    // A cursor key: moves the current cell to (col, row) brought inside,
    // extends the selection with extend and range selection, scrolls it into
    // view and fires clicked().
    void keyMoveTo(int col, int row, bool extend);

signals:
    void cellsChanged();
    void shapeChanged();     // counts, fixed counts, widths, row height
    void selectionChanged();
    void topRowChanged(int topRow);
    void currentChanged(int col, int row);
    void clicked();

private:
    int index(int col, int row) const { return row * m_colCount + col; }
    bool inGrid(int col, int row) const
    {
        return col >= 0 && row >= 0 && col < m_colCount && row < m_rowCount;
    }
    bool hasScrolledCell() const { return m_fixedCols < m_colCount && m_fixedRows < m_rowCount; }
    int clampCol(int col) const;
    int clampRow(int row) const;
    void reshape(int cols, int rows);
    void fixUpAfterShape();
    // Moves the current cell (no click); with moveAnchor the anchor follows.
    void moveCurrent(int col, int row, bool moveAnchor);
    void selectFromAnchor();
    void setSelectionInternal(const GridRect &rect);
    void scrollIntoView(int row);

    int m_colCount = 5;
    int m_rowCount = 5;
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    std::vector<QString> m_cells;
    std::vector<int> m_colWidths;
    int m_rowHeight = DefaultRowHeight;
    bool m_rowSelect = false;
    bool m_rangeSelect = false;
    int m_col = 1;
    int m_row = 1;
    int m_anchorCol = 1;
    int m_anchorRow = 1;
    GridRect m_selection{1, 1, 1, 1};
    int m_topRow = 1;
    int m_visibleRows = -1;
    bool m_pressed = false;
};

} // namespace platform
