#include "session_events.h"

#ifdef Q_OS_WIN
#include "windows_session.h"

#include <QCoreApplication>
#endif

#if VELKOR_HAVE_ICE
#include <X11/ICE/ICElib.h>

#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace velkor {

namespace {

#if VELKOR_HAVE_ICE

// The instance told of a lost manager; null when there is none.
SessionEvents *g_guarding = nullptr;
bool g_isInstalled = false;
// The far end of the socket that stands in for a broken connection. Never
// closed: the stand-in would then read as ended too.
int g_quietPeer = -1;

extern "C" void onPipeSignal(int) {}

// The connection to the manager is of no more use: it broke, or the manager
// said it cannot go on with it. libICE reads and writes a broken connection
// no more, but its socket stays readable (at its end), so Qt's notifier for it
// would call back into libICE at once, forever. A socket nobody writes to
// takes its place under the same number; Qt closes it with the connection at
// exit.
void loseManager(IceConn connection)
{
    const int fd = IceConnectionNumber(connection);
    int quiet[2];
    if (fd >= 0 && g_quietPeer < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, quiet) == 0) {
        if (::dup2(quiet[0], fd) >= 0) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        ::close(quiet[0]);
        g_quietPeer = quiet[1];
    }
    if (g_guarding) {
        g_guarding->managerLost();
    }
}

// libICE calls these from inside IceProcessMessages or a flush, in the event
// loop. The defaults exit(): on a failed connection (the manager died or was
// killed, or a write to it failed), and on an error message from the manager
// that ends the connection. Returning leaves the program running.
extern "C" void onIceIoError(IceConn connection)
{
    loseManager(connection);
}

extern "C" void onIceError(IceConn connection, Bool, int, unsigned long, int, int severity,
                           IcePointer)
{
    if (severity != IceCanContinue) {
        loseManager(connection);
    }
}

// The handlers stay for the rest of the process: Qt closes its session
// connection only after every object of the program is gone, and a failure
// then must not exit() or kill the program either.
void installIceGuards()
{
    if (g_isInstalled) {
        return;
    }
    g_isInstalled = true;
    IceSetIOErrorHandler(onIceIoError);
    IceSetErrorHandler(onIceError);

    // libICE writes to the manager with write(): with the manager gone, the
    // default SIGPIPE would end the program before a save (Qt sends the
    // manager properties before it asks for the data). A handler that does
    // nothing turns that into a failed write, which reaches onIceIoError. A
    // handler, unlike SIG_IGN, is not inherited by programs started from here.
    struct sigaction current = {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction action = {};
        action.sa_handler = onPipeSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGPIPE, &action, nullptr);
    }
}

#endif

} // namespace

SessionEvents::SessionEvents(QObject *parent) : QObject(parent)
{
#if VELKOR_HAVE_ICE
    installIceGuards();
    if (!g_guarding) {
        g_guarding = this;
    }
#endif
#ifdef Q_OS_WIN
    if (QCoreApplication::instance()) {
        m_windowsSession =
            std::make_unique<WindowsSessionFilter>([this] { checkpoint(); }, [this] { end(); });
        QCoreApplication::instance()->installNativeEventFilter(m_windowsSession.get());
    }
#endif
}

SessionEvents::~SessionEvents()
{
#ifdef Q_OS_WIN
    if (m_windowsSession && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(m_windowsSession.get());
    }
#endif
#if VELKOR_HAVE_ICE
    if (g_guarding == this) {
        g_guarding = nullptr;
    }
#endif
}

void SessionEvents::checkpoint()
{
    emit saveRequested();
}

void SessionEvents::end()
{
    emit endRequested();
}

void SessionEvents::managerLost()
{
    emit saveRequested();
}

} // namespace velkor
