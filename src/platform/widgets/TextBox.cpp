#include "platform/widgets/TextBox.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>

namespace platform {
namespace {

// A source with something in it: not missing, and offering one format at
// least. What the clipboard gives while nobody owns it has none.
bool holdsData(const QMimeData *source)
{
    return source && !source->formats().isEmpty();
}

} // namespace

TextBox::TextBox(QWidget *parent) : QPlainTextEdit(parent) {}

bool TextBox::canInsertFromMimeData(const QMimeData *source) const
{
    return holdsData(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void TextBox::insertFromMimeData(const QMimeData *source)
{
    if (!holdsData(source))
        return;
    if (m_inputFilter && source->hasText()) {
        const QString text = source->text();
        const QString filtered = m_inputFilter(text);
        if (filtered != text) {
            QMimeData plain;
            plain.setText(filtered);
            QPlainTextEdit::insertFromMimeData(&plain);
            return;
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    const QString filtered = m_inputFilter && !event->text().isEmpty() ? m_inputFilter(event->text()) : event->text();
    if (filtered == event->text()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent typed(event->type(), event->key(), event->modifiers(), event->nativeScanCode(), event->nativeVirtualKey(),
                    event->nativeModifiers(), filtered, event->isAutoRepeat(), event->count(), event->device());
    QPlainTextEdit::keyPressEvent(&typed);
    event->setAccepted(typed.isAccepted());
}

void TextBox::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    const QString filtered = m_inputFilter && !commit.isEmpty() ? m_inputFilter(commit) : commit;
    if (filtered == commit) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent composed(event->preeditString(), event->attributes());
    composed.setCommitString(filtered, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&composed);
    event->setAccepted(composed.isAccepted());
}

QString TypedText(const QTextDocument *document)
{
    if (!document)
        return QString();
    // The separators of blocks, lines and frames become line feeds, as in
    // toPlainText(); everything else stays as the document holds it.
    QString text = document->toRawText();
    for (QChar &c : text) {
        switch (c.unicode()) {
        case 0xFDD0: // the start of a frame
        case 0xFDD1: // the end of a frame
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
            c = u'\n';
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace platform
