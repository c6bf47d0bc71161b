#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace velkor {

// Where the pad's frame goes beside the main window's frame, on the main
// window's screen area, both frames as the user sees them: flush against the
// main window's right edge when the pad fits there whole, otherwise flush
// against its left edge, with the tops aligned unless that would put part of
// the pad above or below the screen. When neither side has room, wherever on
// the screen the pad covers least of the main window and nothing of its title
// bar (the frame's top mainTitleBarHeight pixels); among such places, the
// nearest to the right-hand one.
QPoint padPlacement(const QRect &mainFrame, int mainTitleBarHeight, const QSize &padFrame,
                    const QRect &screen);

} // namespace velkor
