#include "window_frame.h"

namespace velkor {

// Elsewhere than on Windows the window system's pixels are Qt's.

std::optional<WindowFrame> nativeFrame(const QWindow &)
{
    return std::nullopt;
}

bool moveNativeFrame(QWindow &, const QRect &)
{
    return false;
}

} // namespace velkor
