#include "twips_font.h"

#include <QFont>
#include <QFontInfo>

namespace velkor {

TwipsScale twipsScaleForFont(const QFont &font)
{
    // QFontInfo gives the size Qt really uses for the font in
    // device-independent pixels, whether it was set in points or pixels.
    return TwipsScale::forFontPixelSize(QFontInfo(font).pixelSize());
}

} // namespace velkor
