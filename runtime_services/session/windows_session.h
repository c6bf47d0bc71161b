#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

namespace velkor {

// The end of a Windows session, as SessionEvents hears it. WM_QUERYENDSESSION
// (logoff, shutdown or restart is coming, and may still be cancelled) asks
// for a save; WM_ENDSESSION with the session really ending asks the program
// to close the way the user closing its window does. Qt answers the first with
// commitDataRequest, but the second only with quitting the event loop, which
// would end the program without its closing path. Each message reaches every
// top-level window; one session's end is reported once.
class WindowsSessionFilter final : public QAbstractNativeEventFilter
{
public:
    // save: keep what must outlive the program now; end: close as the user
    // closing the window does. Each runs before the message is answered.
    WindowsSessionFilter(std::function<void()> save, std::function<void()> end);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::function<void()> m_save;
    std::function<void()> m_end;
    bool m_isQueryAnswered = false;
    bool m_hasEnded = false;
};

} // namespace velkor
