"""Shared pieces for end-to-end tests: a private Xvfb server with a real
window manager, the velkor binary started on it with its own settings folder,
and xdotool / xclip to drive it and read what it shows.

Each test gets its own display and its own XDG_CONFIG_HOME, so e2e suites can
run in parallel.

Controls are found by name ("Text4", "Option2", "Command7_8"): where each one
is, and what a screen reader calls it, is asked of the program's own layout
(layout()), never copied from it.
"""

import ctypes
import ctypes.util
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import leftovers


# Every wait below is for a condition, and its timeout only bounds a failure,
# so a loaded machine (a parallel ctest, a sanitizer build) gets a multiple of
# it; a passing run takes no longer for that.
TIME_SCALE = float(os.environ.get("VELKOR_E2E_TIME_SCALE", "3"))


def wait_for(predicate, timeout=10.0, interval=0.05):
    """The first true value predicate() returns, asked every interval
    seconds; once timeout (times TIME_SCALE) has passed, whatever it returns
    then."""
    deadline = time.monotonic() + timeout * TIME_SCALE
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


# What the clipboard holds while a copy has not reached it: no field shows it.
NOTHING_COPIED = "<nothing copied>"

# Qt's double-click interval (400 ms), with room: a second click on the same
# spot sooner than this is half of a double-click.
DOUBLE_CLICK_TIME = 0.6

# The pad's digit keys by the digit they enter: Command7 index i enters
# (i + 1) % 10.
DIGIT_KEYS = {str((i + 1) % 10): "Command7_%d" % i for i in range(10)}

_layout = None


def layout():
    """Both windows as the program lays them out: {"Form1": {...}, "Form3":
    {...}}, each with "title", "client" (the client area's width and height
    in pixels, below the menu bar) and "controls" (by name: "rect", x, y,
    width and height in the client area's pixels, and "accessibleName").
    Asked once of velkor_layout_query, which builds the windows as the
    program does."""
    global _layout
    if _layout is None:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                   LC_ALL=os.environ.get("VELKOR_E2E_LOCALE", "ja_JP.UTF-8"))
        with tempfile.TemporaryDirectory(prefix="velkor-layout-") as home:
            env.update(XDG_CONFIG_HOME=home, XDG_RUNTIME_DIR=home)
            out = subprocess.run([os.environ["VELKOR_LAYOUT_QUERY"]], env=env, check=True,
                                 capture_output=True, text=True, timeout=60).stdout
        _layout = json.loads(out)
    return _layout


def accessible_name(name, window="Form1"):
    """What a screen reader calls the control with this name."""
    return layout()[window]["controls"][name]["accessibleName"]


def focus_mark(size):
    """The pixels a focus mark on a control of this (width, height) changes
    at the least: a dotted line along half its outline."""
    return (size[0] + size[1]) // 2


def control_rect(width, height, name, window="Form1"):
    """A control's (x, y, width, height) in a top-level window's pixels, given
    the window's size on screen. The layout is scaled to the width the window
    really has; whatever the height has beyond the client area is the menu
    bar above it."""
    window_layout = layout()[window]
    client_width, client_height = window_layout["client"]
    left, top, w, h = window_layout["controls"][name]["rect"]
    scale = width / client_width
    menu_bar = height - round(client_height * scale)
    return (round(left * scale), menu_bar + round(top * scale), round(w * scale),
            round(h * scale))


def control_point(width, height, name, window="Form1"):
    """The middle of a control in a top-level window's pixels (control_rect)."""
    x, y, w, h = control_rect(width, height, name, window)
    return x + w // 2, y + h // 2


class Frame(tuple):
    """A window's outer frame on the screen, (x, y, width, height) in root
    pixels, with the client area inside it (client: the same four)."""

    def __new__(cls, outer, client):
        frame = super().__new__(cls, outer)
        frame.client = client
        return frame

    @property
    def right(self):
        """The first column right of the frame."""
        return self[0] + self[2]

    @property
    def bottom(self):
        """The first row below the frame."""
        return self[1] + self[3]

    def edges(self):
        """(left, top, right, bottom), right and bottom outside."""
        return (self[0], self[1], self.right, self.bottom)


class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessage), ("pad", ctypes.c_long * 24)]


