#pragma once
// Where the reference-table editors' grid and buttons go: the grid in
// Panel1 at the top, below it the six buttons in three columns of two
// (from / to the device at the left, from / to a file beside them, Default
// over Close at the right), all six of one width that fits the widest text.
// On a screen too low for the whole grid, the grid shows as many rows as
// fit and scrolls; the buttons stay under it.

#include <QRect>
#include <QSize>

namespace reftables {

struct EditorLayoutInput {
    int gridWidth = 0;        // the grid's width with every column (frame included)
    int gridHeight = 0;       // the grid's height with every row (frame included)
    int fixedHeight = 0;      // the frame and the fixed rows: the part of gridHeight that never scrolls
    int rowStep = 0;          // one scrolled row with its grid line
    int windowWidthExtra = 0; // client width beyond Panel1
    int designButtonWidth = 0;
    int neededButtonWidth = 0; // the widest button text's need (the buttons' size hints)
    QSize room;               // the largest client area the screen leaves; empty: no limit
    int scrollBarExtent = 0;
};

struct EditorLayout {
    QSize Client;
    QRect Panel;
    QRect Grid; // in Panel1
    bool GridScrolls = false;
    QRect FromDevice;
    QRect ToDevice;
    QRect FromFile;
    QRect ToFile;
    QRect Default;
    QRect Close;
};

EditorLayout ComputeEditorLayout(const EditorLayoutInput &in);

} // namespace reftables
