#include "window_frame.h"

#include <QGuiApplication>
#include <QWindow>

#include <dwmapi.h>
#include <windows.h>

namespace velkor {

namespace {

QRect toQRect(const RECT &rect)
{
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

// A window of Qt's windows platform; other platforms (the tests' offscreen
// one) have ids of their own that name no Windows window.
HWND nativeWindow(const QWindow &window)
{
    if (!window.handle() || QGuiApplication::platformName() != QLatin1String("windows")) {
        return nullptr;
    }
    return reinterpret_cast<HWND>(window.winId());
}

// The frame that shows, in physical pixels (Qt makes the process aware of
// each monitor's scale, so the window functions answer in them as DWM does).
bool visibleRect(HWND hwnd, RECT &frame)
{
    return SUCCEEDED(
               DwmGetWindowAttribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame)) ||
           GetWindowRect(hwnd, &frame);
}

} // namespace

std::optional<WindowFrame> nativeFrame(const QWindow &window)
{
    const HWND hwnd = nativeWindow(window);
    RECT frame;
    RECT client;
    POINT origin = {0, 0};
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (!hwnd || !visibleRect(hwnd, frame) || !GetClientRect(hwnd, &client) ||
        !ClientToScreen(hwnd, &origin) ||
        !GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return std::nullopt;
    }
    return WindowFrame{toQRect(frame),
                       QRect(QPoint(origin.x, origin.y), QSize(client.right, client.bottom)),
                       toQRect(monitor.rcWork)};
}

bool moveNativeFrame(QWindow &window, const QRect &target)
{
    const HWND hwnd = nativeWindow(window);
    RECT rect;
    RECT frame;
    if (!hwnd || !GetWindowRect(hwnd, &rect) || !visibleRect(hwnd, frame)) {
        return false;
    }
    // Moved by Windows itself, to the physical pixel; Qt follows the move
    // as it follows one the user makes. The rectangle keeps what it holds
    // beyond the frame that shows.
    const QRect visible = toQRect(frame);
    const QPoint moved = movedCornerFor(target.topLeft(), visible, QPoint(rect.left, rect.top));
    const QSize size =
        QSize(rect.right - rect.left, rect.bottom - rect.top) + (target.size() - visible.size());
    const UINT keepSize = target.size() == visible.size() ? SWP_NOSIZE : 0;
    return SetWindowPos(hwnd, nullptr, moved.x(), moved.y(), size.width(), size.height(),
                        keepSize | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

} // namespace velkor
