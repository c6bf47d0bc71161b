// Counts a window's repaints for a while and prints the count:
//
//   repaint_count WINDOW SECONDS
//
// A repaint is one drawing into the window or any window inside it (Wine
// draws a program's client area into a window of its own), as the Damage
// extension reports it: each report is acknowledged at once, so drawings that
// reach the server together count once, as one frame.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <vector>

namespace {

void watchTree(Display *dpy, Window window, std::vector<Damage> &damages)
{
    damages.push_back(XDamageCreate(dpy, window, XDamageReportNonEmpty));
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy, window, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            watchTree(dpy, children[i], damages);
        }
        XFree(children);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: repaint_count WINDOW SECONDS\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const auto duration =
        std::chrono::milliseconds(static_cast<long>(std::strtod(argv[2], nullptr) * 1000));
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "repaint_count: no X display\n");
        return 1;
    }
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        std::fprintf(stderr, "repaint_count: the X server has no Damage extension\n");
        return 1;
    }
    std::vector<Damage> damages;
    watchTree(dpy, window, damages);
    XSync(dpy, False);
    // What was drawn before the count began is not counted.
    for (Damage damage : damages) {
        XDamageSubtract(dpy, damage, None, None);
    }
    XSync(dpy, False);
    while (XPending(dpy)) {
        XEvent event;
        XNextEvent(dpy, &event);
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + duration;
    long repaints = 0;
    for (;;) {
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type == damageEvent + XDamageNotify) {
                const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
                XDamageSubtract(dpy, damage.damage, None, None);
                ++repaints;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
    std::printf("%ld\n", repaints);
    XCloseDisplay(dpy);
    return 0;
}
