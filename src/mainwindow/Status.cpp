#include "mainwindow/Status.h"

#include "platform/widgets/TextBox.h"

#include <QGuiApplication>
#include <QMargins>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>

namespace statusdock {

namespace {

bool near(qint64 a, qint64 b)
{
    const qint64 d = a - b;
    return (d < 0 ? -d : d) < SnapDistance;
}

} // namespace

Bounds fromRect(const QRect &r)
{
    return {r.left(), r.top(), r.width(), r.height()};
}

QRect toRect(const Bounds &b)
{
    return QRect(b.Left, b.Top, b.Width, b.Height);
}

int DockTag(const Bounds &s, const Bounds &m)
{
    const qint64 sl = s.Left, st = s.Top, sw = s.Width, sh = s.Height;
    const qint64 ml = m.Left, mt = m.Top, mw = m.Width, mh = m.Height;

    // The first side found is the only one tried.
    int tag;
    if (near(st + sh, mt))
        tag = DockAbove;
    else if (near(st, mt + mh))
        tag = DockBelow;
    else if (near(sl + sw, ml))
        tag = DockLeft;
    else if (near(sl, ml + mw))
        tag = DockRight;
    else
        return NotDocked;

    if (tag == DockLeft || tag == DockRight) {
        // A side edge needs the windows to overlap vertically; edges that
        // only touch count.
        if (st < mt - sh || mt + mh < st)
            return NotDocked;
        if (near(st, mt))
            tag += AlignNear;
        if (near(st + sh, mt + mh))
            tag += AlignFar;
    } else {
        if (sl < ml - sw || ml + mw < sl)
            return NotDocked;
        if (near(sl, ml))
            tag += AlignNear;
        if (near(sl + sw, ml + mw))
            tag += AlignFar;
    }
    return tag;
}

Bounds DockedBounds(int tag, Bounds s, const Bounds &m)
{
    if (tag == NotDocked)
        return s;
    const int side = tag & 3;
    switch (side) {
    case 0: s.Top = m.Top - s.Height; break;
    case 1: s.Top = m.Top + m.Height; break;
    case 2: s.Left = m.Left - s.Width; break;
    default: s.Left = m.Left + m.Width; break;
    }
    const bool alignNear = (tag & AlignNear) != 0;
    const bool alignFar = (tag & AlignFar) != 0;
    if (side == 0 || side == 1) {
        if (alignNear) {
            s.Left = m.Left;
            if (alignFar)
                s.Width = m.Width;
        } else if (alignFar) {
            s.Left = m.Left + m.Width - s.Width;
        }
    } else {
        if (alignNear) {
            s.Top = m.Top;
            if (alignFar)
                s.Height = m.Height;
        } else if (alignFar) {
            s.Top = m.Top + m.Height - s.Height;
        }
    }
    return s;
}

ShowPlacement StatusButtonPlacement(const Bounds &mainFrame, int historyHeight, int screenHeight)
{
    const qint64 below = qint64(screenHeight) - mainFrame.Top - mainFrame.Height;
    if (below > historyHeight)
        return {DockBelow + AlignNear + AlignFar, true, mainFrame.Left,
                mainFrame.Top + mainFrame.Height};
    if (mainFrame.Top > historyHeight)
        return {DockAbove + AlignNear + AlignFar, true, mainFrame.Left,
                mainFrame.Top - historyHeight};
    return {NotDocked, false, 0, 0};
}

int InitialHeight(int storedHeight, int screenHeight)
{
    return screenHeight < storedHeight ? screenHeight : storedHeight;
}

} // namespace statusdock

using namespace statusdock;

namespace {
constexpr size_t kMaxOwnPlacements = 64;
}

TfrmStatus::TfrmStatus(QWidget *mainWindow, int storedHeight, const QString &caption)
    : QWidget(mainWindow, Qt::Tool), m_main(mainWindow)
{
    setWindowTitle(caption);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &TfrmStatus::windowActivated);

    Memo1 = new platform::TextBox(this);
    // An editable memo of plain text; the history is never trimmed, and
    // keeping an undo record of every appended line would double it.
    Memo1->setUndoRedoEnabled(false);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Memo1);

    // Not framed yet: the room is the screen's area for windows less the
    // main window's frame, once that is known.
    const QSize room = platform::ScreenRoom(this);
    resize(DesignClientWidth, room.isEmpty() ? storedHeight : InitialHeight(storedHeight, room.height()));

    TimerSaveFormParam = new QTimer(this);
    TimerSaveFormParam->setInterval(PlaceDelayMs);
    connect(TimerSaveFormParam, &QTimer::timeout, this, &TfrmStatus::TimerSaveFormParamTimer);
    TimerSaveFormParam->start();

    m_framePlacement.Attach(this, [this](const platform::FramePlacement::Placement &p) {
        placeFrame(fromRect(p.frame), p.inside);
    });
}

void TfrmStatus::AppendHistoryLine(const QString &line)
{
    Memo1->appendPlainText(line);
}

void TfrmStatus::restartTimer()
{
    TimerSaveFormParam->stop();
    TimerSaveFormParam->setInterval(PlaceDelayMs);
    TimerSaveFormParam->start();
}

QMargins TfrmStatus::frameExtents() const
{
    const QRect g = geometry();
    const QRect f = frameGeometry();
    const QMargins own(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                       f.bottom() - g.bottom());
    if (!own.isNull() || !m_main)
        return own;
    // Not framed yet (never shown, or the window manager has not told us
    // yet): the main window's frame is the best guess of ours.
    const QRect mg = m_main->geometry();
    const QRect mf = m_main->frameGeometry();
    return QMargins(mg.left() - mf.left(), mg.top() - mf.top(), mf.right() - mg.right(),
                    mf.bottom() - mg.bottom());
}

