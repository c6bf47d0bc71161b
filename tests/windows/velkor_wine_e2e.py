"""The Windows program as a user meets it: the package's velkor.exe, staged
the way the ZIP unpacks, started under Wine on Xvfb with openbox and driven
with xdotool. Nothing outside the staged folder is on Wine's DLL path, so a
DLL missing from the package shows here.

Environment: VELKOR_BUILD_DIR (the Windows build tree), WINEPREFIX (a prefix
of its own, made here on first use).
"""

import atexit
import collections
import glob
import os
import shutil
import subprocess
import tempfile
import unittest

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD_DIR = os.environ.get("VELKOR_BUILD_DIR", "")
WINE = [os.path.join(HERE, "wine.sh"), "wine"]
WINESERVER = [os.path.join(HERE, "wine.sh"), "wineserver"]
WINE_END = [os.path.join(HERE, "wine.sh"), "end"]

PAD_TITLE = "数字入力盤"
# How far openbox's frame of a Wine window may stand from the one Windows
# reports, in pixels.
FRAME_SLACK = 8

# What the package holds and nothing more (file names in lower case, as
# Windows compares them).
PACKAGE_FILES = {
    "velkor.exe", "qt6core.dll", "qt6gui.dll", "qt6widgets.dll",
    "libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll",
    "platforms/qwindows.dll", "styles/qwindowsvistastyle.dll",
    "translations/qtbase_ja.qm", "qt.conf", "velkor.html", "readme-ja.txt",
    "license.txt", "third-party-notices.txt",
}


def package_files(root):
    found = set()
    for folder, _, files in os.walk(root):
        for name in files:
            found.add(os.path.relpath(os.path.join(folder, name), root).lower())
    return found


_staged = None


class WineSession(e2e.XSession):
    """Xvfb and openbox, and a Wine prefix that lives as long as they do: at
    the dpi asked for, optionally with Wine drawing every window's frame
    itself, and with no settings from an earlier run, so that the program
    starts as on a first run (centred, tenths)."""

    # Wine moves a window it has mapped once more, a few tenths of a second
    # after openbox placed it.
    frame_steady_for = 0.4

    def __init__(self, prefix=None, dpi=None, wine_frames=False):
        super().__init__(window_manager=True, size="1920x1080x24")
        self.env.update(WINEPREFIX=prefix or os.environ["WINEPREFIX"], LC_ALL="ja_JP.UTF-8")
        self.env.pop("WINEPATH", None)
        self.dpi = dpi
        try:
            subprocess.run([os.path.join(HERE, "wine-prefix.sh")], env=self.env, check=True)
            if dpi:
                self.set_dpi(dpi)
            if wine_frames:
                # Wine draws the frames, as Windows does, instead of handing
                # the main window's to openbox (whose title bar does not grow
                # with the dpi): the frames the program places are then the
                # frames that show.
                self.reg_add(r"HKCU\Software\Wine\X11 Driver", "Decorated", "REG_SZ", "N")
            if dpi or wine_frames:
                # Settled before the program starts, so that it reads them.
                self.settle()
            self.reset_settings()
        except BaseException:
            # The caller gets no session to close: the X server and the
            # window manager started above would be left running.
            self.close()
            raise

    @staticmethod
    def package():
        """The folder the package's component is installed in, as CPack
        does and the ZIP unpacks; once for the whole run."""
        global _staged
        if _staged is None:
            _staged = tempfile.mkdtemp(prefix="velkor-wine-")
            atexit.register(shutil.rmtree, _staged, True)
            subprocess.run(["cmake", "--install", BUILD_DIR, "--component", "windows",
                            "--prefix", _staged], check=True, stdout=subprocess.DEVNULL)
        return _staged

    def velkor(self):
        """The package's velkor.exe, not started yet."""
        return WineVelkor(self, os.path.join(self.package(), "velkor.exe"))

    def settings_folders(self):
        """Where the program keeps its settings in the prefix (Wine's user
        folder)."""
        return glob.glob(os.path.join(self.env["WINEPREFIX"], "drive_c", "users", "*",
                                      "AppData", "Local", "Velkor"))

    def reset_settings(self):
        for folder in self.settings_folders():
            shutil.rmtree(folder)

    def reg_add(self, key, name, kind, value):
        subprocess.run(WINE + ["reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f"],
                       env=self.env, check=True, capture_output=True)

    def set_dpi(self, dpi):
        """The dpi Windows programs of the prefix start with."""
        for key in (r"HKCU\Control Panel\Desktop",
                    r"HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts"):
            self.reg_add(key, "LogPixels", "REG_DWORD", str(dpi))

    def settle(self):
        """Waits until the prefix's server has ended by itself, a few seconds
        after its last program. A program started while it is going down can
        meet it half gone, as the test suites' programs once did."""
        subprocess.run(WINESERVER + ["-w"], env=self.env, check=False, timeout=120)

    def close(self):
        # The prefix goes back to the dpi Windows starts with, for whatever
        # runs in it next.
        if self.dpi and self.dpi != 96:
            self.set_dpi(96)
        # Every Wine process of the prefix ends with the display.
        subprocess.run(WINE_END, env=self.env, check=False)
        super().close()


