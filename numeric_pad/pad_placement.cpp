#include "pad_placement.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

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

qint64 area(const QRect &rect)
{
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

} // namespace

QPoint padPlacement(const QRect &mainFrame, int mainTitleBarHeight, const QSize &padFrame,
                    const QRect &screen)
{
    const int screenRight = screen.left() + screen.width();
    const int screenBottom = screen.top() + screen.height();
    const auto onScreenLeft = [&](int wanted) {
        return clampedStart(wanted, padFrame.width(), screen.left(), screenRight);
    };
    const auto onScreenTop = [&](int wanted) {
        return clampedStart(wanted, padFrame.height(), screen.top(), screenBottom);
    };
    const int top = onScreenTop(mainFrame.top());

    const int onTheRight = mainFrame.left() + mainFrame.width();
    if (fitsAcross(onTheRight, padFrame.width(), screen)) {
        return {onTheRight, top};
    }
    const int onTheLeft = mainFrame.left() - padFrame.width();
    if (fitsAcross(onTheLeft, padFrame.width(), screen)) {
        return {onTheLeft, top};
    }

    // Neither side has room, so the pad covers part of the main window
    // wherever it goes on the screen: it goes where it covers least, and never
    // over the title bar, which the user needs to move the main window out
    // from under it. The overlap grows and then shrinks as the pad slides
    // along either axis, so its least is at one end of a range the pad may
    // take; the places below are those ends (the screen's edges, flush above
    // and below the main window and its title bar) and the places flush with
    // the main window's edges, which cover no more than the screen's edges
    // when the pad clears the main window altogether. Among places that cover
    // as little, the nearest to the usual one (right, tops aligned) wins.
    const QRect titleBar(mainFrame.left(), mainFrame.top(), mainFrame.width(),
                         std::max(0, mainTitleBarHeight));
    const std::array lefts = {onScreenLeft(screenRight), onScreenLeft(screen.left()),
                              onScreenLeft(onTheRight - padFrame.width()),
                              onScreenLeft(mainFrame.left())};
    const std::array tops = {top,
                             onScreenTop(titleBar.top() + titleBar.height()),
                             onScreenTop(mainFrame.top() - padFrame.height()),
                             onScreenTop(mainFrame.top() + mainFrame.height()),
                             screen.top(),
                             onScreenTop(screenBottom)};
    std::optional<QPoint> best;
    qint64 bestCover = 0;
    int bestDistance = 0;
    for (const int left : lefts) {
        for (const int candidateTop : tops) {
            const QRect pad(QPoint(left, candidateTop), padFrame);
            // QRect::intersects counts a rectangle of no height as a line.
            if (!titleBar.isEmpty() && pad.intersects(titleBar)) {
                continue;
            }
            const qint64 cover = area(pad.intersected(mainFrame));
            const int distance = std::abs(left - onTheRight) + std::abs(candidateTop - top);
            if (!best || cover < bestCover || (cover == bestCover && distance < bestDistance)) {
                best = QPoint(left, candidateTop);
                bestCover = cover;
                bestDistance = distance;
            }
        }
    }
    if (best) {
        return *best;
    }
    // A screen too low to hold the pad below the title bar: as low as the
    // screen allows, which covers the least of it.
    return {lefts.front(), onScreenTop(screenBottom)};
}

} // namespace velkor
