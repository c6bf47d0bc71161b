#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>

class QObject;
class QWidget;
class QWindow;

namespace velkor {

// A top-level window as placing it needs it.
struct WindowFrame
{
    QRect visible;   // the frame as the user sees it
    QRect client;    // the client area; the title bar lies between the tops
    QRect available; // the window's screen less task bars and panels

    QMargins margins() const
    {
        return {client.left() - visible.left(), client.top() - visible.top(),
                visible.right() - client.right(), visible.bottom() - client.bottom()};
    }
};

// In whose pixels a frame is read and placed. The window system's own
// (physical pixels on Windows, where Qt's scaled pixels cannot name every
// physical one: at 150 % and 200 % a window placed in them misses by a
// pixel) place one window flush against another; Qt's go with a position the
// program stores or works out from Qt's screen size. They differ on Windows
// only.
enum class FramePixels { WindowSystem, Qt };

// The window's frame now. On Windows 10 and 11 a window's rectangle holds
// invisible resizing borders, about 7 pixels a side at 100 %, so windows
// placed by their rectangles stand apart: in the window system's pixels the
// frame is the one the desktop window manager reports as shown (its extended
// frame bounds), or the rectangle where it reports none (Wine, a desktop
// without composition). Elsewhere, and in Qt's pixels, it is the frame the
// window system reports through Qt. Before the window manager has framed the
// window, its borders are taken to be its parent window's, which the same
// window manager draws (none where it has no parent).
WindowFrame frameOf(const QWidget &window, FramePixels pixels);

// Where a window's frame goes, worked out from its frame as it is now:
// a rectangle of another size also resizes the window; nothing leaves it.
using FramePlace = std::function<std::optional<QRect>(const WindowFrame &now)>;

// Puts the window's frame where place says: now, each time the frame's
// borders change (the window manager frames the window, or frames it anew)
// until the window has been on screen with its frame, and once more when it
// is first on screen. Until then the frame's size is a guess, and some window managers
// put the client area where the frame was asked to go. Returns the object
// that watches, a child of the window that deletes itself when done;
// deleting it stops the placement.
QObject *placeFrame(QWidget &window, FramePixels pixels, FramePlace place);

// Where a move must put the corner the window system moves (`moved`: the
// window's rectangle on Windows, the client area elsewhere) for a frame now
// at `visible` to land with its top-left at corner.
QPoint movedCornerFor(const QPoint &corner, const QRect &visible, const QPoint &moved);

// The window system's own frame and move, where they differ from Qt's
// (window_frame_windows.cpp); nothing and false elsewhere.
std::optional<WindowFrame> nativeFrame(const QWindow &window);
bool moveNativeFrame(QWindow &window, const QRect &frame);

} // namespace velkor