class WineVelkor(e2e.Velkor):
    """velkor.exe from the staged package, under Wine."""

    window_timeout = 60
    read_timeout = 10

    def __init__(self, session, exe):
        # Wine keeps the settings in the prefix: no settings folder of its own.
        super().__init__(session, binary=exe, config_home=session.runtime_dir)
        self.env = dict(session.env)

    @property
    def settings_file(self):
        found = [os.path.join(folder, "Velkor.conf") for folder in self.session.settings_folders()]
        found = [path for path in found if os.path.exists(path)]
        return found[0] if found else None

    def start(self, title="Velkor"):
        # Into a file, not a pipe: Wine's services, started by the first
        # program of the prefix, hold its output as long as they run, and
        # nothing waits for the end of a file.
        with tempfile.TemporaryFile(dir=self.session.runtime_dir) as output:
            self.process = subprocess.Popen(WINE + [self.binary], env=self.env,
                                            stdin=subprocess.DEVNULL, stdout=output,
                                            stderr=output)
        self.window = self.wait_window(title)
        return self.window

    def settings_text(self):
        path = self.settings_file
        if not path:
            return None
        with open(path, "rb") as f:
            return f.read().decode("utf-8")


def screenshot(session, name):
    folder = os.environ.get("VELKOR_SCREENSHOT_DIR")
    if folder:
        os.makedirs(folder, exist_ok=True)
        session.screenshot(os.path.join(folder, name))


@unittest.skipUnless(BUILD_DIR, "VELKOR_BUILD_DIR names no Windows build")
class WineTestCase(unittest.TestCase):
    """A test of the program under Wine: its tools are there first."""

    def setUp(self):
        e2e.require_tools(self, "scripts/build-windows.sh")


class PackageLayoutTest(unittest.TestCase):

    def test_the_package_holds_the_program_and_what_it_needs_only(self):
        self.assertEqual(package_files(WineSession.package()), PACKAGE_FILES)

    def test_the_executable_is_a_window_program_with_icon_and_version(self):
        exe = os.path.join(BUILD_DIR, "velkor.exe")
        headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], check=True,
                                 capture_output=True, text=True).stdout
        # Subsystem 2 is the Windows GUI one: no console opens with it.
        self.assertRegex(headers, r"Subsystem\s+00000002")
        resources = subprocess.run(["x86_64-w64-mingw32-windres", "-i", exe, "-O", "rc"],
                                   check=True, capture_output=True).stdout.decode("utf-8")
        self.assertIn("ICON", resources)
        self.assertIn('VALUE "ProductName", "Velkor"', resources)
        self.assertIn('VALUE "FileVersion", "1.7"', resources)
        self.assertIn('VALUE "LegalCopyright", "Copyright (c) 2026 Velkor developers"', resources)