class _XConnection:
    """A connection to the X server through libX11, for the one thing no
    command-line tool sends: a client message to the window manager."""

    CLIENT_MESSAGE = 33
    SUBSTRUCTURE_NOTIFY_AND_REDIRECT = (1 << 19) | (1 << 20)

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XCreateSimpleWindow.restype = ctypes.c_ulong
        self.x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + \
            [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_long, ctypes.c_void_p]
        self.x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        for name in ("XFlush", "XCloseDisplay"):
            getattr(self.x, name).argtypes = [ctypes.c_void_p]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open the display " + display)
        self.root = self.x.XDefaultRootWindow(self.display)
        # Never mapped: only the window manager's answer is set on it.
        self.window = self.x.XCreateSimpleWindow(self.display, self.root, 0, 0, 1, 1, 0, 0, 0)
        self.request = self.x.XInternAtom(self.display, b"_NET_REQUEST_FRAME_EXTENTS", 0)
        self.extents = self.x.XInternAtom(self.display, b"_NET_FRAME_EXTENTS", 0)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.x.XCloseDisplay(self.display)

    def window_manager_answers(self):
        """Whether the window manager has set the frame extents it was asked
        for; if not, asks again."""
        kind, size = ctypes.c_ulong(), ctypes.c_int()
        count, left, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        self.x.XGetWindowProperty(self.display, self.window, self.extents, 0, 4, 0, 0,
                                  ctypes.byref(kind), ctypes.byref(size), ctypes.byref(count),
                                  ctypes.byref(left), ctypes.byref(data))
        if data:
            self.x.XFree(data)
        if count.value == 4:
            return True
        event = _XEvent()
        event.xclient.type = self.CLIENT_MESSAGE
        event.xclient.window = self.window
        event.xclient.message_type = self.request
        event.xclient.format = 32
        self.x.XSendEvent(self.display, self.root, 0, self.SUBSTRUCTURE_NOTIFY_AND_REDIRECT,
                          ctypes.byref(event))
        self.x.XFlush(self.display)
        return False


