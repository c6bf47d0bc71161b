#include "app_icon.h"

#include <QSize>
#include <QString>

namespace velkor {

QIcon appIcon()
{
    // PNGs compiled in from resources/icons, so no image plugin beyond the
    // built-in PNG reader is needed. The 32 pixel picture is the 16-colour one.
    static constexpr int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    QIcon icon;
    for (const int size : sizes) {
        icon.addFile(QStringLiteral(":/icons/velkor-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

} // namespace velkor
