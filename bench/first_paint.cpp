// Starts a program and prints how long it took, from exec to the moment its
// window named NAME is mapped and shows painted content, in milliseconds.
// Then it leaves the program running and prints its pid and the window's id,
// so the caller can measure memory and idle CPU before killing it.
//
//   first_paint NAME -- program [args...]
//
// "Painted" means the window's pixels are no longer a single colour: X has
// no paint-complete event without the Damage extension, so we look.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace {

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

// The viewable window of process pid named name, searched depth first.
Window findWindow(Display *dpy, Window root, const std::string &name, long pid)
{
    Window parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &count)) {
        return 0;
    }
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attrs;
        if (XGetWindowAttributes(dpy, children[i], &attrs) && attrs.map_state == IsViewable) {
            if (hasName(dpy, children[i], name) && windowPid(dpy, children[i]) == pid) {
                found = children[i];
            } else {
                found = findWindow(dpy, children[i], name, pid);
            }
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

bool isPainted(Display *dpy, Window w)
{
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, w, &attrs) || attrs.width < 4 || attrs.height < 4) {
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
    return 0;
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
    XSetErrorHandler(ignoreErrors); // windows come and go while we walk the tree

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    const Window root = DefaultRootWindow(dpy);
    Window w = 0;
    for (;;) {
        w = findWindow(dpy, root, name, pid);
        if (w && isPainted(dpy, w)) {
            break;
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed > std::chrono::seconds(30)) {
            std::fprintf(stderr, "first_paint: no painted window named %s\n", name.c_str());
            return 1;
        }
        const timespec pause{0, 1000000}; // 1 ms
        nanosleep(&pause, nullptr);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.1f %d %lu\n", ms, static_cast<int>(pid), static_cast<unsigned long>(w));
    std::fflush(stdout);
    XCloseDisplay(dpy);
    return 0;
}
