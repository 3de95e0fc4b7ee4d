#include "platform/widgets/EditableGrid.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace platform {
namespace {

// Characters that keys produce but that are no typing of their own.
bool isTypedCharacter(QChar c)
{
    return c != QChar(0x1B) && c != QChar(0x7F) && c != QChar(0);
}

} // namespace

EditableGrid::EditableGrid(QWidget *parent)
    : StringGridView(parent)
    , m_editor(new QLineEdit(viewport()))
{
    m_editor->hide();
    m_editor->setFrame(false);
    m_editor->installEventFilter(this);
    connect(m_editor, &QLineEdit::textEdited, this, &EditableGrid::editorTextEdited);
    // A cell changed from code while it is being edited: the field shows
    // the new text.
    connect(&model(), &StringGridModel::cellsChanged, this, [this] {
        if (editorMode() && !m_writingCell) {
            const QString text = model().cell(m_editCol, m_editRow);
            if (m_editor->text() != text)
                m_editor->setText(text);
        }
    });
    // The field belongs to its cell: moving away or scrolling closes it.
    connect(&model(), &StringGridModel::currentChanged, this, [this](int col, int row) {
        if (editorMode() && (col != m_editCol || row != m_editRow))
            hideEditor();
    });
    connect(&model(), &StringGridModel::topRowChanged, this, [this] { hideEditor(); });
    connect(&model(), &StringGridModel::shapeChanged, this, [this] {
        if (editorMode())
            placeEditor();
    });
}

void EditableGrid::setEditing(bool on)
{
    m_editing = on;
    if (!on)
        hideEditor();
}

void EditableGrid::setCellPainter(CellPainter painter)
{
    m_cellPainter = std::move(painter);
    viewport()->update();
}

bool EditableGrid::editorMode() const
{
    return m_editCol >= 0;
}

QChar EditableGrid::filtered(QChar typed)
{
    return m_keyFilter ? m_keyFilter(typed) : typed;
}

void EditableGrid::showEditor()
{
    const StringGridModel &m = model();
    openEditor(m.cell(m.col(), m.row()));
}

void EditableGrid::openEditor(const QString &text)
{
    if (!m_editing)
        return;
    StringGridModel &m = model();
    const int col = m.col();
    const int row = m.row();
    if (col < m.fixedCols() || row < m.fixedRows() || col >= m.colCount() || row >= m.rowCount())
        return;
    if (!editorMode())
        m_originalText = m.cell(col, row);
    m_editCol = col;
    m_editRow = row;
    // The field shows its text as the cell does.
    m_editor->setFont(font());
    placeEditor();
    m_editor->setText(text);
    m_editor->setCursorPosition(int(text.size()));
    if (text != m.cell(col, row)) {
        m_writingCell = true;
        m.setCell(col, row, text);
        m_writingCell = false;
        emit cellEdited(col, row);
    }
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
}

void EditableGrid::editorTextEdited(const QString &text)
{
    if (!editorMode())
        return;
    m_writingCell = true;
    model().setCell(m_editCol, m_editRow, text);
    m_writingCell = false;
    emit cellEdited(m_editCol, m_editRow);
}

void EditableGrid::placeEditor()
{
    const QRect r = cellRect(m_editCol, m_editRow);
    if (r.isEmpty()) {
        hideEditor();
        return;
    }
    m_editor->setGeometry(r);
}

void EditableGrid::hideEditor()
{
    if (!editorMode())
        return;
    const bool hadFocus = m_editor->hasFocus();
    m_editCol = -1;
    m_editRow = -1;
    m_editor->hide();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

void EditableGrid::cancelEditor()
{
    if (!editorMode())
        return;
    const int col = m_editCol;
    const int row = m_editRow;
    const bool changed = model().cell(col, row) != m_originalText;
    hideEditor();
    if (changed) {
        model().setCell(col, row, m_originalText);
        emit cellEdited(col, row);
    }
}

void EditableGrid::keyPressEvent(QKeyEvent *event)
{
    if (editorMode()) {
        // A key the edit field did not use travels on to the window, never
        // back into the field (which would hand it to us again).
        if (!hasFocus()) {
            event->ignore();
            return;
        }
        // The grid itself has the focus: the field is left behind.
        hideEditor();
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (m_editing && mods == Qt::NoModifier && !tab) {
        if (event->key() == Qt::Key_F2) {
            showEditor();
            event->accept();
            return;
        }
        const QString text = event->text();
        if (text.size() == 1 && isTypedCharacter(text[0])) {
            event->accept();
            const QChar c = filtered(text[0]);
            if (c.isNull())
                return;
            if (c == u'\r' || c == u'\n')
                showEditor();
            else if (c.unicode() >= 0x20)
                openEditor(QString(c));
            return;
        }
    }
    StringGridView::keyPressEvent(event);
}

// Keys typed into the edit field. True when the key was dealt with here.
bool EditableGrid::editorKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        cancelEditor();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        hideEditor();
        StringGridView::keyPressEvent(event);
        return true;
    default:
        break;
    }
    // Tab leaves the grid as it would leave any other control.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = event->text();
    if (text.isEmpty())
        return false; // modifiers alone, Caps Lock, Home, ...: the field's own
    if (mods & Qt::ControlModifier) {
        // Ctrl with a letter types a control character (Ctrl+C, Ctrl+V, ...):
        // the filter may refuse it, which keeps the field's shortcut from
        // running; passed, the field runs its shortcut.
        if (text.size() == 1 && text[0].unicode() < 0x20 && isTypedCharacter(text[0]) && filtered(text[0]).isNull()) {
            event->accept();
            return true;
        }
        return false;
    }
    if (mods != Qt::NoModifier) {
        // Alt (or Meta) with a letter types nothing.
        event->accept();
        return true;
    }
    QString pass;
    bool same = true;
    for (const QChar typed : text) {
        if (!isTypedCharacter(typed)) {
            same = false;
            continue;
        }
        const QChar c = filtered(typed);
        if (c != typed)
            same = false;
        if (!c.isNull())
            pass += c;
    }
    if (pass.size() == 1 && (pass[0] == u'\r' || pass[0] == u'\n')) {
        hideEditor();
        return true;
    }
    if (same)
        return false; // the field handles the key itself (backspace too)
    // Replaced characters are typed as the field would type them.
    for (const QChar c : pass) {
        if (c == u'\b')
            m_editor->backspace();
        else if (c.unicode() >= 0x20) {
            m_editor->insert(QString(c));
            editorTextEdited(m_editor->text());
        }
    }
    return true;
}

bool EditableGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            if (editorKey(static_cast<QKeyEvent *>(event)))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                hideEditor();
        }
    }
    return StringGridView::eventFilter(watched, event);
}

void EditableGrid::mousePressEvent(QMouseEvent *event)
{
    hideEditor();
    StringGridView::mousePressEvent(event);
}

void EditableGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        StringGridView::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint cell = cellAt(event->position().toPoint());
    if (m_editing && cell.x() == model().col() && cell.y() == model().row())
        showEditor();
    else
        StringGridView::mouseDoubleClickEvent(event);
}

void EditableGrid::paintEvent(QPaintEvent *event)
{
    StringGridView::paintEvent(event);
    if (!m_cellPainter)
        return;
    QPainter p(viewport());
    const StringGridModel &m = model();
    for (int row = 0; row < m.rowCount(); ++row)
        for (int col = 0; col < m.colCount(); ++col) {
            const QRect r = cellRect(col, row);
            if (r.isEmpty())
                continue;
            p.save();
            p.setClipRect(r);
            m_cellPainter(p, r, col, row);
            p.restore();
        }
}

} // namespace platform
