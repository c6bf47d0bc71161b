#pragma once

#include <QAbstractNativeEventFilter>

namespace velkor {

class SessionEvents;

// The end of a Windows session, fed to SessionEvents. WM_QUERYENDSESSION
// (logoff, shutdown or restart is coming, and may still be cancelled) asks
// for a save; WM_ENDSESSION with the session really ending asks the program
// to close the way the user closing its window does. Qt answers the first with
// commitDataRequest, but the second only with quitting the event loop, which
// would end the program without its closing path. Each message reaches every
// top-level window; one session's end is reported once.
class WindowsSessionFilter final : public QAbstractNativeEventFilter
{
public:
    explicit WindowsSessionFilter(SessionEvents &session);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    SessionEvents &m_session;
    bool m_isQueryAnswered = false;
    bool m_hasEnded = false;
};

} // namespace velkor
