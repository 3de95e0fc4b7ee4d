#pragma once
// A string grid on screen: shows a StringGridModel with its fixed rows and
// columns always in place (the fixed rows stay at the top while the other
// rows scroll), highlights the selection, draws a focus frame on the
// current cell (or row) while it has the focus, and turns the mouse and
// the cursor keys into the model's user calls (see StringGridModel.h for
// clicked(), the one signal for a click and for a move from code).
//
// Cells are drawn like the grids of the Windows program: every column is
// its width plus a one-pixel grid line, every row the row height plus one;
// fixed cells in the button face colour; text left-aligned, two pixels in.
// Only rows scroll (whole rows at a time); columns that do not fit are cut
// at the right edge. The frame is two pixels wide on each side.
//
// The view has no key bindings of its own besides the cursor keys (no
// select-all, no copy): the window gives those to the keys it chooses.
// Focus leaving for another control (not for a popup menu or another
// window) emits exited().

#include "platform/widgets/StringGridModel.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>

namespace platform {

class StringGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ScrollBars { None, Vertical };
    static constexpr int FrameWidth = 2;
    // The text of a cell starts this far right of the cell's left edge.
    static constexpr int TextIndent = 2;

    explicit StringGridView(QWidget *parent = nullptr);

    // The grid's data; it lives as long as the view.
    StringGridModel &model() { return *m_model; }
    const StringGridModel &model() const { return *m_model; }

    // Vertical: a scroll bar while not all rows fit. None: never one.
    void setScrollBars(ScrollBars bars);
    ScrollBars scrollBars() const { return m_scrollBars; }
    // Off: the wheel is swallowed, neither scrolling nor moving anything.
    void setWheelScrolls(bool on) { m_wheelScrolls = on; }
    bool wheelScrolls() const { return m_wheelScrolls; }
    // On: the column borders in the fixed rows can be dragged.
    void setColSizing(bool on);
    bool colSizing() const { return m_colSizing; }

    // Where a cell lies in the viewport; empty when it is not shown.
    QRect cellRect(int col, int row) const;
    // The cell under a viewport point, (-1, -1) for none.
    QPoint cellAt(QPoint viewportPos) const;
    // Width the view needs to show every column (frame included).
    int contentWidth() const;

signals:
    void exited();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int colLeft(int col) const;
    int rowTop(int row) const; // -1 for a scrolled row above the top row
    int fixedRowsHeight() const;
    int resizeBorderAt(QPoint pos) const;
    void updateScrolling();
    void repaint_();

    StringGridModel *m_model;
    ScrollBars m_scrollBars = ScrollBars::Vertical;
    bool m_wheelScrolls = true;
    bool m_colSizing = false;
    int m_resizingCol = -1;
    int m_wheelRemainder = 0;
    bool m_syncingBar = false;
};

} // namespace platform