class WineProgramTest(WineTestCase):
    """One session of use, in order: the later steps need what the earlier
    ones stored."""

    def setUp(self):
        super().setUp()
        self.x = WineSession()
        self.addCleanup(self.x.close)

    def launch(self):
        app = self.x.velkor()
        self.addCleanup(app.stop)
        app.start_ready()
        return app

    def close_and_wait(self, app):
        app.focus()
        app.key("alt+F4")
        code = app.wait_exit(60)
        if code is None:
            # Which it was: a window left open (the keys went elsewhere) or
            # a program that closed its windows and then did not end.
            self.fail("velkor.exe did not end within 60 s of Alt+F4; its windows then: %r"
                      % [self.x.title(wid) for wid in app.windows()])
        self.assertEqual(code, 0)

    def test_calculate_store_restart_paste_and_pad(self):
        app = self.launch()
        app.type("995")
        app.key("Tab", "Tab")  # the method group, then the tenths rate
        app.type("3")
        app.key("Return")
        self.assertEqual(app.wait_text("Text4", "￥697"), "￥697")
        self.assertEqual(app.read("Text5"), "￥298")
        screenshot(self.x, "wine-main-window.png")

        # Per cent, a new place, then closed as a user closes it.
        app.click("Text1", double=True)  # clears the amount
        app.focus()
        app.key("Tab", "Right")
        app.session.xdotool("windowmove", app.window, 300, 200)
        moved = app.settled_frame()
        self.close_and_wait(app)
        stored = app.settings_text()
        self.assertIsNotNone(stored, "no settings file in the Wine user's folder")
        # The same file the Linux build writes, byte for byte in form: our
        # section, the method, then the position in twips.
        self.assertRegex(stored, r"\A\[Setting\]\nHenhou=Per\nTp=-?\d+\nLf=-?\d+\n\Z")

        # Restarted: the place and per cent come back.
        self.x.settle()
        app.start()
        frame = app.settled_frame()
        self.assertEqual(frame[:2], moved[:2])
        self.assertEqual(app.settings_text(), stored)
        app.focus()
        app.type("995")
        app.key("Tab", "Tab")  # per cent came back: its field is the second stop
        app.type("30")
        app.key("Return")
        self.assertEqual(app.wait_text("Text4", "￥697"), "￥697")

        # A right click on the window with the amount empty offers the paste.
        app.click("Text1", double=True)
        self.x.set_clipboard("1234")
        width, height = self.x.window_size(app.window)
        self.x.click_at(app.window, width - 8, height - 8, button=3)
        box = e2e.wait_for(lambda: (app.windows("確認") or [None])[0], timeout=30)
        self.assertIsNotNone(box, "the right click offered no paste")
        screenshot(self.x, "wine-paste-box.png")
        app.focus(box)
        app.key("Return")
        e2e.wait_for(lambda: not app.windows("確認"), timeout=20)
        app.focus()
        self.assertEqual(app.wait_text("Text1", "1234"), "1234")

        # Ctrl+S opens the pad flush against the main window's right edge.
        main = app.settled_frame()
        app.key("ctrl+s")
        pad = e2e.wait_for(lambda: (app.windows(PAD_TITLE) or [None])[0], timeout=30)
        self.assertIsNotNone(pad, "Ctrl+S opened no pad")
        pad_frame = app.settled_frame(pad)
        screenshot(self.x, "wine-pad.png")
        # Flush as Windows sees the frames. openbox draws the main window's
        # border a few pixels wider than the Windows frame Wine reports to the
        # program, and leaves the pad's own frame alone, so the edges seen
        # here may differ by that much, never by a pad's width.
        self.assertLessEqual(abs(pad_frame[0] - main.right), FRAME_SLACK)
        self.assertLessEqual(abs(pad_frame[1] - main[1]), FRAME_SLACK)
        self.close_and_wait(app)


# What the window manager lets the user do to a window that can only be
# resized.
RESIZING_ACTIONS = ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                    "_NET_WM_ACTION_MAXIMIZE_VERT")


