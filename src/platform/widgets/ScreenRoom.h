#pragma once
// How much of the screen a window may take: the primary screen's area for
// windows (less the panels of the desktop) less the frame the window
// manager draws round the window. The frame is known once a window has
// been shown; for a window not yet shown that of its owner's window is
// taken.

#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

// The largest client area the window can have on the screen; empty when
// there is no screen.
QSize ScreenRoom(const QWidget *window);

// The primary screen's area for windows; empty when there is no screen.
QRect AvailableScreenArea();

// For tests of windows on screens of other sizes than the test platform's:
// the area that AvailableScreenArea gives from now on; an empty rectangle
// gives the screen's own again.
void SetAvailableScreenAreaForTests(const QRect &area);

} // namespace platform
