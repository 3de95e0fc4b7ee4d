#include "platform/widgets/ScreenRoom.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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
