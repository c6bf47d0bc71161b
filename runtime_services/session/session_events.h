#pragma once

#include <QObject>

#include <memory>

namespace velkor {

class WindowsSessionFilter;

// The desktop session as the program sees it, whatever reports it: the X11
// session manager (through Qt, and through libICE when the manager goes away)
// or, on Windows, WM_QUERYENDSESSION and WM_ENDSESSION. It comes down to two
// requests:
//  - saveRequested: keep what must outlive the program (the window position)
//    now and go on running. A checkpoint is not an ending, and a logout may
//    still be cancelled.
//  - endRequested: the session is over; close the way the user closing the
//    window does.
//
// Where the session manager is reached through libICE, an instance also keeps
// a manager that disappears from ending the program: libICE's default answer
// to a lost connection, or to an error message that ends it, is exit(), which
// would skip the closing path. The manager's loss asks for a save instead, and
// the program goes on without a session manager. Only one instance at a time
// does this; later ones only relay the calls below.
class SessionEvents : public QObject
{
    Q_OBJECT
public:
    explicit SessionEvents(QObject *parent = nullptr);
    ~SessionEvents() override;

    // For the platform code. Each emits before it returns: the session may
    // end the process as soon as its caller has answered.
    void checkpoint();
    void end();
    // The connection to the session manager broke (the manager died or was
    // killed): a save, as nothing will come of the session any more.
    void managerLost();

signals:
    void saveRequested();
    void endRequested();

private:
#ifdef Q_OS_WIN
    std::unique_ptr<WindowsSessionFilter> m_windowsSession;
#endif
};

} // namespace velkor