class XSession:
    """Xvfb (plus openbox unless window_manager is False) on a fresh display."""

    def __init__(self, window_manager=True, size="1920x1080x24"):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        leftovers.started("display", number)
        # mkdtemp makes the folder 0700, as Qt wants a runtime directory
        self.runtime_dir = tempfile.mkdtemp(prefix="velkor-run-")
        self.env = dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime_dir)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = None
        self._last_click = (None, 0.0)
        if window_manager:
            self._start_window_manager()

    def _start_window_manager(self):
        """openbox, once its start-up is over. openbox takes the root
        window's SubstructureRedirect and announces itself
        (_NET_SUPPORTING_WM_CHECK) early in its start-up; what its start-up
        code reads from the X connection after that goes into a queue of its
        own, and its main loop only wakes for what the connection holds. So
        a window mapped in that moment waits, unmanaged and unmapped, for the
        next event that reaches openbox, which may never come. A frame
        extents request is answered only by the main loop; each one sent is
        a new event, which also wakes openbox for anything left in its
        queue. Once one is answered, every later map is handled.

        The first key xdotool sends on a display moves the core keyboard
        over to the XTEST device, which the server announces as a new
        keyboard mapping. openbox answers that by dropping all its key grabs
        and taking them back binding by binding, a round trip each, so a
        key pressed meanwhile (the F4 of an Alt+F4 sent as the first keys)
        reaches the focused window instead. A Shift, which nothing binds,
        makes that move here, and the session is handed over once openbox
        has answered a request sent after it: it handles events in order,
        so its bindings are back by then."""
        log_path = os.path.join(self.runtime_dir, "openbox.log")
        with open(log_path, "w") as log:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                       stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self._wait_window_manager(log_path)
        self.xdotool("key", "shift")
        self._wait_window_manager(log_path)

    def _wait_window_manager(self, log_path):
        """Until openbox answers a frame extents request sent now."""
        with _XConnection(self.display) as x:
            answered = wait_for(lambda: self.wm.poll() is not None
                                or x.window_manager_answers(), timeout=20, interval=0.1)
        if not answered or self.wm.poll() is not None:
            with open(log_path, errors="replace") as f:
                output = f.read()[-2000:]
            raise RuntimeError("openbox on %s %s; its output:\n%s" % (
                self.display, "ended with %s" % self.wm.returncode
                if self.wm.poll() is not None else "never answered", output))

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env, check=check,
                              capture_output=True, text=True)

    def xdotool(self, *args):
        return self.run("xdotool", *[str(a) for a in args]).stdout.strip()

    # -- the windows on the display -------------------------------------------

    # How long a window's place and size must read the same before it
    # counts as settled: the window manager frames a window and places it in
    # steps that follow one another within this time.
    frame_steady_for = 0.2

    def windows(self, title=None, pid=None):
        """The visible windows with exactly this title (any title if None),
        of the process pid if given. Each window's name is read whole:
        xdotool's name search is a pattern that does not match a Japanese
        title in every locale, and "^Velkor$" would also let "Velkor ヘルプ"
        through."""
        search = ["xdotool", "search", "--onlyvisible"]
        search += ["--pid", str(pid)] if pid is not None else ["--name", "."]
        ids = self.run(*search, check=False).stdout.split()
        return ids if title is None else [wid for wid in ids if self.title(wid) == title]

    def title(self, wid):
        """The window's title ("" once it is gone)."""
        return self.run("xdotool", "getwindowname", wid, check=False).stdout.strip()

    def wait_windows(self, title, count=1, pid=None, timeout=10):
        """windows(title, pid) once there are at least count of them."""
        found = wait_for(lambda: len(self.windows(title, pid)) >= count, timeout=timeout)
        if not found:
            raise AssertionError("%d %r windows did not appear" % (count, title))
        return self.windows(title, pid)

    def window_rect(self, wid):
        """The X window's (x, y, width, height) in root pixels: for a framed
        window its client area, without the window manager's frame. None
        once the window is gone."""
        info = self.run("xwininfo", "-id", wid, check=False).stdout
        values = dict(re.findall(r"^\s*([A-Za-z -]+):\s+(-?\d+)\s*$", info, re.M))
        keys = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
        if not all(key in values for key in keys):
            return None
        return tuple(int(values[key]) for key in keys)

    def outer_frame(self, wid):
        """The frame the window manager drew round the window (a Frame), or
        None while it has not framed it yet."""
        client = self.window_rect(wid)
        extents = self.run("xprop", "-id", wid, "_NET_FRAME_EXTENTS", check=False).stdout
        numbers = [int(n) for n in re.findall(r"-?\d+", extents.partition("=")[2])]
        if client is None or len(numbers) != 4:
            return None
        left, right, top, bottom = numbers
        x, y, width, height = client
        return Frame((x - left, y - top, width + left + right, height + top + bottom), client)

    def settled_frame(self, wid, steady_for=None, timeout=20):
        """outer_frame once it, and the client area inside it, have read the
        same for steady_for seconds (frame_steady_for unless told)."""
        steady_for = self.frame_steady_for if steady_for is None else steady_for
        readings = []

        def settled():
            frame = self.outer_frame(wid)
            now = time.monotonic()
            if frame is None or not readings or readings[-1][1] != (frame, frame.client):
                readings.append((now, (frame, frame.client if frame else None)))
                return None
            return frame if now - readings[-1][0] >= steady_for else None

        frame = wait_for(settled, timeout=timeout)
        if not frame:
            raise AssertionError("the window manager did not settle the frame of %s: %r" % (
                wid, [reading for _, (reading, _) in readings[-5:]]))
        return frame

    def active_window(self):
        return self.run("xdotool", "getactivewindow", check=False).stdout.strip()

    # -- input ------------------------------------------------------------------

    def key(self, *keys):
        """Sends the keys, in order, to the window that has the focus."""
        if keys:
            self.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)

    def clipboard(self):
        return self.run("xclip", "-o", "-selection", "clipboard", check=False).stdout

    def set_clipboard(self, text):
        """Puts text on the clipboard, once the clipboard gives it back."""
        p = subprocess.Popen(["xclip", "-i", "-selection", "clipboard"], env=self.env,
                             stdin=subprocess.PIPE, text=True)
        p.communicate(text)
        if not wait_for(lambda: self.clipboard() == text, timeout=5):
            raise AssertionError("the clipboard did not take %r" % text)

    def window_size(self, wid):
        """The client window's width and height (not the window manager's frame)."""
        rect = self.window_rect(wid)
        if rect is None:
            raise AssertionError("window %s is gone" % wid)
        return rect[2:]

    def move_to_control(self, wid, name, window="Form1"):
        """Puts the pointer on the middle of the named control of the window."""
        x, y = control_point(*self.window_size(wid), name, window=window)
        self.xdotool("mousemove", "--window", wid, x, y)

    def click_at(self, wid, x, y, button=1, repeat=1):
        """Clicks at (x, y) in the window's pixels. A click on the spot of
        the one before, within the double-click time, would be taken as the
        second click of a double-click: it waits for that time to pass. Once
        the window manager has moved the focus to a window it was not on,
        what is sent next goes there (the clicked window, or a box the click
        opened)."""
        spot = (wid, x, y)
        if self._last_click[0] == spot:
            since = time.monotonic() - self._last_click[1]
            if since < DOUBLE_CLICK_TIME:
                time.sleep(DOUBLE_CLICK_TIME - since)
        active = self.active_window()
        self.xdotool("mousemove", "--window", wid, x, y, "click", "--repeat", repeat, button)
        self._last_click = (spot, time.monotonic())
        if active != wid and not wait_for(lambda: self.active_window() != active, timeout=5):
            raise AssertionError("the click on %s did not move the focus there" % wid)

    def click_control(self, wid, name, window="Form1", button=1, repeat=1):
        """Clicks the middle of the named control of the window (click_at)."""
        self.click_at(wid, *control_point(*self.window_size(wid), name, window=window),
                      button=button, repeat=repeat)

    def read_field(self, wid, name, window="Form1", timeout=3):
        """A field's text, read as a user copies it: a click selects all of
        it, Ctrl+C copies it. An empty field copies nothing, which leaves the
        marker put on the clipboard first: "" once timeout has passed."""
        self.set_clipboard(NOTHING_COPIED)
        self.click_control(wid, name, window=window)
        self.key("ctrl+c")
        return wait_for(lambda: self._copied(), timeout=timeout) or ""

    def read_focused(self, what="the focused field", timeout=5):
        """The focused field's text: Ctrl+A selects all of it, Ctrl+C copies
        it; keys only, which reach the field after every key sent before
        them. For a field that holds something: nothing copied fails."""
        self.set_clipboard(NOTHING_COPIED)
        self.key("ctrl+a", "ctrl+c")
        copied = wait_for(lambda: self._copied(), timeout=timeout)
        if copied is None:
            raise AssertionError("nothing could be copied from " + what)
        return copied

    def _copied(self):
        text = self.clipboard()
        return text if text != NOTHING_COPIED else None

    # -silent everywhere: import rings the bell otherwise, which a test that
    # counts the program's beeps would hear.

    def screenshot(self, path):
        self.run("import", "-silent", "-window", "root", path)

    def capture_area(self, x, y, w, h, path):
        """A PNG of that part of the screen (root pixels) as it shows now."""
        self.run("import", "-silent", "-window", "root", "-crop",
                 "%dx%d+%d+%d" % (w, h, x, y), "+repage", path)

    def capture_control(self, wid, name, path, window="Form1"):
        """A PNG of the named control as the window shows it now; returns the
        control's width and height in pixels."""
        x, y, w, h = control_rect(*self.window_size(wid), name, window=window)
        self.run("import", "-silent", "-window", wid, "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                 "+repage", path)
        return w, h

    def steady_capture(self, capture, path, what, changed_from=None, at_least=1, timeout=10):
        """capture(path) (which writes a PNG there) once two captures in a
        row are the same: the window has painted what the last input
        changed. With changed_from (a PNG of the same before that input),
        the captures count only once at least at_least pixels differ from
        it, as a window may paint the input late, or pass on the way through
        states that differ a little (several keys sent at once); what never
        changes that much is captured as it is when the time is up. Returns
        what the last capture returned."""
        previous = path + ".previous.png"
        result = capture(previous)
        deadline = time.monotonic() + timeout
        if changed_from:
            def changed():
                if self.differing_pixels(changed_from, previous) >= at_least:
                    return True
                capture(previous)
                return False
            wait_for(changed, timeout=timeout / TIME_SCALE)

        def steady():
            nonlocal result
            result = capture(path)
            if self.differing_pixels(previous, path) == 0:
                return True
            shutil.copy(path, previous)
            return False
        is_steady = wait_for(steady, timeout=max(1.0, deadline - time.monotonic()))
        os.remove(previous)
        if not is_steady:
            raise AssertionError("%s kept changing" % what)
        return result

    def steady_capture_control(self, wid, name, path, window="Form1", **kwargs):
        """capture_control once the control shows what the last input
        changed (steady_capture); returns its width and height."""
        return self.steady_capture(
            lambda to: self.capture_control(wid, name, to, window=window), path, name, **kwargs)

    def rgb_pixels(self, path):
        """The RGB bytes of a PNG, row by row."""
        return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], env=self.env,
                              capture_output=True, check=True).stdout

    def differing_pixels(self, a, b):
        """How many pixels of two PNGs of the same size differ."""
        result = self.run("compare", "-metric", "AE", a, b, "null:", check=False)
        return int(float(result.stderr.split()[0]))

    def close(self):
        shutil.rmtree(self.runtime_dir, ignore_errors=True)
        for p in (self.wm, self.xvfb):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()


