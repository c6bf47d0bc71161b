#include "window_frame.h"

#include <QScreen>
#include <QWindow>

namespace velkor {

QPoint movedCornerFor(const QPoint &corner, const QRect &visible, const QPoint &moved)
{
    return corner + (moved - visible.topLeft());
}

WindowFrame qtWindowFrame(const QWindow &window)
{
    const QScreen *screen = window.screen();
    return {window.frameGeometry(), window.geometry(),
            screen ? screen->availableGeometry() : QRect()};
}

} // namespace velkor
