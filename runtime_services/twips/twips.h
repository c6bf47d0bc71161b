#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace velkor {

// Window layouts are designed in twips (1/1440 inch): 15 twips per
// device-independent pixel at 96 dpi, Qt's high-dpi scaling doing the rest.
// The design assumed a 9-point interface font; with a larger default font the
// whole layout grows with it so no caption is clipped, and it never shrinks
// below 15 twips per pixel.
class TwipsScale
{
public:
    static constexpr double kTwipsPerPixelAt96Dpi = 15.0;

    explicit TwipsScale(double twipsPerPixel = kTwipsPerPixelAt96Dpi);
    // The scale for an interface font of the given size in device-independent
    // pixels (twipsScaleForFont in twips_font.h asks Qt for that size).
    static TwipsScale forFontPixelSize(double pixelSize);

    double twipsPerPixel() const { return m_twipsPerPixel; }

    int toPixels(int twips) const;
    QRect toPixels(const QRect &twipsRect) const;
    QSize toPixels(const QSize &twipsSize) const;
    int toTwips(int pixels) const;
    QPoint toTwips(const QPoint &pixels) const;
    QSize toTwips(const QSize &pixels) const;

private:
    double m_twipsPerPixel;
};

// Window positions and screen sizes are exchanged with the settings store in
// twips at the fixed 15 twips per pixel, whatever the font, so a stored
// position means the same place after a font change.
int pixelsToPositionTwips(int pixels);
int positionTwipsToPixels(int twips);

} // namespace velkor
