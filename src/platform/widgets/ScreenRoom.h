#pragma once
// How much of the screen a window may take: the primary screen's area for
// windows (less the panels of the desktop) less the frame the window
// manager draws round the window. The frame is known once a window has
// been shown; for a window not yet shown that of its owner's window is
// taken.

#include <QRect>
#include <QSize>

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
// before its frame was known (stored on a larger screen, say). Armed when
// the window is shown; the window then hands it each of its show, move
// and resize events and moves and sizes itself to the placement it gets
// back, once. A window that fits is left as it is, and so is a maximised
// or full-screen one: the window manager places it.
class FramePlacement {
public:
    struct Placement {
        QRect frame;  // where the frame goes
        QSize inside; // the window's own size in it
    };
    void Arm();
    // Where the window is to go now; nullopt for nowhere.
    std::optional<Placement> Check(const QWidget *window);

private:
    bool armed_ = false;
};

// For tests of windows on screens of other sizes than the test platform's:
// the area that AvailableScreenArea gives from now on; an empty rectangle
// gives the screen's own again.
void SetAvailableScreenAreaForTests(const QRect &area);

} // namespace platform
