#include "window_frame.h"

#include <QWindow>

namespace velkor {

WindowFrame windowFrame(const QWindow &window)
{
    return qtWindowFrame(window);
}

void moveFrameTo(QWindow &window, const QPoint &corner)
{
    if (!window.isVisible()) {
        // Not framed yet, so the frame's size is unknown: the window system
        // is asked for the frame's position.
        window.setFramePosition(corner);
        return;
    }
    // Asking for the frame position again is not honoured by every window
    // manager; the client area's position, worked out from the frame seen
    // now, is.
    window.setPosition(movedCornerFor(corner, window.frameGeometry(), window.geometry().topLeft()));
}

} // namespace velkor
