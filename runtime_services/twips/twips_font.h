#pragma once

#include "twips.h"

class QFont;

namespace velkor {

// The layout scale for the given interface font (normally QApplication::font()).
TwipsScale twipsScaleForFont(const QFont &font);

} // namespace velkor
