/*
 * Gives the screen area a window may use (or a test override), clamps a frame into it, and keeps a
 * top-level window's frame on screen. FramePlacement holds an armed flag and a single-shot settle
 * timer: Look sends each window event either to the timer or straight to check, which computes the
 * placement once the frame is known and disarms itself. ScreenRoom subtracts the frame's thickness
 * from the area.
 */
#include "platform/widgets/ScreenRoom.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace platform {

namespace {
// Empty means no override: the primary screen's own area is used.
QRect g_testArea;
} // namespace

void SetAvailableScreenAreaForTests(const QRect &area)
{
    g_testArea = area;
}

QRect AvailableScreenArea()
{
    if (!g_testArea.isEmpty())
        return g_testArea;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect FrameWithin(const QRect &frame, const QRect &area)
{
    if (area.isEmpty())
        return frame;
    // qint64 keeps left + width from overflowing int. A 1200x800 frame at (100,50) in a 1024x768
    // area at (0,0) becomes 1024x768, and its left and top clamp to 0, since the upper bound
    // area.left() + area.width() - width is also 0.
    const qint64 width = std::min<qint64>(frame.width(), area.width());
    const qint64 height = std::min<qint64>(frame.height(), area.height());
    const qint64 left = std::clamp<qint64>(frame.left(), area.left(), area.left() + area.width() - width);
    const qint64 top = std::clamp<qint64>(frame.top(), area.top(), area.top() + area.height() - height);
    return QRect(int(left), int(top), int(width), int(height));
}

FramePlacement::FramePlacement()
{
    settle_.setSingleShot(true);
    settle_.setInterval(SettleMs);
    // Runs only when no move or resize has come for SettleMs, so the check sees the window
    // manager's final place.
    QObject::connect(&settle_, &QTimer::timeout, &settle_, [this] {
        if (const std::optional<Placement> p = check(); p && place_)
            place_(*p);
    });
}

void FramePlacement::Attach(QWidget *window, Place place)
{
    window_ = window;
    place_ = std::move(place);
}

void FramePlacement::Arm()
{
    armed_ = true;
}

void FramePlacement::Look()
{
    if (!window_ || !window_->isVisible() || window_->isMinimized())
        return;
    // Maximised or full-screen, the window manager places it; restored, it
    // is looked at again once the window manager has given it its place.
    if (window_->isMaximized() || window_->isFullScreen()) {
        maximised_ = true;
        settle_.stop();
        return;
    }
    // Leaving maximised: re-armed, and checked only after the window manager's steps settle.
    if (std::exchange(maximised_, false)) {
        armed_ = true;
        settle_.start();
        return;
    }
    // Each event during settling restarts the wait.
    if (settle_.isActive()) {
        settle_.start();
        return;
    }
    if (const std::optional<Placement> p = check(); p && place_)
        place_(*p);
}

std::optional<FramePlacement::Placement> FramePlacement::check()
{
    if (!armed_ || !window_ || !window_->isVisible() || window_->isMinimized() || window_->isMaximized()
        || window_->isFullScreen())
        return std::nullopt;
    const QWindow *handle = window_->windowHandle();
    const QRect frame = handle ? handle->frameGeometry() : window_->frameGeometry();
    const QRect inside = handle ? handle->geometry() : window_->geometry();
    // The frame is known only once the window manager has put it round the
    // window.
    if (frame == inside)
        return std::nullopt;
    // Disarmed once the frame is known, even if it fits, so later moves by the user are not
    // undone.
    armed_ = false;
    const QRect wanted = FrameWithin(frame, AvailableScreenArea());
    if (wanted == frame)
        return std::nullopt;
    // The frame's border stays as it is; the window itself takes the rest.
    return Placement{wanted, wanted.marginsRemoved(QMargins(inside.left() - frame.left(), inside.top() - frame.top(),
                                                            frame.right() - inside.right(),
                                                            frame.bottom() - inside.bottom()))};
}

QSize ScreenRoom(const QWidget *window)
{
    const QRect area = AvailableScreenArea();
    if (area.isEmpty())
        return QSize();
    // Before the window is shown this is zero, so the owner's frame thickness is used when it is
    // larger.
    QSize frame = window->frameGeometry().size() - window->size();
    if (const QWidget *parent = window->parentWidget()) {
        const QWidget *owner = parent->window();
        frame = frame.expandedTo(owner->frameGeometry().size() - owner->size());
    }
    // For example, a 1920x1040 area less a 16x39 frame gives 1904x1001.
    return area.size() - frame;
}

} // namespace platform
