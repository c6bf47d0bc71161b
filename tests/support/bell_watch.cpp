// Prints one line, "bell", for every bell the X server rings, so that an
// end-to-end test can hear the program beep. It prints "ready" once it is
// listening; a bell rung before that is not heard.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "velkor_bell_watch: cannot open the display\n");
        return 1;
    }
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor)) {
        std::fprintf(stderr, "velkor_bell_watch: the X server has no XKB\n");
        return 1;
    }
    // A core bell (XBell, xcb_bell) reaches XKB clients as a bell notify.
    XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == eventBase &&
            reinterpret_cast<XkbAnyEvent *>(&event)->xkb_type == XkbBellNotify) {
            std::printf("bell\n");
            std::fflush(stdout);
        }
    }
}
