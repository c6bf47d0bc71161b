#pragma once

#include <QIcon>

#include <memory>

class QApplication;

namespace velkor {

// Qt's start and end as the program needs them: each of these replaces a
// default of Qt's that fails the program, and names the test that shows it
// still does.

// The line printed when no platform could start, in Japanese and English.
extern const char kNoDisplayMessage[];

// Chooses the platforms Qt tries, before the application is created: X11
// where a display is named (then Wayland, should that display be dead), as
// only X11 lets a window report and choose its own position, which the main
// window stores; Wayland where only a compositor is named. An explicit
// QT_QPA_PLATFORM is left alone. Qt alone takes Wayland whenever a
// compositor is named, the display named beside it unused (platform_start_e2e:
// a_compositor_alone_is_used, "a dead display").
void choosePlatform();

// Creates the application on the chosen platform (choosePlatform). When none
// can start (no display or compositor, a dead one, a plugin missing), prints
// kNoDisplayMessage and ends the process with status 1: Qt would abort with
// a core dump and advice to reinstall, which cannot help
// (platform_start_e2e: no_platform_says_so_in_one_line_and_ends_with_status_1).
// Qt's messages from a start that works are passed on once the application
// exists (platform_start_e2e: a_compositor_alone_is_used, "a dead display").
std::unique_ptr<QApplication> startApplication(int &argc, char *argv[]);

// The platform's style, with the toolbar and menu bar overflow icons built on
// first use: the menu bar asks for them as it is built, and building them
// reads two PNGs with format detection, which loads every image plugin (the
// SVG module and libjpeg with them) before the first frame, although the
// button shows only when the menus do not fit (qt_start_test; their cost:
// bench/startup.sh).
void deferStandardIcons();

// Every window's icon, set once the first window has been shown, so that it
// is not decoded and sent before that window is created; set before, it holds
// back the first frame (bench/startup.sh: first paint).
void setWindowIconOnceShown(const QIcon &icon);

// What the program returns with code, its event loop over and its windows
// gone. On Wayland the process ends here, without Qt's teardown of its
// connection, which now and then deadlocks (platform_start_e2e:
// a_compositor_alone_is_used, which ends the program with SIGTERM).
int endApplication(int code);

// Ends the process at once with code, without Qt's teardown: for the end of
// the desktop session on Windows, once the window's closing path has saved
// everything. Windows ends the process at any moment once every window has
// answered WM_ENDSESSION, so a teardown there races that end, and under Wine
// it reaches a window Qt has already destroyed (an access violation in
// QGuiApplicationPrivate::processNativeEvent while the main window is
// destroyed), after which the process is killed instead of ending
// (tests/windows/installer_check.py: the silent install row ends the session
// and expects status 0).
[[noreturn]] void endAtOnce(int code);

} // namespace velkor
