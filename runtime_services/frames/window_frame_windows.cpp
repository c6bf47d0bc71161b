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

WindowFrame windowFrame(const QWindow &window)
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
        return qtWindowFrame(window);
    }
    return {toQRect(frame), QRect(QPoint(origin.x, origin.y), QSize(client.right, client.bottom)),
            toQRect(monitor.rcWork)};
}

void moveFrameTo(QWindow &window, const QPoint &corner)
{
    const HWND hwnd = nativeWindow(window);
    RECT rect;
    RECT frame;
    if (!hwnd || !GetWindowRect(hwnd, &rect) || !visibleRect(hwnd, frame)) {
        window.setFramePosition(corner);
        return;
    }
    // Moved by Windows itself, to the physical pixel; Qt follows the move
    // as it follows one the user makes.
    const QPoint moved = movedCornerFor(corner, toQRect(frame), QPoint(rect.left, rect.top));
    SetWindowPos(hwnd, nullptr, moved.x(), moved.y(), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

} // namespace velkor
