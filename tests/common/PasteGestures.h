#pragma once
// Pasting into a text input as the user does it - Ctrl+V, Shift+Insert, a
// middle click - and the clipboard states to paste from: cleared (the
// clipboard gives no data at all), a source without a single format (what
// an X clipboard or selection nobody owns gives), or a text.
//
// The offscreen platform has a clipboard but no X selection: there a middle
// click pastes nothing, whatever the selection was given.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

namespace velortest {

enum class PasteGesture { CtrlV, ShiftInsert, MiddleClick };
enum class ClipboardState { Cleared, NoFormats, Text };

inline constexpr PasteGesture AllPasteGestures[] = {PasteGesture::CtrlV, PasteGesture::ShiftInsert,
                                                    PasteGesture::MiddleClick};
inline constexpr ClipboardState AllClipboardStates[] = {ClipboardState::Cleared, ClipboardState::NoFormats,
                                                        ClipboardState::Text};

inline const char *Name(PasteGesture g)
{
    switch (g) {
    case PasteGesture::CtrlV: return "CtrlV";
    case PasteGesture::ShiftInsert: return "ShiftInsert";
    case PasteGesture::MiddleClick: return "MiddleClick";
    }
    return "?";
}

inline const char *Name(ClipboardState s)
{
    switch (s) {
    case ClipboardState::Cleared: return "Cleared";
    case ClipboardState::NoFormats: return "NoFormats";
    case ClipboardState::Text: return "Text";
    }
    return "?";
}

// Whether a middle click pastes here at all.
inline bool HasSelection()
{
    return QGuiApplication::clipboard()->supportsSelection();
}

// Whether the gesture brings the clipboard's text in.
inline bool Pastes(PasteGesture gesture, ClipboardState state)
{
    return state == ClipboardState::Text && (gesture != PasteGesture::MiddleClick || HasSelection());
}

// Puts the state on the clipboard and, where there is one, the selection.
inline void SetClipboard(ClipboardState state, const QString &text = QString())
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    for (QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        if (mode == QClipboard::Selection && !clipboard->supportsSelection())
            continue;
        switch (state) {
        case ClipboardState::Cleared: clipboard->clear(mode); break;
        case ClipboardState::NoFormats: clipboard->setMimeData(new QMimeData, mode); break;
        case ClipboardState::Text: clipboard->setText(text, mode); break;
        }
    }
}

// The gesture on the input: keys to the widget, the click on what takes
// its mouse (a scroll area's viewport), in its middle.
inline void Paste(QWidget *input, PasteGesture gesture)
{
    if (gesture == PasteGesture::MiddleClick) {
        auto *area = qobject_cast<QAbstractScrollArea *>(input);
        QWidget *target = area ? area->viewport() : input;
        const QPointF local = QRectF(target->rect()).center();
        const QPointF global = target->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::MiddleButton, Qt::MiddleButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::MiddleButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        return;
    }
    const bool ctrlV = gesture == PasteGesture::CtrlV;
    const int key = ctrlV ? Qt::Key_V : Qt::Key_Insert;
    const Qt::KeyboardModifiers modifiers = ctrlV ? Qt::ControlModifier : Qt::ShiftModifier;
    const QString text = ctrlV ? QStringLiteral("\x16") : QString();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(input, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(input, &release);
}

// A character typed into the input.
inline void Type(QWidget *input, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(input, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(input, &release);
}

} // namespace velortest
