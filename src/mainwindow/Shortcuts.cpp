/*
 * Maps key presses to main-window actions. KeyOf reduces a QKeyEvent to one of a few keys; on X11
 * and Wayland, a letter of another alphabet or an unnamed key counts by its physical place.
 * Dispatch then looks the key, its modifiers and the widget it came from up in ShortcutTable, and
 * the first match wins. KeyDownFilter filters each watched widget and remembers its Source until
 * the widget is destroyed. It emits triggered for every key press that dispatches to an action and
 * never consumes the event.
 */
#include "mainwindow/Shortcuts.h"

#include <QApplication>
#include <QChar>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

namespace shortcuts {

// Order matters because Dispatch returns the first match: the multi-row copy must precede the
// plain table-1 copy, which would otherwise catch every Ctrl+C there.
const std::array<Shortcut, 9> ShortcutTable = {{
    {Key::F1, Modifiers::Any, Where::AnyControl, Condition::None, Action::Help},
    {Key::O, Modifiers::AltOrCtrl, Where::AnyControl, Condition::None, Action::Open},
    {Key::R, Modifiers::AltOrCtrl, Where::AnyControl, Condition::None, Action::GaugeRead},
    {Key::S, Modifiers::AltOrCtrl, Where::AnyControl, Condition::None, Action::Save},
    {Key::A, Modifiers::Ctrl, Where::Table1, Condition::None, Action::SelectAllTable1},
    {Key::C, Modifiers::Ctrl, Where::Table1, Condition::MultiRowSelection, Action::CopyBlockTable1},
    {Key::C, Modifiers::Ctrl, Where::Table1, Condition::None, Action::CopyTable1},
    {Key::C, Modifiers::Ctrl, Where::Table2, Condition::None, Action::CopyTable2},
    {Key::C, Modifiers::Ctrl, Where::CoefTable, Condition::None, Action::CopyTable3},
}};

// Select-all and None have no handler name and give an empty string.
const char *ActionHandler(Action action)
{
    switch (action) {
    case Action::Help:
        return "AChmHelpExecute";
    case Action::Open:
        return "AOpenExecute";
    case Action::GaugeRead:
        return "AGaugeReadExecute";
    case Action::Save:
        return "ASaveExecute";
    case Action::CopyBlockTable1:
        return "ACopyBlockTable1Execute";
    case Action::CopyTable1:
        return "ACopyTable1Execute";
    case Action::CopyTable2:
        return "ACopyTable2Execute";
    case Action::CopyTable3:
        return "ACopyTable3Execute";
    case Action::SelectAllTable1:
    case Action::None:
        break;
    }
    return "";
}

namespace {

// Only the five letters of the table map, in either case; any other code gives None.
Key latinKey(quint32 c)
{
    switch (c) {
    case 'A':
    case 'a':
        return Key::A;
    case 'C':
    case 'c':
        return Key::C;
    case 'O':
    case 'o':
        return Key::O;
    case 'R':
    case 'r':
        return Key::R;
    case 'S':
    case 's':
        return Key::S;
    default:
        return Key::None;
    }
}

bool isLatinLetter(quint32 c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// XKB keycodes (evdev codes + 8) of the keys in question.
Key keyAtPlace(quint32 keycode)
{
    switch (keycode) {
    case 38: // KEY_A
        return Key::A;
    case 54: // KEY_C
        return Key::C;
    case 32: // KEY_O
        return Key::O;
    case 27: // KEY_R
        return Key::R;
    case 39: // KEY_S
        return Key::S;
    case 67: // KEY_F1
        return Key::F1;
    default:
        return Key::None;
    }
}

// Compared with the native virtual key only when Qt gave no key code.
constexpr quint32 kKeysymF1 = 0xFFBE;

bool modifiersMatch(Modifiers rule, Qt::KeyboardModifiers mods)
{
    // Shift, Meta and the others are ignored, so Ctrl+Shift+C still matches a Ctrl rule.
    const bool ctrl = (mods & Qt::ControlModifier) != 0;
    const bool alt = (mods & Qt::AltModifier) != 0;
    switch (rule) {
    case Modifiers::Any:
        return true;
    case Modifiers::AltOrCtrl:
        return ctrl || alt;
    case Modifiers::Ctrl:
        return ctrl;
    }
    return false;
}

bool whereMatches(Where where, Source source)
{
    switch (where) {
    case Where::AnyControl:
        // Any watched source except Other; Dispatch already turns Other away before the table is
        // searched.
        return source != Source::Other;
    case Where::Table1:
        return source == Source::Table1;
    case Where::Table2:
        return source == Source::Table2;
    case Where::CoefTable:
        return source == Source::CoefTable;
    }
    return false;
}

bool xkbPlatform()
{
    const QString name = QGuiApplication::platformName();
    // Only on these platforms is the native scan code taken as an XKB keycode that keyAtPlace can
    // read.
    return name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland"));
}

} // namespace

// Checks run in this order: F1 as Qt names it, a Latin letter as Qt names it, a Latin letter as
// the native virtual key names it, the F1 keysym with no Qt key, and last the place. For example,
// Qt key 0x0441 is above 0x7F and a letter, so with XKB scan codes keycode 54 gives C.
Key KeyFromCodes(int qtKey, quint32 nativeVirtualKey, quint32 nativeScanCode, bool xkbScanCodes)
{
    if (qtKey == Qt::Key_F1)
        return Key::F1;
    if (qtKey > 0 && isLatinLetter(static_cast<quint32>(qtKey)))
        return latinKey(static_cast<quint32>(qtKey));
    if (isLatinLetter(nativeVirtualKey))
        return latinKey(nativeVirtualKey);
    if (nativeVirtualKey == kKeysymF1 && qtKey == 0)
        return Key::F1;
    // A key that types a letter of another alphabet (Cyrillic, Greek...) or
    // that the platform could not name: taken by its place. Any other key
    // (digits, signs, the keypad, function keys) is what it types.
    const bool otherAlphabet = qtKey > 0x7F && qtKey < 0x110000 && QChar::isLetter(static_cast<char32_t>(qtKey));
    const bool unknown = qtKey == 0 || qtKey == Qt::Key_unknown;
    // Without XKB scan codes such keys give None, since the scan code could not be read.
    if ((otherAlphabet || unknown) && xkbScanCodes)
        return keyAtPlace(nativeScanCode);
    return Key::None;
}

Key KeyOf(const QKeyEvent &event)
{
    // Keypad keys are never shortcuts.
    if (event.modifiers() & Qt::KeypadModifier)
        return Key::None;
    return KeyFromCodes(event.key(), event.nativeVirtualKey(), event.nativeScanCode(), xkbPlatform());
}

Action Dispatch(Key key, Qt::KeyboardModifiers modifiers, Source source, bool table1MultiRow)
{
    if (key == Key::None || source == Source::Other)
        return Action::None;
    for (const Shortcut &s : ShortcutTable) {
        if (s.key != key || !modifiersMatch(s.modifiers, modifiers) || !whereMatches(s.where, source))
            continue;
        // Only this rule is skipped; the search goes on, so the plain Ctrl+C rule for table 1
        // takes the key.
        if (s.condition == Condition::MultiRowSelection && !table1MultiRow)
            continue;
        return s.action;
    }
    return Action::None;
}

Action Dispatch(const QKeyEvent &event, Source source, bool table1MultiRow)
{
    return Dispatch(KeyOf(event), event.modifiers(), source, table1MultiRow);
}

// ---- KeyDownFilter ------------------------------------------------------------

KeyDownFilter::KeyDownFilter(QObject *parent)
    : QObject(parent)
{
}

void KeyDownFilter::watch(QWidget *widget, Source source)
{
    if (!widget)
        return;
    m_watched.push_back(Watched{widget, source});
    widget->installEventFilter(this);
    // The entry is dropped when the widget dies, so a later object at the same address cannot
    // match a stale entry.
    connect(widget, &QObject::destroyed, this, [this](QObject *gone) {
        m_watched.erase(std::remove_if(m_watched.begin(), m_watched.end(),
                                       [gone](const Watched &w) { return w.object == gone; }),
                        m_watched.end());
    });
}

bool KeyDownFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are looked at; releases and all other events pass untouched.
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto it = std::find_if(m_watched.begin(), m_watched.end(),
                                 [watched](const Watched &w) { return w.object == watched; });
    // An object that is not watched passes through.
    if (it == m_watched.end())
        return false;
    const Source source = it->source;
    if (source == Source::Form) {
        // A key a control did not use travels on to the window: the
        // window's own shortcuts count only while none of its controls has
        // the focus. The window's own focus control is asked, not the
        // application's: while a dialog that a shortcut opened is closing,
        // the window is not active yet, and the key that opened the dialog
        // must not open it a second time on its way up.
        const auto *window = static_cast<const QWidget *>(watched);
        const QWidget *focus = window->focusWidget();
        if (!focus)
            focus = QApplication::focusWidget();
        if (focus && focus != watched)
            return false;
    }
    const auto &key = static_cast<const QKeyEvent &>(*event);
    // An unset callback counts as no multi-row selection, so Ctrl+C on table 1 does the plain
    // copy.
    const bool multiRow = Table1MultiRow ? Table1MultiRow() : false;
    const Action action = Dispatch(key, source, multiRow);
    if (action != Action::None)
        emit triggered(action, watched);
    // Always false: the widget still receives the key, whether or not an action was emitted.
    return false;
}

} // namespace shortcuts
