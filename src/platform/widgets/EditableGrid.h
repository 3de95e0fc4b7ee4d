#pragma once
// A string grid whose scrolled cells can be edited in place, like the
// Windows grids with editing switched on: a typed character opens an edit
// field over the current cell with that character as its text, F2, Enter
// or a double click open it with the cell's text; Enter closes it, Escape
// closes it and restores the text the cell had, and moving to another cell
// (cursor up and down, a click elsewhere) or leaving the grid closes it.
// The cell's text follows the edit field as it is typed; the field takes
// the grid's font. A key the field does not use (a modifier alone, Caps
// Lock, a shortcut it does not know) travels on to the window, once.
//
// Every character typed into the grid, also the one that opens the edit
// field, goes through the key filter first (when one is set): it may pass
// the character, replace it, or refuse it (QChar() - nothing happens). It
// sees characters only: Delete and pasting from the field's menu pass it
// by, as do Escape, Tab (which leaves the grid) and the cursor keys. A
// character typed with Alt types nothing. In the edit field the control
// character of a Ctrl shortcut (Ctrl+C, Ctrl+V, ...) goes through the
// filter too: refused, the shortcut does nothing.
//
// The cell painter, when set, is called for every cell shown after the
// grid has painted it, with the cell's rectangle in viewport coordinates.

#include "platform/widgets/StringGridView.h"

#include <QRect>

#include <functional>

class QLineEdit;
class QPainter;

namespace platform {

class EditableGrid : public StringGridView {
    Q_OBJECT
public:
    // The character to pass on (possibly another one), or QChar() to
    // refuse it. The model's current cell is the cell typed into.
    using KeyFilter = std::function<QChar(QChar typed)>;
    using CellPainter = std::function<void(QPainter &painter, const QRect &rect, int col, int row)>;

    explicit EditableGrid(QWidget *parent = nullptr);

    // In-place editing of the scrolled cells (off by default).
    void setEditing(bool on);
    bool editing() const { return m_editing; }

    void setKeyFilter(KeyFilter filter) { m_keyFilter = std::move(filter); }
    void setCellPainter(CellPainter painter);

    // The edit field is shown.
    bool editorMode() const;
    // The edit field (hidden while not editing).
    QLineEdit *inplaceEditor() const { return m_editor; }
    // Opens the edit field on the current cell with the cell's text.
    void showEditor();
    // Closes it; the cell keeps what was typed.
    void hideEditor();
    // Closes it and gives the cell back the text it had when it opened.
    void cancelEditor();

signals:
    // A cell's text was changed through the edit field.
    void cellEdited(int col, int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QChar filtered(QChar typed);
    void openEditor(const QString &text);
    bool editorKey(QKeyEvent *event);
    void placeEditor();
    void editorTextEdited(const QString &text);

    QLineEdit *m_editor;
    KeyFilter m_keyFilter;
    CellPainter m_cellPainter;
    bool m_editing = false;
    int m_editCol = -1;
    int m_editRow = -1;
    QString m_originalText;
    bool m_writingCell = false;
};

} // namespace platform
