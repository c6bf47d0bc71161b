#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace velkor {

// Where the pad's outer frame goes beside the main window's outer frame, on
// the main window's screen area: flush against its right edge when the pad
// fits there whole, otherwise flush against its left edge, otherwise as near
// the right-hand place as keeps it wholly on the screen. The tops are aligned
// unless that would put part of the pad above or below the screen.
QPoint padPlacement(const QRect &mainFrame, const QSize &padFrame, const QRect &screen);

} // namespace velkor