class Velkor:
    """The real binary on an XSession, with a settings folder of its own."""

    def __init__(self, session, binary=None, config_home=None, extra_env=None):
        self.session = session
        self.binary = binary or os.environ["VELKOR_BINARY"]
        self.config_home = config_home or tempfile.mkdtemp(prefix="velkor-e2e-")
        env = dict(session.env, XDG_CONFIG_HOME=self.config_home, QT_QPA_PLATFORM="xcb",
                   LC_ALL=os.environ.get("VELKOR_E2E_LOCALE", "ja_JP.UTF-8"))
        env.update(extra_env or {})
        self.env = env
        # What else the program is started with (subprocess.Popen's options).
        self.popen_options = {}
        self.process = None
        self.window = None

    @property
    def settings_file(self):
        return os.path.join(self.config_home, "Velkor", "Velkor.conf")

    def start(self, title="Velkor"):
        self.process = subprocess.Popen([self.binary], env=self.env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, **self.popen_options)
        self.window = self.wait_window(title)
        return self.window

    # How long the program may take to show a window.
    window_timeout = 20

    def start_ready(self, title="Velkor"):
        """start, then waits until the window manager has settled the
        window's frame and gives it the focus: ready for clicks and keys.
        Returns the settled frame."""
        self.start(title)
        frame = self.settled_frame()
        self.focus()
        return frame

    def windows(self, title=None):
        """This program's visible windows with exactly this title (any if None)."""
        return self.session.windows(title, pid=self.process.pid)

    def wait_windows(self, title, count=1, timeout=10):
        return self.session.wait_windows(title, count, pid=self.process.pid, timeout=timeout)

    def wait_window(self, title, timeout=None):
        """The first of this program's windows with this title, once it shows."""
        wid = wait_for(lambda: (self.session.windows(title, pid=self.process.pid) or [None])[0],
                       timeout=timeout or self.window_timeout)
        if not wid:
            code = self.process.poll()
            raise AssertionError("window %r did not appear; the program %s" % (
                title, "is still running" if code is None else "ended with %r" % code))
        return wid

    def window_of(self, window):
        """The id of the program's top-level window of that name in the
        layout ("Form1", "Form3")."""
        if window == "Form1":
            return self.window
        return self.wait_window(layout()[window]["title"])

    def focus(self, wid=None):
        wid = wid or self.window
        self.session.xdotool("windowactivate", "--sync", wid)
        self.session.xdotool("windowfocus", "--sync", wid)

    def key(self, *keys):
        self.session.key(*keys)

    def type(self, text):
        self.session.type(text)

    def frame(self, wid=None):
        return self.session.outer_frame(wid or self.window)

    def settled_frame(self, wid=None, **kwargs):
        return self.session.settled_frame(wid or self.window, **kwargs)

    def click(self, name, window="Form1", button=1, double=False):
        """Clicks the middle of the named control of one of the program's
        windows (see XSession.click_at)."""
        self.session.click_control(self.window_of(window), name, window=window, button=button,
                                   repeat=2 if double else 1)

    # How long a copy may take to reach the clipboard.
    read_timeout = 3

    def read(self, name, timeout=None):
        """A main-window field's text ("" for an empty one: XSession.read_field)."""
        return self.session.read_field(self.window, name, timeout=timeout or self.read_timeout)

    def wait_text(self, name, expected, timeout=20):
        """The field's text once it reads the expected one, or what it reads
        when the time is up."""
        texts = []
        wait_for(lambda: texts.append(self.read(name)) or texts[-1] == expected,
                 timeout=timeout, interval=0)
        return texts[-1]

    def wait_exit(self, timeout=10):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        out, err = self.process.communicate() if self.process else ("", "")
        return out, err

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.config_home, ignore_errors=True)


# What the words above run.
TOOLS = ("Xvfb", "openbox", "xdotool", "xclip", "xwininfo", "xprop", "import", "compare")


def require_tools(test, installer):
    """Fails the test when a tool the e2e words run is not installed."""
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        test.fail("%s missing: run %s" % (", ".join(missing), installer))


class E2ETestCase(unittest.TestCase):
    """Gives each test an X session (self.x) and a started program (self.app)."""

    window_manager = True
    screen_size = "1920x1080x24"

    def setUp(self):
        require_tools(self, "scripts/install-deps.sh")
        self.x = XSession(window_manager=self.window_manager, size=self.screen_size)
        self.addCleanup(self.x.close)

    def launch(self, **kwargs):
        app = Velkor(self.x, **kwargs)
        self.addCleanup(app.cleanup)
        app.start()
        return app
