#include "pad_placement.h"

#include <algorithm>

namespace velkor {

namespace {

// The nearest start in [low, high - size] to `wanted`; the low edge wins when
// the size is more than the room, so the title bar stays reachable.
int clampedStart(int wanted, int size, int low, int high)
{
    return std::max(low, std::min(wanted, high - size));
}

bool fitsAcross(int left, int width, const QRect &screen)
{
    return left >= screen.left() && left + width <= screen.left() + screen.width();
}

} // namespace

QPoint padPlacement(const QRect &mainFrame, const QSize &padFrame, const QRect &screen)
{
    const int screenRight = screen.left() + screen.width();
    const int screenBottom = screen.top() + screen.height();
    const int top = clampedStart(mainFrame.top(), padFrame.height(), screen.top(), screenBottom);

    const int onTheRight = mainFrame.left() + mainFrame.width();
    if (fitsAcross(onTheRight, padFrame.width(), screen)) {
        return {onTheRight, top};
    }
    const int onTheLeft = mainFrame.left() - padFrame.width();
    if (fitsAcross(onTheLeft, padFrame.width(), screen)) {
        return {onTheLeft, top};
    }
    return {clampedStart(onTheRight, padFrame.width(), screen.left(), screenRight), top};
}

} // namespace velkor
