#pragma once

#include <QIcon>

namespace velkor {

// The program's icon (a 16-colour 32 x 32 picture plus larger sizes for high
// dpi), shared by both windows.
QIcon appIcon();

} // namespace velkor
