#pragma once
// The status-history window: every status text shown through the general
// and link status functions, one time-stamped line each, in an editable
// plain-text memo. It docks to the main window's edges: left within 10
// pixels of an edge, it snaps to it one second after the last move or
// resize, and while docked it moves with the main window.
//
// Positions and sizes used for docking are the windows' outer (frame)
// bounds in screen pixels.

#include "platform/widgets/ScreenRoom.h"

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <deque>
#include <optional>
#include <vector>

class QPlainTextEdit;
class QTimer;
class QWindow;

namespace statusdock {

// Docking codes kept in the window's Tag.
inline constexpr int NotDocked = 0;
inline constexpr int DockAbove = 128;  // its bottom edge at the main window's top edge
inline constexpr int DockBelow = 129;  // its top edge at the main window's bottom edge
inline constexpr int DockLeft = 130;   // its right edge at the main window's left edge
inline constexpr int DockRight = 131;  // its left edge at the main window's right edge
inline constexpr int AlignNear = 4;    // above/below: left edges; left/right: top edges
inline constexpr int AlignFar = 8;     // above/below: right edges; left/right: bottom edges
inline constexpr int SnapDistance = 10;
inline constexpr int PlaceDelayMs = 1000;
inline constexpr int DefaultHeight = 150;
inline constexpr int DesignClientWidth = 601;

struct Bounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const Bounds &, const Bounds &) = default;
};

Bounds fromRect(const QRect &r);
QRect toRect(const Bounds &b);

// The docking code for history window s beside main window m.
int DockTag(const Bounds &s, const Bounds &m);

// Where a window with docking code tag goes beside m (s unchanged for 0).
Bounds DockedBounds(int tag, Bounds s, const Bounds &m);

// Showing the window with the status-bar button: below the main window
// when there is room for it on the screen, else above it when there is
// room there, else where it was.
struct ShowPlacement {
    int Tag = NotDocked;
    bool Move = false;
    int Left = 0;
    int Top = 0;
};
ShowPlacement StatusButtonPlacement(const Bounds &mainFrame, int historyHeight,
                                    int screenHeight);

// Height at creation: the stored height, cut to the height there is room
// for on the screen.
int InitialHeight(int storedHeight, int screenHeight);

} // namespace statusdock

class TfrmStatus : public QWidget {
    Q_OBJECT
public:
    // mainWindow: the window it docks to, and its owner: a tool window of
    // it (transient for it), so that the window manager keeps it above the
    // main window, also after a click into that, and it ends with it.
    // storedHeight: "frmStatus"/"Height" of the settings (150 when
    // missing). caption: the window caption in the current language.
    TfrmStatus(QWidget *mainWindow, int storedHeight, const QString &caption);

    QPlainTextEdit *Memo1 = nullptr;
    QTimer *TimerSaveFormParam = nullptr;

    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Appends one line to the history; the text is never read as markup.
    void AppendHistoryLine(const QString &line);

    // Restarts the placing timer and works out the docking code from where
    // the two windows are now.
    void CheckDockedState();

    // Moves and sizes the window to its docked place (nothing while not
    // docked). Run by the timer, by the main window's layout while docked,
    // and when shown with the status-bar button.
    void TimerSaveFormParamTimer();

    // The main window moved by delta: a docked history window moves along,
    // an undocked one checks whether it is now docked.
    void MainWindowMoved(QPoint delta);

    // The status-bar button: hides the window (and undocks it) when it is
    // visible and in sight; brings it forward where it is when another
    // window of the program lies over it or it is minimised; else docks it
    // below or above the main window and shows it.
    void sbStatusClick(const QRect &mainFrame, int screenHeight);

    // Whether another window of the program lies over this one: one that
    // was activated after it (the window manager raises what it activates)
    // and whose frame meets this one's. The main window never does: it
    // owns this one.
    bool IsCovered() const;

    // The height to store as "frmStatus"/"Height" at exit; the same measure
    // the constructor takes.
    int HeightForSettings() const { return height(); }

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restartTimer();
    QMargins frameExtents() const;
    QRect outerFrame() const;
    statusdock::Bounds currentFrame() const;
    // Where the client area goes is worked out from the frame's border as
    // the widget has it, or given (client).
    void placeFrame(const statusdock::Bounds &target, const std::optional<QRect> &client = std::nullopt);
    void userMovedOrResized();
    void keepFrameOnScreen();

    void windowActivated(QWindow *window);

    QPointer<QWidget> m_main;
    // The program's other windows activated since this one last came to
    // the front, oldest first.
    std::vector<QPointer<QWindow>> m_activatedSince;
    int m_tag = statusdock::NotDocked;
    bool m_placing = false;
    // Shown by the status-bar button: once framed, its whole frame is put
    // on the screen.
    platform::FramePlacement m_framePlacement;
    // Frames this window was put at by its own placing that the window
    // system may still report; such reports are not the user's doing.
    std::deque<QRect> m_ownPlacements;
};
