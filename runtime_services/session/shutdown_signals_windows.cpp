#include "shutdown_signals.h"

namespace velkor {

// Windows delivers no shutdown signals to a program with a window: a polite
// `taskkill` posts WM_CLOSE, which reaches the window's own closing path, and
// logging off arrives through the session manager (WM_QUERYENDSESSION and
// WM_ENDSESSION). So this object never emits; it exists so that the start-up
// code is the same on every platform.
ShutdownSignals::ShutdownSignals(QObject *parent) : QObject(parent) {}

ShutdownSignals::~ShutdownSignals() = default;

void ShutdownSignals::readSignal() {}

} // namespace velkor
