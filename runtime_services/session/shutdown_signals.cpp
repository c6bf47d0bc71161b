#include "shutdown_signals.h"

#include <QByteArray>
#include <QPointer>
#include <QSocketNotifier>
#include <QtGlobal>

#include <array>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace velkor {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

// The handler may run at any moment, so all it touches is this descriptor.
volatile sig_atomic_t g_writeFd = -1;
int g_readFd = -1;
ShutdownSignals *g_instance = nullptr;
std::array<struct sigaction, kSignals.size()> g_previous{};

extern "C" void onShutdownSignal(int signalNumber)
{
    // Only async-signal-safe calls here. The write end is non-blocking: if the
    // socket is full, a byte is already waiting and the event loop will act.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    const int fd = g_writeFd;
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

ShutdownSignals::ShutdownSignals(QObject *parent) : QObject(parent)
{
    // The handlers are process-wide, so only one object may own them.
    if (g_instance != nullptr) {
        qWarning("ShutdownSignals: another instance is active; this one does nothing");
        return;
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
        qWarning("ShutdownSignals: socketpair failed; shutdown signals keep their defaults");
        return;
    }
    g_instance = this;
    g_readFd = fds[1];
    g_writeFd = fds[0];

    m_notifier = new QSocketNotifier(g_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShutdownSignals::readSignal);

    struct sigaction action = {};
    action.sa_handler = onShutdownSignal;
    // SA_RESTART: a system call the signal interrupts resumes instead of
    // failing with EINTR somewhere in Qt or the platform libraries.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kSignals) {
        sigaddset(&action.sa_mask, signalNumber);
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

ShutdownSignals::~ShutdownSignals()
{
    if (g_instance != this) {
        return;
    }
    // Handlers first, so that no handler writes to a descriptor being closed.
    // The program is ending now: a second Ctrl+C, or SIGHUP then SIGTERM,
    // must not cut short what follows (the rest of the teardown, the exit
    // status, the sanitizers' leak check), so a signal whose action was the
    // default one, which ends the process, is ignored from here on. A handler
    // someone installed before is theirs again.
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction restored = g_previous[i];
        if (restored.sa_handler == SIG_DFL && !(restored.sa_flags & SA_SIGINFO)) {
            restored.sa_handler = SIG_IGN;
        }
        ::sigaction(kSignals[i], &restored, nullptr);
    }
    delete m_notifier;
    m_notifier = nullptr;
    const int writeFd = g_writeFd;
    g_writeFd = -1;
    ::close(writeFd);
    ::close(g_readFd);
    g_readFd = -1;
    g_instance = nullptr;
}

void ShutdownSignals::readSignal()
{
    // Drain the socket first: a receiver may destroy this object.
    QByteArray received;
    char buffer[16];
    for (;;) {
        const ssize_t count = ::read(g_readFd, buffer, sizeof buffer);
        if (count > 0) {
            received.append(buffer, count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    const QPointer<ShutdownSignals> alive(this);
    for (const char byte : std::as_const(received)) {
        if (!alive) {
            return;
        }
        emit shutdownRequested(int(static_cast<unsigned char>(byte)));
    }
}

} // namespace velkor
