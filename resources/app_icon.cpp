#include "app_icon.h"

#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

namespace velkor {

namespace {

// The pictures compiled in from resources/icons, smallest first. The 32 pixel
// one is the 16-colour picture. The 256 pixel picture is installed for
// launchers only.
constexpr std::array<int, 6> kDrawnSizes = {16, 24, 32, 48, 64, 128};

// The sizes offered to the window system, which copies every offered size
// into a property of each window (all six drawn pictures made 98 KB): a title
// bar, a task bar and a window switcher show 16 to 64 pixels (times the
// device pixel ratio, which Qt applies). A desktop showing the program
// larger takes its icon from the theme, through the desktop entry.
const QList<QSize> kOfferedSizes = {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};

// The drawn picture at kDrawnSizes[index], decoded the first time it is asked
// for. QImage, not QPixmap: it may outlive the application.
const QImage &drawnPicture(std::size_t index)
{
    static std::array<QImage, kDrawnSizes.size()> pictures;
    static std::array<bool, kDrawnSizes.size()> isDecoded{};
    if (!isDecoded[index]) {
        isDecoded[index] = true;
        // Named outright: a reader left to detect the format asks every image
        // plugin first (loading the SVG module and libjpeg with them) and only
        // then tries its own.
        QImageReader reader(QStringLiteral(":/icons/velkor-%1.png").arg(kDrawnSizes[index]), "png");
        reader.setAutoDetectImageFormat(false);
        pictures[index] = reader.read();
    }
    return pictures[index];
}

// The side of the picture given for a request of `side` pixels: never more
// than the largest drawn picture, which is not enlarged.
int givenSide(int side)
{
    return std::min(side, kDrawnSizes.back());
}

// Serves every size from the smallest drawn picture at least that large,
// reduced when it is larger, so the icon stays sharp at any device pixel
// ratio, and decodes only the pictures that are asked for. Qt's own engine
// decodes every picture as it is added and offers every one to the window
// system. Window icons are only drawn in the normal mode and state, so those
// are not told apart.
class AppIconEngine final : public QIconEngine
{
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = givenSide(std::min(size.width(), size.height()));
        if (side <= 0) {
            return {};
        }
        const auto drawn = std::lower_bound(kDrawnSizes.begin(), kDrawnSizes.end(), side);
        const QImage &picture =
            drawnPicture(static_cast<std::size_t>(std::distance(kDrawnSizes.begin(), drawn)));
        if (picture.isNull()) {
            return {};
        }
        if (picture.width() == side) {
            return QPixmap::fromImage(picture);
        }
        return QPixmap::fromImage(
            picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap picture = pixmap(rect.size() * scale, mode, state);
        picture.setDevicePixelRatio(scale);
        QRect target(QPoint(), picture.deviceIndependentSize().toSize());
        target.moveCenter(rect.center());
        painter->drawPixmap(target, picture);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = givenSide(std::min(size.width(), size.height()));
        return side > 0 ? QSize(side, side) : QSize();
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return kOfferedSizes; }

    QString key() const override { return QStringLiteral("VelkorAppIconEngine"); }

    QIconEngine *clone() const override { return new AppIconEngine; }
};

} // namespace

QIcon appIcon()
{
    return QIcon(new AppIconEngine);
}

} // namespace velkor
