#include "mainwindow/MemoLock.h"

#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPlainTextEdit>

MemoLock::MemoLock(QPlainTextEdit *memo) : QObject(memo), memo_(memo)
{
    setObjectName(QStringLiteral("MemoLock"));
    // Keys and input methods reach the memo, the mouse and drops its
    // viewport.
    memo_->installEventFilter(this);
    memo_->viewport()->installEventFilter(this);
}

void MemoLock::setLocked(bool locked)
{
    if (locked == locked_)
        return;
    locked_ = locked;
    if (locked) {
        wasReadOnly_ = memo_->isReadOnly();
        memo_->setReadOnly(true);
    } else {
        memo_->setReadOnly(wasReadOnly_);
    }
}

bool MemoLock::IsEditAttempt(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<const QKeyEvent *>(event);
        for (QKeySequence::StandardKey edit :
             {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
              QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine,
              QKeySequence::DeleteCompleteLine, QKeySequence::InsertParagraphSeparator,
              QKeySequence::InsertLineSeparator})
            if (key->matches(edit))
                return true;
        switch (key->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        default:
            break;
        }
        // A key that types: printable text without Ctrl or Alt (shortcuts
        // such as Ctrl+R carry a control character or none).
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QString text = key->text();
        return !text.isEmpty() && text.front().isPrint();
    }
    case QEvent::MouseButtonRelease:
        // The X selection pasted by the middle button.
        return static_cast<const QMouseEvent *>(event)->button() == Qt::MiddleButton;
    case QEvent::Drop:
        return true;
    case QEvent::InputMethod: {
        const auto *input = static_cast<const QInputMethodEvent *>(event);
        return !input->commitString().isEmpty() || input->replacementLength() > 0;
    }
    default:
        return false;
    }
}

bool MemoLock::eventFilter(QObject *watched, QEvent *event)
{
    if (locked_ && !refusalQueued_ && IsEditAttempt(event)) {
        // Told from the event loop: whoever is told may show a status text,
        // which lets events run, never inside the memo's own event.
        refusalQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                refusalQueued_ = false;
                if (locked_ && Refused)
                    Refused();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
