#pragma once

#include <QPoint>
#include <QRect>

class QWindow;

namespace velkor {

// A top-level window as placing it beside another needs it, in the window
// system's own pixels: physical ones on Windows, where Qt's scaled pixels
// cannot name every physical one (at 150 % and 200 % a window placed in them
// misses by a pixel), Qt's elsewhere.
struct WindowFrame
{
    QRect visible;   // the frame as the user sees it
    QRect client;    // the client area; the title bar lies between the tops
    QRect available; // the window's screen less task bars and panels
};

// On Windows 10 and 11 a window's rectangle holds invisible resizing
// borders, about 7 pixels a side at 100 %, so windows placed by their
// rectangles stand apart; the desktop window manager reports the frame that
// shows (its extended frame bounds), and where it reports none (Wine, a
// desktop without composition) the rectangle is what shows. Elsewhere it is
// the frame the window system reports. A window without a native window yet
// gives Qt's geometry.
WindowFrame windowFrame(const QWindow &window);

// Moves the window so that its visible frame's top-left corner lands at
// corner, in windowFrame's pixels.
void moveFrameTo(QWindow &window, const QPoint &corner);

// Where a move must put the corner the window system moves (`moved`: the
// window's rectangle on Windows, the client area elsewhere) for a frame now
// at `visible` to land with its top-left at corner.
QPoint movedCornerFor(const QPoint &corner, const QRect &visible, const QPoint &moved);

// What Qt itself reports, in its own pixels.
WindowFrame qtWindowFrame(const QWindow &window);

} // namespace velkor
