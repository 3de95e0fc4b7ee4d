/*
 * Builds tab-separated, CR LF-ended text from a string grid model and puts it on the clipboard.
 * CopyText chooses between the whole grid and the selection. Both paths end in GridBlockText,
 * which clamps the rectangle to the grid before walking it row by row. StatusEntry maps each copy
 * kind to the number of its status text, and PutTextOnClipboard is called only with finished text.
 */
#include "mainwindow/TableCopy.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace tablecopy {

QString GridBlockText(const platform::StringGridModel &grid, const platform::GridRect &block)
{
    // Clamped to the grid: with 11 columns and 5 rows, a block {-1, 2, 20, 9} becomes columns
    // 0..10 and rows 2..4.
    const int left = std::max(block.left, 0);
    const int top = std::max(block.top, 0);
    const int right = std::min(block.right, grid.colCount() - 1);
    const int bottom = std::min(block.bottom, grid.rowCount() - 1);
    QString text;
    // A grid with no columns or rows gives right or bottom -1, below left or top, so the result is
    // "".
    if (left > right || top > bottom)
        return text;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            // A TAB goes only between cells, so no line ends with a TAB.
            if (c > left)
                text += QLatin1Char('\t');
            text += grid.cell(c, r);
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

QString GridText(const platform::StringGridModel &grid)
{
    // Starts at 0, so fixed header rows and title columns are copied too.
    return GridBlockText(grid, platform::GridRect{0, 0, grid.colCount() - 1, grid.rowCount() - 1});
}

QString SelectedBlockText(const platform::StringGridModel &grid)
{
    platform::GridRect block = grid.selection();
    if (block.isEmpty()) {
        if (grid.row() < 0 || grid.col() < 0)
            return QString();
        // With nothing selected, the current cell is used. With whole-row selection it is widened
        // from the first non-fixed column to the last one.
        block = platform::GridRect{grid.col(), grid.row(), grid.col(), grid.row()};
        if (grid.rowSelect()) {
            block.left = grid.fixedCols();
            block.right = grid.colCount() - 1;
        }
    }
    return GridBlockText(grid, block);
}

QString CopyText(TableCopy kind, const platform::StringGridModel &grid)
{
    // Every kind but BlockTable1 copies the whole grid; which table is copied depends only on the
    // grid passed in.
    return kind == TableCopy::BlockTable1 ? SelectedBlockText(grid) : GridText(grid);
}

int StatusEntry(TableCopy kind)
{
    switch (kind) {
    case TableCopy::Table1:
        return 93;
    case TableCopy::BlockTable1:
        return 92;
    case TableCopy::Table2:
        return 94;
    case TableCopy::Coef:
        return 95;
    }
    // Reached only for a value outside the four enumerators.
    return 93;
}

void PutTextOnClipboard(const QString &text)
{
    // Without a clipboard, nothing is written.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}

} // namespace tablecopy
