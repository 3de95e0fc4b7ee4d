#pragma once
// The main window's keyboard shortcuts (its key-down handler FormKeyDown):
// help, open, read from the instrument, save, and in the three grids
// select-all and copy.
//
// Public API (namespace shortcuts):
//   Key, KeyOf(event), KeyFromCodes(...)  the physical key of a key press
//   Source                                the control that got the key
//   Action, ActionHandler(action)         what a shortcut starts
//   ShortcutTable                         the map, in the order it is tried
//   Dispatch(key, modifiers, source, table1MultiRow)
//   Dispatch(event, source, table1MultiRow)
//   KeyDownFilter                         watches the window's controls
//
// The letters are the keys A, C, O, R and S wherever the layout puts them
// on a Latin layout, and the keys at their places on a layout without Latin
// letters (a Russian layout types Ф, С, Щ, К and Ы there), whatever the
// state of Shift and Caps Lock. The key goes on to the control afterwards:
// the shortcuts take nothing from it (the grids have no Ctrl+A or Ctrl+C
// of their own; Alt+F4 reaches the window system).

#include <QKeyEvent>
#include <QObject>

#include <array>
#include <functional>
#include <vector>

class QWidget;

namespace shortcuts {

enum class Key { None, F1, A, C, O, R, S };

// Where the key came from: the window itself (no control has the focus),
// one of the grids, or another control that passes its keys here (the
// comment memo, the rejection and unit radio buttons).
enum class Source { Other, Form, Table1, Table2, CoefTable, Memo, RadioButton };

enum class Action {
    None,
    Help,            // AChmHelpExecute
    Open,            // AOpenExecute (with its file dialog)
    GaugeRead,       // AGaugeReadExecute
    Save,            // ASaveExecute
    SelectAllTable1, // every series row of table 1 selected, grid repainted
    CopyBlockTable1, // ACopyBlockTable1Execute
    CopyTable1,      // ACopyTable1Execute
    CopyTable2,      // ACopyTable2Execute
    CopyTable3,      // ACopyTable3Execute
};

// The handler an action starts, e.g. "AOpenExecute" ("" for None and for
// the select-all, which is done in place).
const char *ActionHandler(Action action);

enum class Modifiers {
    Any,       // with or without Shift, Alt, Ctrl
    AltOrCtrl, // Alt or Ctrl held (Shift ignored)
    Ctrl,      // Ctrl held (Alt and Shift ignored)
};
enum class Where { AnyControl, Table1, Table2, CoefTable };
enum class Condition { None, MultiRowSelection };

struct Shortcut {
    Key key;
    Modifiers modifiers;
    Where where;
    Condition condition;
    Action action;
};

// Tried in this order; the first row that matches gives the action.
extern const std::array<Shortcut, 9> ShortcutTable;

// The physical key from a key press' codes: qtKey is QKeyEvent::key(),
// nativeVirtualKey the keysym (X11, Wayland), nativeScanCode the XKB
// keycode; xkbScanCodes tells that the scan code is an XKB keycode (evdev
// code + 8), as on X11 and Wayland. A Latin letter or F1 in qtKey or the
// keysym decides; a key that types a letter of another alphabet (or
// nothing known) is taken by its place on the keyboard.
Key KeyFromCodes(int qtKey, quint32 nativeVirtualKey, quint32 nativeScanCode, bool xkbScanCodes);
// The same for an event, with xkbScanCodes from the running platform.
Key KeyOf(const QKeyEvent &event);

// The action of a key with its modifiers in a control; table1MultiRow
// tells whether table 1's selection spans more than one row.
Action Dispatch(Key key, Qt::KeyboardModifiers modifiers, Source source, bool table1MultiRow);
Action Dispatch(const QKeyEvent &event, Source source, bool table1MultiRow);

// Watches the key presses of the window and of its controls and runs the
// dispatcher on each, before the control handles the key (which it still
// does). The window's own presses count only while no control of it has
// the focus (keys a control passes on to the window are not taken twice).
class KeyDownFilter : public QObject {
    Q_OBJECT
public:
    explicit KeyDownFilter(QObject *parent = nullptr);

    // The window (Source::Form) or one of its controls.
    void watch(QWidget *widget, Source source);
    // Whether table 1's selection spans more than one row, asked at Ctrl+C.
    std::function<bool()> Table1MultiRow;

signals:
    // An action for a key; sender is the control that got the key.
    void triggered(shortcuts::Action action, QObject *sender);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Watched {
        QObject *object;
        Source source;
    };
    std::vector<Watched> m_watched;
};

} // namespace shortcuts
