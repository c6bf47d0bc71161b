#include "windows_session.h"

#include <QByteArray>

#include <utility>

#include <qt_windows.h>

namespace velkor {

WindowsSessionFilter::WindowsSessionFilter(std::function<void()> save, std::function<void()> end)
    : m_save(std::move(save)), m_end(std::move(end))
{}

bool WindowsSessionFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "windows_generic_MSG" || message == nullptr) {
        return false;
    }
    const MSG &msg = *static_cast<const MSG *>(message);
    switch (msg.message) {
    case WM_QUERYENDSESSION:
        // Saved now: Windows may end the process soon after the answer. Qt
        // goes on to answer (yes: closing is never refused) and to emit
        // commitDataRequest, which saves the same position once more.
        if (!m_isQueryAnswered) {
            m_isQueryAnswered = true;
            m_save();
        }
        break;
    case WM_ENDSESSION:
        if (msg.wParam == FALSE) {
            // Cancelled: a later query is a new one.
            m_isQueryAnswered = false;
        } else if (!m_hasEnded) {
            // Closed before returning, as the process ends once every window
            // has answered this message.
            m_hasEnded = true;
            m_end();
        }
        break;
    default:
        break;
    }
    // Qt still sees both messages.
    return false;
}

} // namespace velkor
