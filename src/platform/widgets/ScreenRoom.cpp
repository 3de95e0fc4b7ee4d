#include "platform/widgets/ScreenRoom.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace platform {

namespace {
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
    const qint64 width = std::min<qint64>(frame.width(), area.width());
    const qint64 height = std::min<qint64>(frame.height(), area.height());
    const qint64 left = std::clamp<qint64>(frame.left(), area.left(), area.left() + area.width() - width);
    const qint64 top = std::clamp<qint64>(frame.top(), area.top(), area.top() + area.height() - height);
    return QRect(int(left), int(top), int(width), int(height));
}

void FramePlacement::Arm()
{
    armed_ = true;
}

std::optional<FramePlacement::Placement> FramePlacement::Check(const QWidget *window)
{
    if (!armed_ || !window->isVisible() || window->isMinimized())
        return std::nullopt;
    // Maximised or full-screen, the window manager places it, and places it
    // again when it is restored.
    if (window->isMaximized() || window->isFullScreen()) {
        armed_ = false;
        return std::nullopt;
    }
    // The frame is known only once the window manager has put it round the
    // window.
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    if (frame == inside)
        return std::nullopt;
    armed_ = false;
    const QRect wanted = FrameWithin(frame, AvailableScreenArea());
    if (wanted == frame)
        return std::nullopt;
    // The frame's border stays as it is; the window itself takes the rest.
    return Placement{wanted, wanted.size() - (frame.size() - inside.size())};
}

QSize ScreenRoom(const QWidget *window)
{
    const QRect area = AvailableScreenArea();
    if (area.isEmpty())
        return QSize();
    QSize frame = window->frameGeometry().size() - window->size();
    if (const QWidget *parent = window->parentWidget()) {
        const QWidget *owner = parent->window();
        frame = frame.expandedTo(owner->frameGeometry().size() - owner->size());
    }
    return area.size() - frame;
}

} // namespace platform
