#pragma once

#include <QIcon>

namespace velkor {

// The program's icon, shared by every window: a sharp picture at any size
// from the ones drawn for it (a 16-colour 32 x 32 picture plus smaller and
// larger ones for high dpi). Each drawn picture is decoded once per process,
// when a size first needs it.
QIcon appIcon();

} // namespace velkor
