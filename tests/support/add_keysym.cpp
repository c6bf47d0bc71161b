// Gives each keysym named on the command line a keycode of its own in the X
// server's keyboard map, for keys the default US map lacks (Zenkaku_Hankaku).
// xdotool would map such a key for the moment of one press and then take it
// away again, and a program that reads the changed map later than the press
// sees a key without a symbol; with a keycode of its own the key is an
// ordinary one.

#include <X11/Xlib.h>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "velkor_add_keysym: cannot open the display\n");
        return 1;
    }
    int minCode = 0;
    int maxCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    for (int i = 1; i < argc; ++i) {
        const KeySym wanted = XStringToKeysym(argv[i]);
        if (wanted == NoSymbol) {
            std::fprintf(stderr, "velkor_add_keysym: no keysym %s\n", argv[i]);
            return 1;
        }
        if (XKeysymToKeycode(display, wanted) != 0) {
            continue;
        }
        int perCode = 0;
        KeySym *map =
            XGetKeyboardMapping(display, KeyCode(minCode), maxCode - minCode + 1, &perCode);
        int free = 0;
        for (int code = maxCode; code >= minCode && free == 0; --code) {
            bool empty = true;
            for (int j = 0; j < perCode; ++j) {
                empty = empty && map[(code - minCode) * perCode + j] == NoSymbol;
            }
            if (empty) {
                free = code;
            }
        }
        XFree(map);
        if (free == 0) {
            std::fprintf(stderr, "velkor_add_keysym: no free keycode for %s\n", argv[i]);
            return 1;
        }
        KeySym symbols[] = {wanted};
        XChangeKeyboardMapping(display, free, 1, symbols, 1);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return 0;
}
