#pragma once
// The clipboard copies of the three grids: table 1 whole, the selected
// rows of table 1, table 2 whole and the coefficient table whole.
//
// Public API (namespace tablecopy):
//   GridText(grid)            every row, fixed rows included
//   GridBlockText(grid, rect) the rows top..bottom, columns left..right
//   SelectedBlockText(grid)   the selection, or the current row alone
//   CopyText(kind, grid)      the text one of the four copies puts
//   StatusEntry(kind)         its status text (entry of the text table)
//   PutTextOnClipboard(text)  replaces the clipboard's contents
//
// Text layout: fields separated by one TAB, every line (the last one too)
// ended by CR LF, each cell exactly as the grid shows it; nothing quoted
// or escaped (the table fill already made TAB and line breaks in names
// blanks). The text is built whole before the clipboard is touched.

#include "platform/widgets/StringGridModel.h"

#include <QString>

namespace tablecopy {

enum class TableCopy {
    Table1,      // ACopyTable1:      table 1, all rows
    BlockTable1, // ACopyBlockTable1: table 1, the selected rows
    Table2,      // ACopyTable2:      table 2, all rows
    Coef,        // ACopyTable3:      the coefficient table
};

QString GridText(const platform::StringGridModel &grid);
// Rows and columns inside the grid only; an empty rectangle gives "".
QString GridBlockText(const platform::StringGridModel &grid, const platform::GridRect &block);
// The selection; with nothing selected, the current row (with row
// selection, else the current cell).
QString SelectedBlockText(const platform::StringGridModel &grid);

QString CopyText(TableCopy kind, const platform::StringGridModel &grid);
// 93 "Table 1 data copied to clipboard", 92 "The highlighted data is
// copied to the clipboard.", 94 "Table 2 data copied to clipboard",
// 95 "Factor table data copied to clipboard".
int StatusEntry(TableCopy kind);

// Puts the text on the clipboard as plain Unicode text, in place of what
// was there.
void PutTextOnClipboard(const QString &text);

} // namespace tablecopy
