#pragma once
// How much of the screen a window may take: the primary screen's area for
// windows (less the panels of the desktop) less the frame the window
// manager draws round the window. The frame is known once a window has
// been shown; for a window not yet shown that of its owner's window is
// taken.

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <functional>

#include <optional>

class QWidget;

namespace platform {

// The largest client area the window can have on the screen; empty when
// there is no screen.
QSize ScreenRoom(const QWidget *window);

// The primary screen's area for windows; empty when there is no screen.
QRect AvailableScreenArea();

// Where a window's frame goes so that the whole window lies within area:
// a frame wider or higher than the area takes the area's width or height,
// then its left and top edges are kept between the area's edges. A frame
// that lies within the area, or an empty area, gives the frame as it is.
QRect FrameWithin(const QRect &frame, const QRect &area);

// Puts a top-level window's whole frame on the screen once the window
// manager has framed it, for a window whose place and size were set
// before its frame was known (stored on a larger screen, say), and again
// each time it is restored from maximised or full-screen: the window
// manager gives it back the place and size it had before, which may have
// been set before the frame was known, and the frame of a restored window
// is often wider than that of a maximised one. Armed when the window is
// shown; the window hands it each of its show, move, resize and
// state-change events (Look) and is moved and sized through the function
// it was attached with, once. A window that fits is left as it is, and so
// is a maximised or full-screen one: the window manager places it.
//
// The window system's own record of the window (its QWindow) is looked
// at, not the widget's: during a move or resize event the widget still
// holds part of what it had before, the window system already all of the
// new; and the frame's border as the window system has it now is kept,
// where the widget may still hold the maximised window's (so the window
// goes to its place by setGeometry, not by a move of its frame). A window
// manager restores a window in steps (openbox tells the new
// place with the old size first, then the new size), so a restored window
// is looked at once its place has stood still for SettleMs.
class FramePlacement {
public:
    struct Placement {
        QRect frame;  // where the frame goes
        QRect inside; // the window's own place and size in it (setGeometry)
    };
    using Place = std::function<void(const Placement &)>;
    static constexpr int SettleMs = 200;

    FramePlacement();
    FramePlacement(const FramePlacement &) = delete;
    FramePlacement &operator=(const FramePlacement &) = delete;

    // The window looked after, and how it goes to a placement.
    void Attach(QWidget *window, Place place);
    void Arm();
    // One of the window's show, move, resize or state-change events.
    void Look();

private:
    // Where the window is to go now; nullopt for nowhere.
    std::optional<Placement> check();

    QPointer<QWidget> window_;
    Place place_;
    QTimer settle_;
    bool armed_ = false;
    bool maximised_ = false; // maximised or full-screen at the last look
};

// For tests of windows on screens of other sizes than the test platform's:
// the area that AvailableScreenArea gives from now on; an empty rectangle
// gives the screen's own again.
void SetAvailableScreenAreaForTests(const QRect &area);

} // namespace platform
