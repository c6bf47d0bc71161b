#include "app_icon.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace velkor {

QIcon appIcon()
{
    // PNGs compiled in from resources/icons. Each is read by the built-in PNG
    // reader named outright: a reader left to detect the format asks every
    // image plugin first (loading the SVG module and libjpeg with them) and
    // only then tries its own. The 32 pixel picture is the 16-colour one.
    // Window icons go no larger than 128 device pixels, so the 256 pixel
    // picture (installed for launchers) is not decoded here.
    static constexpr int sizes[] = {16, 24, 32, 48, 64, 128};
    QIcon icon;
    for (const int size : sizes) {
        QImageReader reader(QStringLiteral(":/icons/velkor-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}

} // namespace velkor
