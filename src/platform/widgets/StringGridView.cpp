/*
 * Draws a StringGridModel in a scroll area and turns mouse, wheel and key input into the model's
 * user calls. The view creates the model as its own child, repaints when cells, the selection or
 * the current cell change, and reruns updateScrolling when the shape or the top row changes.
 * Columns are laid out as width plus one grid-line pixel and rows as height plus one. Fixed rows
 * sit at the top and scrolled rows follow from topRow. The vertical bar's value is the top row
 * itself: scrollContentsBy writes it back to the model, except while updateScrolling is setting
 * the bar.
 */
#include "platform/widgets/StringGridView.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace {

// A press within 3 pixels of a column's right border grabs it; with a first column 64 wide, the
// border is at x=64, so x 61..67 counts.
constexpr int kResizeGrip = 3; // pixels either side of a column border
// Grid-line colour for scrolled cells; fixed cells take the palette's Mid colour.
const QColor kBodyLine(192, 192, 192);

} // namespace

StringGridView::StringGridView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_model(new StringGridModel(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(FrameWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);

    // Cell, selection and current-cell changes only repaint; the shape and top-row signals also
    // change the visible rows and the bar's range.
    connect(m_model, &StringGridModel::cellsChanged, this, &StringGridView::repaint_);
    connect(m_model, &StringGridModel::selectionChanged, this, &StringGridView::repaint_);
    connect(m_model, &StringGridModel::currentChanged, this, &StringGridView::repaint_);
    connect(m_model, &StringGridModel::shapeChanged, this, &StringGridView::updateScrolling);
    connect(m_model, &StringGridModel::topRowChanged, this, &StringGridView::updateScrolling);
    // Sets the model's visible row count from the starting viewport height.
    updateScrolling();
}

void StringGridView::repaint_()
{
    viewport()->update();
}

void StringGridView::setScrollBars(ScrollBars bars)
{
    m_scrollBars = bars;
    setVerticalScrollBarPolicy(bars == ScrollBars::Vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    updateScrolling();
}

void StringGridView::setColSizing(bool on)
{
    m_colSizing = on;
    // Tracking delivers moves without a pressed button, which mouseMoveEvent needs to switch to
    // the split cursor over a border.
    viewport()->setMouseTracking(on);
    if (!on)
        viewport()->unsetCursor();
}

// ---- Geometry ------------------------------------------------------------------

int StringGridView::colLeft(int col) const
{
    // Each earlier column adds its width plus its grid line; widths 64 and 64 give colLeft(2) =
    // 130, and colLeft(colCount) is the whole table width.
    int x = 0;
    for (int c = 0; c < col; ++c)
        x += m_model->colWidth(c) + 1;
    return x;
}

int StringGridView::fixedRowsHeight() const
{
    return m_model->fixedRows() * (m_model->rowHeight() + 1);
}

// Fixed rows keep their place whatever the scrolling; a scrolled row is placed by its distance
// from topRow. With one fixed row, height 24 and topRow 5, row 7 lies at 25 + 2*25 = 75.
int StringGridView::rowTop(int row) const
{
    const int step = m_model->rowHeight() + 1;
    if (row < m_model->fixedRows())
        return row * step;
    if (row < m_model->topRow())
        return -1;
    return fixedRowsHeight() + (row - m_model->topRow()) * step;
}

QRect StringGridView::cellRect(int col, int row) const
{
    const StringGridModel &m = *m_model;
    if (col < 0 || row < 0 || col >= m.colCount() || row >= m.rowCount())
        return QRect();
    const int y = rowTop(row);
    // A row that is only partly shown at the bottom still gets its full rectangle; only rows
    // starting below the viewport are empty. The same holds for columns at the right edge.
    if (y < 0 || y >= viewport()->height())
        return QRect();
    const int x = colLeft(col);
    if (x >= viewport()->width())
        return QRect();
    return QRect(x, y, m.colWidth(col), m.rowHeight());
}

QPoint StringGridView::cellAt(QPoint pos) const
{
    const StringGridModel &m = *m_model;
    if (pos.x() < 0 || pos.y() < 0)
        return QPoint(-1, -1);
    int col = -1;
    int x = 0;
    // The grid line right of a column counts as part of that column; a point right of the last
    // column gives no cell.
    for (int c = 0; c < m.colCount(); ++c) {
        const int w = m.colWidth(c) + 1;
        if (pos.x() < x + w) {
            col = c;
            break;
        }
        x += w;
    }
    if (col < 0)
        return QPoint(-1, -1);
    const int step = m.rowHeight() + 1;
    int row;
    // With step 25, one fixed row and topRow 4, y = 60 gives 4 + 35 / 25 = row 5.
    if (pos.y() < fixedRowsHeight())
        row = pos.y() / step;
    else
        row = m.topRow() + (pos.y() - fixedRowsHeight()) / step;
    if (row >= m.rowCount())
        return QPoint(-1, -1);
    return QPoint(col, row);
}

int StringGridView::contentWidth() const
{
    // The frame is added on both sides.
    return colLeft(m_model->colCount()) + 2 * frameWidth();
}

void StringGridView::updateScrolling()
{
    const int step = m_model->rowHeight() + 1;
    // Whole rows fitting under the fixed rows: viewport 130 high, fixed height 25, step 25 gives
    // 105 / 25 = 4. This is set before the bar's range because maxTopRow depends on it.
    const int rest = viewport()->height() - fixedRowsHeight();
    m_model->setVisibleRowCount(std::max(0, rest / step));

    // setRange and setValue can call scrollContentsBy; the flag stops that from writing a
    // half-updated value back into the model.
    m_syncingBar = true;
    QScrollBar *bar = verticalScrollBar();
    // The range starts at the first scrolled row because the bar's value is used directly as the
    // top row.
    bar->setRange(m_model->fixedRows(), m_model->maxTopRow());
    bar->setPageStep(std::max(1, m_model->visibleRowCount()));
    bar->setSingleStep(1);
    bar->setValue(m_model->topRow());
    m_syncingBar = false;
    viewport()->update();
}

void StringGridView::scrollContentsBy(int, int)
{
    if (m_syncingBar)
        return;
    // The pixel deltas are ignored; only the bar's value, a row number, matters.
    m_model->setTopRow(verticalScrollBar()->value());
    viewport()->update();
}

void StringGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new height changes how many rows fit, so the range and page step are redone.
    updateScrolling();
}

// ---- Drawing ---------------------------------------------------------------------

void StringGridView::paintEvent(QPaintEvent *)
{
    const StringGridModel &m = *m_model;
    QPainter p(viewport());
    const QPalette &pal = palette();
    const int vw = viewport()->width();
    const int vh = viewport()->height();
    const int step = m.rowHeight() + 1;
    const GridRect sel = m.selection();

    auto drawRow = [&](int row, int y) {
        int x = 0;
        for (int c = 0; c < m.colCount() && x < vw; ++c) {
            const int w = m.colWidth(c);
            const QRect r(x, y, w, m.rowHeight());
            // A cell counts as fixed if either its column or its row is fixed; only non-fixed
            // cells can show the selection highlight.
            const bool fixed = c < m.fixedCols() || row < m.fixedRows();
            QColor back = pal.color(QPalette::Active, QPalette::Base);
            QColor fore = pal.color(QPalette::Active, QPalette::Text);
            if (fixed) {
                back = pal.color(QPalette::Active, QPalette::Button);
                fore = pal.color(QPalette::Active, QPalette::ButtonText);
            } else if (sel.contains(c, row)) {
                back = pal.color(QPalette::Active, QPalette::Highlight);
                fore = pal.color(QPalette::Active, QPalette::HighlightedText);
            }
            p.fillRect(r, back);
            const QString text = m.cell(c, row);
            if (!text.isEmpty()) {
                p.save();
                p.setClipRect(r);
                p.setPen(fore);
                // Text is clipped to its cell, so long text is cut rather than running into the
                // next column.
                p.drawText(r.adjusted(TextIndent, 0, 0, 0),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
                p.restore();
            }
            // The grid line right of the cell and below it.
            const QColor line = fixed ? pal.color(QPalette::Active, QPalette::Mid) : kBodyLine;
            p.setPen(line);
            // The grid lines sit in the one-pixel gap after the cell, which is why x advances by w
            // + 1.
            p.drawLine(x + w, y, x + w, y + m.rowHeight());
            p.drawLine(x, y + m.rowHeight(), x + w, y + m.rowHeight());
            x += w + 1;
        }
    };

    // Fixed rows are drawn first at their fixed places. Scrolled rows are drawn from topRow until
    // the viewport bottom; rows between the fixed ones and topRow are not drawn.
    for (int r = 0; r < m.fixedRows(); ++r)
        drawRow(r, r * step);
    int y = fixedRowsHeight();
    for (int r = m.topRow(); r < m.rowCount() && y < vh; ++r, y += step)
        drawRow(r, y);

    // The focus frame on the current cell, or the current row.
    if (hasFocus() && !sel.isEmpty() && m.col() >= 0 && m.row() >= 0) {
        QRect focus = cellRect(m.col(), m.row());
        if (m.rowSelect() && focus.isValid()) {
            // With row selection the frame runs from the first scrolled column to the table's
            // right edge.
            const int left = colLeft(m.fixedCols());
            const int right = colLeft(m.colCount()) - 1;
            focus = QRect(left, focus.top(), right - left, focus.height());
        }
        if (focus.isValid()) {
            QStyleOptionFocusRect opt;
            opt.initFrom(this);
            opt.rect = focus;
            opt.backgroundColor = pal.color(QPalette::Active, QPalette::Highlight);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
        }
    }
}

// ---- Mouse -------------------------------------------------------------------------

// The column whose right border lies under pos in the fixed rows, or -1.
int StringGridView::resizeBorderAt(QPoint pos) const
{
    // Only the fixed rows offer borders, and only while column sizing is on.
    if (!m_colSizing || pos.y() < 0 || pos.y() >= fixedRowsHeight())
        return -1;
    int x = 0;
    for (int c = 0; c < m_model->colCount(); ++c) {
        x += m_model->colWidth(c);
        // Columns are checked from the left, so where two borders lie within the grip of the
        // pointer, the left column wins.
        if (std::abs(pos.x() - x) <= kResizeGrip)
            return c;
        x += 1;
    }
    return -1;
}

void StringGridView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    m_resizingCol = resizeBorderAt(pos);
    // A press that grabs a border does not touch the current cell or the selection.
    if (m_resizingCol >= 0)
        return;
    const QPoint cell = cellAt(pos);
    m_model->pressCell(cell.x(), cell.y(), (event->modifiers() & Qt::ShiftModifier) != 0);
}

void StringGridView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        if (m_colSizing) {
            if (resizeBorderAt(pos) >= 0)
                viewport()->setCursor(Qt::SplitHCursor);
            else
                viewport()->unsetCursor();
        }
        return;
    }
    if (m_resizingCol >= 0) {
        // The new width is the pointer's distance from the column's left edge; column 1 starting
        // at 65 with the pointer at 150 gives 85.
        m_model->setColWidth(m_resizingCol, pos.x() - colLeft(m_resizingCol));
        return;
    }
    // Dragging past the top or the bottom scrolls one row at a time.
    const StringGridModel &m = *m_model;
    // The pointer's x is clamped into the columns that are shown, so dragging beside the grid
    // still picks a column.
    const int x = std::clamp(pos.x(), 0, std::max(0, std::min(viewport()->width(), colLeft(m.colCount())) - 1));
    int row;
    // Over the fixed rows the target is one row above topRow; below the viewport it is one row
    // past the rows that fit. The model then scrolls by one row per move.
    if (pos.y() < fixedRowsHeight())
        row = m.topRow() - 1;
    else if (pos.y() >= viewport()->height())
        row = m.topRow() + std::max(1, m.visibleRowCount());
    else
        row = cellAt(QPoint(x, pos.y())).y();
    const int col = cellAt(QPoint(x, fixedRowsHeight())).x();
    // cellAt gives -1 under the last row, so a drag there targets the last row.
    if (row < 0)
        row = m.rowCount() - 1;
    m_model->dragToCell(col, row);
}

void StringGridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    // Ending a resize does not count as a click.
    if (m_resizingCol >= 0) {
        m_resizingCol = -1;
        return;
    }
    m_model->releaseClick();
}

void StringGridView::wheelEvent(QWheelEvent *event)
{
    // The event is always accepted, so the wheel never reaches a parent, even when scrolling is
    // off.
    event->accept();
    if (!m_wheelScrolls)
        return;
    // Small deltas add up until they reach a whole notch of 120. For example, 40 + 40 + 50 gives
    // one notch with 10 left over; each notch moves the top row by three, with upward turns
    // lowering it.
    m_wheelRemainder += event->angleDelta().y();
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder -= notches * 120;
    if (notches != 0)
        m_model->setTopRow(m_model->topRow() - 3 * notches);
}

// ---- Keyboard and focus ----------------------------------------------------------------

void StringGridView::keyPressEvent(QKeyEvent *event)
{
    StringGridModel &m = *m_model;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool extend = (mods & Qt::ShiftModifier) != 0;
    const bool ctrl = (mods & Qt::ControlModifier) != 0;
    if (mods & Qt::AltModifier) {
        event->ignore();
        return;
    }
    // When the view has not set the visible count (-1) or no row fits, a page is one row.
    const int page = std::max(1, m.visibleRowCount() > 0 ? m.visibleRowCount() : 1);
    const int col = m.col();
    const int row = m.row();
    switch (event->key()) {
    case Qt::Key_Up:
        m.keyMoveTo(col, row - 1, extend);
        break;
    case Qt::Key_Down:
        m.keyMoveTo(col, row + 1, extend);
        break;
    case Qt::Key_PageUp:
        m.keyMoveTo(col, row - page, extend);
        break;
    case Qt::Key_PageDown:
        m.keyMoveTo(col, row + page, extend);
        break;
    case Qt::Key_Home:
        // With Ctrl or row selection, Home goes to the first scrolled row in the same column;
        // otherwise it goes to the first scrolled column in the same row.
        if (ctrl || m.rowSelect())
            m.keyMoveTo(col, m.fixedRows(), extend);
        else
            m.keyMoveTo(m.fixedCols(), row, extend);
        break;
    case Qt::Key_End:
        if (ctrl || m.rowSelect())
            m.keyMoveTo(col, m.rowCount() - 1, extend);
        else
            m.keyMoveTo(m.colCount() - 1, row, extend);
        break;
    case Qt::Key_Left:
        // With row selection, Left and Right are ignored and passed on to the parent.
        if (m.rowSelect()) {
            event->ignore();
            return;
        }
        m.keyMoveTo(col - 1, row, extend);
        break;
    case Qt::Key_Right:
        if (m.rowSelect()) {
            event->ignore();
            return;
        }
        m.keyMoveTo(col + 1, row, extend);
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void StringGridView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The focus frame depends on hasFocus, so a focus change needs a repaint.
    viewport()->update();
}

void StringGridView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
    // Focus going to a popup, another window or the menu bar does not count as leaving the grid;
    // any other reason emits exited().
    switch (event->reason()) {
    case Qt::PopupFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::MenuBarFocusReason:
        break;
    default:
        emit exited();
        break;
    }
}

} // namespace platform
