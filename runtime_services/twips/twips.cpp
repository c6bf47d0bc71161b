#include "twips.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace velkor {

namespace {

// The design's interface font: 9 points at 96 dpi is 12 pixels.
constexpr double kDesignFontPixels = 9.0 * 96.0 / 72.0;

// Rounds half up, the same way for every coordinate, so that an edge computed
// from left + width lands on the pixel where the neighbour's left edge does.
int roundToInt(double value)
{
    const double rounded = std::floor(value + 0.5);
    return static_cast<int>(std::clamp(rounded, double(INT_MIN), double(INT_MAX)));
}

} // namespace

TwipsScale::TwipsScale(double twipsPerPixel)
    : m_twipsPerPixel(twipsPerPixel > 0.0 ? twipsPerPixel : kTwipsPerPixelAt96Dpi)
{}

TwipsScale TwipsScale::forFontPixelSize(double pixelSize)
{
    const double growth = std::max(1.0, pixelSize / kDesignFontPixels);
    return TwipsScale(kTwipsPerPixelAt96Dpi / growth);
}

int TwipsScale::toPixels(int twips) const
{
    return roundToInt(twips / m_twipsPerPixel);
}

QRect TwipsScale::toPixels(const QRect &twipsRect) const
{
    // Convert the edges, not the size, so controls that touch in twips touch
    // in pixels too.
    const int left = toPixels(twipsRect.x());
    const int top = toPixels(twipsRect.y());
    const int right = roundToInt((double(twipsRect.x()) + twipsRect.width()) / m_twipsPerPixel);
    const int bottom = roundToInt((double(twipsRect.y()) + twipsRect.height()) / m_twipsPerPixel);
    return QRect(left, top, right - left, bottom - top);
}

QSize TwipsScale::toPixels(const QSize &twipsSize) const
{
    return QSize(toPixels(twipsSize.width()), toPixels(twipsSize.height()));
}

int TwipsScale::toTwips(int pixels) const
{
    return roundToInt(pixels * m_twipsPerPixel);
}

QPoint TwipsScale::toTwips(const QPoint &pixels) const
{
    return QPoint(toTwips(pixels.x()), toTwips(pixels.y()));
}

QSize TwipsScale::toTwips(const QSize &pixels) const
{
    return QSize(toTwips(pixels.width()), toTwips(pixels.height()));
}

int pixelsToPositionTwips(int pixels)
{
    const long long twips = static_cast<long long>(pixels) * 15;
    return static_cast<int>(std::clamp<long long>(twips, INT_MIN, INT_MAX));
}

int positionTwipsToPixels(int twips)
{
    // 15 is odd, so a whole number of twips is never exactly half way between
    // two pixels; floor division keeps negative positions rounding the same
    // way as positive ones.
    const long long doubled = static_cast<long long>(twips) * 2 + 15;
    long long pixels = doubled / 30;
    if (doubled % 30 != 0 && doubled < 0) {
        --pixels;
    }
    return static_cast<int>(pixels);
}

} // namespace velkor
