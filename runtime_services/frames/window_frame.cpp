#include "window_frame.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace velkor {

namespace {

struct Reading
{
    WindowFrame frame;
    bool isFramed; // false: the frame is a guess
};

// Qt's QWindow geometry is the window system's now; QWidget::frameGeometry()
// keeps the frame it saw at the last move or resize, which can predate the
// window manager's frame, so the widget's is read only before there is a
// native window.
Reading read(const QWidget &window, FramePixels pixels)
{
    const QWindow *handle = window.windowHandle();
    if (handle && pixels == FramePixels::WindowSystem) {
        if (const std::optional<WindowFrame> native = nativeFrame(*handle)) {
            return {*native, native->visible != native->client};
        }
    }
    const QScreen *screen = window.screen();
    Reading now{{handle ? handle->frameGeometry() : window.frameGeometry(),
                 handle ? handle->geometry() : window.geometry(),
                 screen ? screen->availableGeometry() : QRect()},
                true};
    now.isFramed = now.frame.visible != now.frame.client;
    const QWidget *parent = window.parentWidget();
    if (!now.isFramed && parent) {
        now.frame.visible =
            now.frame.client.marginsAdded(frameOf(*parent->window(), pixels).margins());
    }
    return now;
}

void moveFrame(QWidget &window, const WindowFrame &now, const QRect &target, FramePixels pixels)
{
    QWindow *handle = window.windowHandle();
    if (pixels == FramePixels::WindowSystem && handle && moveNativeFrame(*handle, target)) {
        return;
    }
    if (target.size() != now.visible.size()) {
        // Through the window whose size was read: the widget may not have
        // seen the window manager's last resize yet, and would take a size
        // it believes it has for no change.
        const QSize client = now.client.size() + (target.size() - now.visible.size());
        handle ? handle->resize(client) : window.resize(client);
    }
    if (!handle && now.visible != now.client) {
        // Before it has a native window, by its client area where the frame
        // guessed from its parent's puts it.
        window.setGeometry(QRect(
            movedCornerFor(target.topLeft(), now.visible, now.client.topLeft()), window.size()));
    } else if (!handle) {
        // Before it has a native window a window's position is its frame's.
        window.move(target.topLeft());
    } else if (!handle->isVisible()) {
        // Not framed yet, so the frame's size is unknown: the window system
        // is asked for the frame's position.
        handle->setFramePosition(target.topLeft());
    } else {
        // Asking for the frame position again is not honoured by every window
        // manager; the client area's position, worked out from the frame seen
        // now, is.
        handle->setPosition(movedCornerFor(target.topLeft(), handle->frameGeometry(),
                                           handle->geometry().topLeft()));
    }
}

class FramePlacer final : public QObject
{
public:
    FramePlacer(QWidget &window, FramePixels pixels, FramePlace place)
        : QObject(&window), m_window(window), m_pixels(pixels), m_place(std::move(place))
    {
        apply(read(m_window, m_pixels));
        if (m_window.windowHandle()) {
            m_window.windowHandle()->installEventFilter(this);
        } else {
            m_window.installEventFilter(this); // its native window comes with the first show
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window) {
            if (event->type() == QEvent::Show && m_window.windowHandle()) {
                m_window.removeEventFilter(this);
                m_window.windowHandle()->installEventFilter(this);
                check(false);
            }
            return false;
        }
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            check(false);
            break;
        case QEvent::Expose:
            if (m_window.windowHandle()->isExposed()) {
                check(true);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void apply(const Reading &now)
    {
        m_margins = now.frame.margins();
        const std::optional<QRect> target = m_place(now.frame);
        if (target && *target != now.frame.visible) {
            moveFrame(m_window, now.frame, *target, m_pixels);
        }
    }

    void check(bool isExposed)
    {
        const Reading now = read(m_window, m_pixels);
        if (now.frame.margins() != m_margins || (isExposed && !m_wasExposed)) {
            apply(now);
        }
        m_wasExposed = m_wasExposed || isExposed;
        if (m_wasExposed && now.isFramed) {
            m_window.windowHandle()->removeEventFilter(this);
            deleteLater();
        }
    }

    QWidget &m_window;
    FramePixels m_pixels;
    FramePlace m_place;
    QMargins m_margins;
    bool m_wasExposed = false;
};

} // namespace

WindowFrame frameOf(const QWidget &window, FramePixels pixels)
{
    return read(window, pixels).frame;
}

QObject *placeFrame(QWidget &window, FramePixels pixels, FramePlace place)
{
    return new FramePlacer(window, pixels, std::move(place));
}

QPoint movedCornerFor(const QPoint &corner, const QRect &visible, const QPoint &moved)
{
    return corner + (moved - visible.topLeft());
}

} // namespace velkor
