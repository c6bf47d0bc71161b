// Starts a program and prints how long it took, from exec to the moment its
// window named NAME shows painted content, in milliseconds. Then it leaves the
// program running and prints its pid and the window's id, so the caller can
// measure memory and idle CPU before killing it.
//
//   first_paint NAME -- program [args...]
//
// It waits for X events instead of looking again and again: every top-level
// window is watched from the moment the server creates it (its properties,
// its mapping, and through the Damage extension each drawing into it), and
// its pixels are read only after something was drawn there. Walking the
// window tree and reading the pixels every millisecond kept the X server busy
// while the program started, which made the start itself slower and its time
// spread widely from one run to the next.
//
// "Painted" means the window's pixels are no longer of one or two colours:
// a first drawing may be only the cleared background.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <poll.h>
#include <set>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

bool hasName(Display *dpy, Window w, const std::string &name)
{
    char *wmName = nullptr;
    bool match = false;
    if (XFetchName(dpy, w, &wmName) && wmName) {
        match = name == wmName;
        XFree(wmName);
    }
    if (!match) {
        Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
        Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &items,
                               &after, &data) == Success &&
            data) {
            match = name == reinterpret_cast<char *>(data);
            XFree(data);
        }
    }
    return match;
}

long windowPid(Display *dpy, Window w)
{
    Atom netPid = XInternAtom(dpy, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(dpy, w, netPid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
        if (items == 1) {
            pid = *reinterpret_cast<long *>(data);
        }
        XFree(data);
    }
    return pid;
}

bool isPainted(Display *dpy, Window w)
{
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, w, &attrs) || attrs.map_state != IsViewable || attrs.width < 4 ||
        attrs.height < 4) {
        return false;
    }
    XImage *image = XGetImage(dpy, w, 0, 0, static_cast<unsigned>(attrs.width),
                              static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
    if (!image) {
        return false;
    }
    std::set<unsigned long> colours;
    for (int y = 0; y < attrs.height && colours.size() < 3; y += 2) {
        for (int x = 0; x < attrs.width && colours.size() < 3; x += 2) {
            colours.insert(XGetPixel(image, x, y));
        }
    }
    XDestroyImage(image);
    return colours.size() >= 3;
}

int ignoreErrors(Display *, XErrorEvent *)
{
    return 0; // windows come and go while we watch them
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: first_paint NAME -- program [args...]\n");
        return 2;
    }
    const std::string name = argv[1];
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "first_paint: cannot open display\n");
        return 2;
    }
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        std::fprintf(stderr, "first_paint: the X server has no Damage extension\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(dpy);
    // Told of every window made on the root, before the program can make one.
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }

    std::map<Window, Damage> watched;
    const auto isOurs = [&](Window w) {
        return watched.count(w) && windowPid(dpy, w) == pid && hasName(dpy, w, name);
    };
    Window found = 0;
    Clock::time_point paintedAt;
    while (!found) {
        while (!found && XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            const auto at = Clock::now();
            Window candidate = 0;
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                const Window w = event.xcreatewindow.window;
                XSelectInput(dpy, w, StructureNotifyMask | PropertyChangeMask);
                watched.emplace(w, XDamageCreate(dpy, w, XDamageReportNonEmpty));
                // Anything it did before we watched it is seen by looking once.
                XSync(dpy, False);
                candidate = w;
            } else if (event.type == PropertyNotify) {
                candidate = event.xproperty.window;
            } else if (event.type == MapNotify) {
                candidate = event.xmap.window;
            } else if (event.type == DestroyNotify) {
                watched.erase(event.xdestroywindow.window); // its damage went with it
            } else if (event.type == damageEvent + XDamageNotify) {
                const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
                // Cleared, so that the next drawing is reported again.
                XDamageSubtract(dpy, damage.damage, None, None);
                candidate = damage.drawable;
            }
            if (candidate && isOurs(candidate) && isPainted(dpy, candidate)) {
                found = candidate;
                paintedAt = at;
            }
        }
        if (found) {
            break;
        }
        const auto left = std::chrono::seconds(30) - (Clock::now() - start);
        if (left <= Clock::duration::zero()) {
            std::fprintf(stderr, "first_paint: no painted window named %s\n", name.c_str());
            return 1;
        }
        pollfd connection{ConnectionNumber(dpy), POLLIN, 0};
        poll(&connection, 1,
             static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) +
                 1);
    }
    const double ms = std::chrono::duration<double, std::milli>(paintedAt - start).count();
    std::printf("%.1f %d %lu\n", ms, static_cast<int>(pid), static_cast<unsigned long>(found));
    std::fflush(stdout);
    XCloseDisplay(dpy);
    return 0;
}