QRect TfrmStatus::outerFrame() const
{
    const QRect f = frameGeometry();
    if (f != geometry())
        return f;
    const QMargins m = frameExtents();
    return QRect(pos(), size().grownBy(m));
}

Bounds TfrmStatus::currentFrame() const
{
    // A placement not yet confirmed by the window system is where the
    // window is going to be.
    if (!m_ownPlacements.empty())
        return fromRect(m_ownPlacements.back());
    return fromRect(outerFrame());
}

void TfrmStatus::CheckDockedState()
{
    restartTimer();
    if (!m_main) {
        m_tag = NotDocked;
        return;
    }
    m_tag = DockTag(currentFrame(), fromRect(m_main->frameGeometry()));
}

void TfrmStatus::TimerSaveFormParamTimer()
{
    if (m_tag == NotDocked)
        return;  // the timer keeps running
    TimerSaveFormParam->stop();
    if (!m_main)
        return;
    placeFrame(DockedBounds(m_tag, currentFrame(), fromRect(m_main->frameGeometry())));
}

void TfrmStatus::MainWindowMoved(QPoint delta)
{
    restartTimer();
    if (m_tag != NotDocked) {
        const Bounds s = currentFrame();
        placeFrame({s.Left + delta.x(), s.Top + delta.y(), s.Width, s.Height});
    } else {
        CheckDockedState();
    }
}

void TfrmStatus::windowActivated(QWindow *window)
{
    if (!window)
        return;
    if (window == windowHandle()) {
        m_activatedSince.clear();
        return;
    }
    // The main window stays below its owned windows; menus and tool tips
    // come and go.
    if ((m_main && window == m_main->windowHandle()) || window->type() == Qt::Popup || window->type() == Qt::ToolTip)
        return;
    std::erase_if(m_activatedSince, [window](const QPointer<QWindow> &w) { return !w || w == window; });
    m_activatedSince.emplace_back(window);
}

bool TfrmStatus::IsCovered() const
{
    const QRect mine = outerFrame();
    for (const QPointer<QWindow> &w : m_activatedSince)
        if (w && w->isVisible() && !(w->windowStates() & Qt::WindowMinimized) && w->frameGeometry().intersects(mine))
            return true;
    return false;
}

void TfrmStatus::sbStatusClick(const QRect &mainFrame, int screenHeight)
{
    if (isVisible()) {
        if (!(windowState() & Qt::WindowMinimized) && !IsCovered()) {
            hide();
            m_tag = NotDocked;
            return;
        }
        // In the program's windows but out of sight: brought forward where
        // it is, for the user wants to see it.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        m_activatedSince.clear();
        return;
    }
    // The whole window on the screen: no higher or wider than the room
    // there (the main window may have been framed since this one was made).
    const QSize room = platform::ScreenRoom(this);
    if (!room.isEmpty() && (width() > room.width() || height() > room.height()))
        resize(qMin(width(), room.width()), qMin(height(), room.height()));
    const Bounds s = currentFrame();
    const ShowPlacement p = StatusButtonPlacement(fromRect(mainFrame), s.Height, screenHeight);
    m_tag = p.Tag;
    if (p.Move)
        placeFrame({p.Left, p.Top, s.Width, s.Height});
    TimerSaveFormParamTimer();
    m_framePlacement.Arm();
    show();
    raise();
    m_activatedSince.clear();
}

void TfrmStatus::placeFrame(const Bounds &target, const std::optional<QRect> &client)
{
    const QRect wanted = toRect(target);
    if (outerFrame() == wanted && m_ownPlacements.empty())
        return;
    m_ownPlacements.push_back(wanted);
    while (m_ownPlacements.size() > kMaxOwnPlacements)
        m_ownPlacements.pop_front();

    m_placing = true;
    if (client) {
        setGeometry(*client);
    } else {
        // The frame's own border stays as it is; the client area takes the
        // rest.
        const QMargins m = frameExtents();
        move(target.Left, target.Top);
        resize(qMax(0, target.Width - m.left() - m.right()), qMax(0, target.Height - m.top() - m.bottom()));
    }
    m_placing = false;
    // The window may not go as small as asked; what it took is what the
    // window system will report.
    if (!client)
        m_ownPlacements.back() = outerFrame();
}

void TfrmStatus::userMovedOrResized()
{
    if (m_placing)
        return;
    const QRect frame = outerFrame();
    for (size_t k = 0; k < m_ownPlacements.size(); ++k) {
        if (m_ownPlacements[k] == frame) {
            // The window system confirms a placement of our own; the ones
            // before it are over.
            m_ownPlacements.erase(m_ownPlacements.begin(),
                                  m_ownPlacements.begin() + static_cast<std::ptrdiff_t>(k));
            return;
        }
    }
    m_ownPlacements.clear();
    CheckDockedState();
}

void TfrmStatus::keepFrameOnScreen()
{
    // The window manager may place it, and its frame may differ from the
    // main window's that was taken for it: once framed, the whole window
    // is put on the screen.
    m_framePlacement.Look();
}

void TfrmStatus::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    keepFrameOnScreen();
}

// Restored from maximised, the window manager gives it back its former
// place, which is looked at again.
void TfrmStatus::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        keepFrameOnScreen();
}

void TfrmStatus::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    userMovedOrResized();
    keepFrameOnScreen();
}

void TfrmStatus::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    userMovedOrResized();
    keepFrameOnScreen();
}