class WineFixedWindowTest(WineTestCase):
    """The main window and its message boxes keep their size, however the
    user tries to change it: no resizing border, no maximising."""

    def setUp(self):
        super().setUp()
        # Tenths, as on a first run: the error box below comes for a tenths
        # rate over 10.
        self.x = WineSession()
        self.addCleanup(self.x.close)
        self.app = self.x.velkor()
        self.addCleanup(self.app.stop)

    def steady_frame(self, wid):
        """The frame once it has stayed the same for a second: a resize that
        the window manager or Wine refuses changes nothing that could be
        waited for."""
        return self.x.settled_frame(wid, steady_for=1.0)

    def assertKeepsItsSize(self, wid, what):
        before = self.steady_frame(wid)
        actions = self.x.run("xprop", "-id", wid, "_NET_WM_ALLOWED_ACTIONS").stdout
        for action in RESIZING_ACTIONS:
            self.assertNotIn(action, actions, what)
        # A resize as a tool or a script asks for it, then a double click on
        # the title bar, which is openbox's maximise.
        self.x.xdotool("windowsize", wid, before[2] + 300, before[3] + 300)
        self.assertEqual(self.steady_frame(wid)[2:], before[2:], what + ": windowsize")
        self.x.xdotool("mousemove", before[0] + before[2] // 2, before[1] + 5)
        self.x.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        self.assertEqual(self.steady_frame(wid)[2:], before[2:], what + ": maximise")
        screenshot(self.x, "wine-fixed-%s.png" % what.replace(" ", "-"))

    def test_the_main_window_and_its_message_box_keep_their_size(self):
        self.app.start()
        self.assertKeepsItsSize(self.app.window, "the main window")
        # A tenths rate over 10 brings up the error box.
        self.app.focus()
        self.app.key("Tab", "Tab")
        self.app.type("11")
        box = e2e.wait_for(lambda: (self.app.windows("エラー") or [None])[0], timeout=30)
        self.assertIsNotNone(box, "no error box for a rate of 11")
        self.assertKeepsItsSize(box, "the error box")
        self.app.focus(box)
        self.app.key("Return")
        self.assertTrue(e2e.wait_for(lambda: not self.app.windows("エラー"), timeout=20))


class WineVisibleFocusTest(WineTestCase):
    """計算 shows when it has the focus, on the real Windows platform and style,
    at 96, 144 and 192 dpi: a capture of the button with the focus on the
    amount and one after Tab has brought the focus to it differ visibly."""

    def setUp(self):
        super().setUp()
        self.shots = tempfile.mkdtemp(prefix="velkor-wine-focus-")
        self.addCleanup(shutil.rmtree, self.shots, True)

    def test_calculate_shows_the_focus(self):
        for dpi in (96, 144, 192):
            with self.subTest(dpi=dpi):
                self.x = WineSession(dpi=dpi)
                try:
                    app = self.x.velkor()
                    try:
                        app.start_ready()
                        without = os.path.join(self.shots, "without-%d.png" % dpi)
                        size = self.x.steady_capture_control(app.window, "Command1", without)
                        # Text1, the method group, Text2, the rounding group,
                        # Text4, Text5, then 計算.
                        app.key(*["Tab"] * 6)
                        with_focus = os.path.join(self.shots, "with-%d.png" % dpi)
                        mark = e2e.focus_mark(size)
                        self.x.steady_capture_control(app.window, "Command1", with_focus,
                                                      changed_from=without, at_least=mark)
                        self.assertGreaterEqual(self.x.differing_pixels(without, with_focus),
                                                mark)
                    finally:
                        app.stop()
                finally:
                    self.x.close()


class WinePadPlacementTest(WineTestCase):
    """The pad opens flush against the main window's right edge, tops
    aligned, at 100 %, 150 % and 200 %: to the pixel, as both frames are
    Windows' own. Wine draws them inside the X windows, so each frame is its
    X window's rectangle."""

    def check_flush(self, x, dpi):
        """Opens the pad and compares the frames; returns the main window's
        width."""
        app = x.velkor()
        try:
            app.start()
            main = app.settled_frame().client
            app.focus()
            app.key("ctrl+s")
            pad_id = e2e.wait_for(lambda: (app.windows(PAD_TITLE) or [None])[0], timeout=30)
            self.assertIsNotNone(pad_id, "Ctrl+S opened no pad")
            pad = app.settled_frame(pad_id).client
            screenshot(x, "wine-pad-%d-dpi.png" % dpi)
            self.assertEqual((pad[0], pad[1]), (main[0] + main[2], main[1]),
                             "main window %r, pad %r" % (main, pad))
            return main[2]
        finally:
            app.stop()

    def test_the_pad_is_flush_at_every_dpi(self):
        widths = {}
        for dpi in (96, 144, 192):
            with self.subTest(dpi=dpi):
                # A prefix of its own; each one's programs end before the
                # next dpi is set.
                x = WineSession(os.environ["WINEPREFIX"] + "-frames", dpi=dpi,
                                wine_frames=True)
                try:
                    widths[dpi] = self.check_flush(x, dpi)
                finally:
                    x.close()
        # The dpi took: the main window grew with it.
        if len(widths) == 3:
            self.assertGreater(widths[144], widths[96] * 1.4)
            self.assertGreater(widths[192], widths[96] * 1.9)


def drawn_title(session, wid, path):
    """Where Wine draws the title in a title bar it draws itself, as columns
    of the window: (the title's first and last column of ink, the first of
    the close button's). From a steady capture of the bar once it shows an
    icon, a title and a button: the ink is what differs from the bar's own
    colour in the bar's rows, after the small icon and before the button."""
    scale = session.dpi / 96
    x, y, width, _ = session.settled_frame(wid)
    # The frame's border and the bar fit in 24 pixels at 96 dpi.
    height = round(24 * scale)
    runs = []

    def title():
        nonlocal runs
        session.steady_capture(lambda to: session.capture_area(x, y, width, height, to), path,
                               "the title bar")
        data = session.rgb_pixels(path)

        def pixel(column, row):
            i = 3 * (row * width + column)
            return data[i:i + 3]
        # The bar's colour is the most of a row through its middle; the bar's
        # rows show it between the glyphs, however long the title, and the
        # frame's and the box's own rows not at all.
        middle = round(12 * scale)
        bar = collections.Counter(pixel(c, middle) for c in range(width)).most_common(1)[0][0]
        rows = [r for r in range(height)
                if 10 * sum(pixel(c, r) == bar for c in range(width)) >= width]
        columns = [c for c in range(width) if pixel(c, middle) == bar]
        runs = []
        for c in range(columns[0], columns[-1] + 1):
            if any(pixel(c, r) != bar for r in rows):
                if runs and runs[-1][1] == c - 1:
                    runs[-1][1] = c
                else:
                    runs.append([c, c])
        # The icon is 16 pixels square at 96 dpi, the title begins after it.
        glyphs = [run for run in runs[:-1] if run[0] >= columns[0] + 16 * scale]
        return (glyphs[0][0], glyphs[-1][1], runs[-1][0]) if glyphs else None

    found = e2e.wait_for(title, timeout=10)
    if not found:
        raise AssertionError("no title between the icon and the button: %r" % runs)
    return found


class WineBoxTitleTest(WineTestCase):
    """The message boxes' titles read whole in the title bars Wine draws, as
    Windows draws them, at 100 %, 150 % and 200 %: Wine cuts a title too
    wide for its bar at the buttons. Measured, the title's ink stays clear
    of the close button and grows with the dpi as a whole title does."""

    BOXES = ("エラー", "確認")

    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix="velkor-wine-title-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def open_box(self, app, title):
        """Opens the box of that title from the main window and returns it."""
        app.focus()
        if title == "エラー":
            # A tenths rate over 10.
            app.key("Tab", "Tab")
            app.type("11")
        else:
            # A right click on the window, outside its controls, with the
            # amount empty offers to paste.
            scale = self.x.dpi / 96
            self.x.set_clipboard("1234")
            width, height = self.x.window_size(app.window)
            self.x.click_at(app.window, width - round(8 * scale), height - round(8 * scale),
                            button=3)
        box = e2e.wait_for(lambda: (app.windows(title) or [None])[0], timeout=30)
        self.assertIsNotNone(box, "no %s box" % title)
        return box

    def measure(self, dpi):
        """Each box's title: its ink's width and its room to the button."""
        found = {}
        app = self.x.velkor()
        try:
            app.start()
            for title in self.BOXES:
                box = self.open_box(app, title)
                path = os.path.join(self.folder, "%s-%d.png" % (title, dpi))
                first, last, button = drawn_title(self.x, box, path)
                found[title] = (last - first + 1, button - last - 1)
                screenshot(self.x, "wine-title-%s-%d-dpi.png" % (title, dpi))
                app.focus(box)
                app.key("Escape")
                self.assertTrue(e2e.wait_for(lambda: not app.windows(title), timeout=20))
        finally:
            app.stop()
        return found

    def test_the_boxes_show_their_whole_title_at_every_dpi(self):
        measured = {}
        for dpi in (96, 144, 192):
            with self.subTest(dpi=dpi):
                self.x = WineSession(os.environ["WINEPREFIX"] + "-frames", dpi=dpi,
                                     wine_frames=True)
                try:
                    measured[dpi] = self.measure(dpi)
                finally:
                    self.x.close()
                print("%d dpi: %r" % (dpi, measured[dpi]))
                scale = dpi / 96
                for title, (width, room) in measured[dpi].items():
                    # Cut, a title ends two or three pixels before the
                    # button, where Wine clips it (and shows no ellipsis).
                    self.assertGreaterEqual(room, 8 * scale, "the %s box's title runs into "
                                            "its close button: %r" % (title, measured[dpi]))
                    if 96 in measured:
                        whole = measured[96][title][0] * scale
                        self.assertGreaterEqual(width, 0.9 * whole, "the %s box's title is cut:"
                                                " %r" % (title, measured))


if __name__ == "__main__":
    unittest.main()
