"""The Windows program as a user meets it: the package's velkor.exe, staged
the way the ZIP unpacks, started under Wine on Xvfb with openbox and driven
with xdotool. Nothing outside the staged folder is on Wine's DLL path, so a
DLL missing from the package shows here.

Environment: VELKOR_BUILD_DIR (the Windows build tree), WINEPREFIX (a prefix
of its own, made here on first use).
"""

import glob
import os
import shutil
import subprocess
import tempfile
import time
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


def stage_package(destination):
    """Installs the package's component into destination, as CPack does."""
    subprocess.run(["cmake", "--install", BUILD_DIR, "--component", "windows",
                    "--prefix", destination], check=True, stdout=subprocess.DEVNULL)


def package_files(root):
    found = set()
    for folder, _, files in os.walk(root):
        for name in files:
            found.add(os.path.relpath(os.path.join(folder, name), root).lower())
    return found


class PackageLayoutTest(unittest.TestCase):

    def test_the_package_holds_the_program_and_what_it_needs_only(self):
        stage = tempfile.mkdtemp(prefix="velkor-stage-")
        self.addCleanup(shutil.rmtree, stage, True)
        stage_package(stage)
        self.assertEqual(package_files(stage), PACKAGE_FILES)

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


class WineSession(e2e.XSession):
    """Xvfb and openbox, and a Wine prefix that lives as long as they do."""

    def __init__(self, prefix=None):
        super().__init__(window_manager=True, size="1920x1080x24")
        self.env.update(WINEPREFIX=prefix or os.environ["WINEPREFIX"], LC_ALL="ja_JP.UTF-8")
        self.env.pop("WINEPATH", None)
        try:
            subprocess.run([os.path.join(HERE, "wine-prefix.sh")], env=self.env, check=True)
            self.prepare()
        except BaseException:
            # The caller gets no session to close: the X server and the
            # window manager started above would be left running.
            self.close()
            raise

    def prepare(self):
        """What the prefix needs before a program of the session starts."""

    def settle(self):
        """Waits until the prefix's server has ended by itself, a few seconds
        after its last program. A program started while it is going down can
        meet it half gone, as the test suites' programs once did."""
        subprocess.run(WINESERVER + ["-w"], env=self.env, check=False, timeout=120)

    def close(self):
        # Every Wine process of the prefix ends with the display.
        subprocess.run(WINE_END, env=self.env, check=False)
        super().close()


class WineVelkor(e2e.Velkor):
    """velkor.exe from the staged package, under Wine."""

    def __init__(self, session, exe):
        # Wine keeps the settings in the prefix: no settings folder of its own.
        super().__init__(session, binary=exe, config_home=session.runtime_dir)
        self.env = dict(session.env)

    @property
    def settings_file(self):
        found = glob.glob(os.path.join(self.env["WINEPREFIX"], "drive_c", "users", "*",
                                       "AppData", "Local", "Velkor", "Velkor.conf"))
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

    def windows(self):
        """This program's visible windows, as (id, title). Read through
        getwindowname: xdotool's name search does not match a Japanese title."""
        ids = self.session.run("xdotool", "search", "--onlyvisible", "--pid",
                               str(self.process.pid), "--name", ".", check=False).stdout.split()
        return [(wid, self.session.run("xdotool", "getwindowname", wid,
                                       check=False).stdout.strip()) for wid in ids]

    def windows_named(self, title):
        """Visible windows of this program with this title."""
        return [wid for wid, name in self.windows() if name == title]

    def wait_window(self, title, timeout=60):
        wid = e2e.wait_for(lambda: (self.windows_named(title) or [None])[0], timeout=timeout)
        if not wid:
            code = self.process.poll()
            raise AssertionError("window %r did not appear; velkor.exe %s" % (
                title, "is still running" if code is None else "ended with %d" % code))
        return wid

    def frame(self, wid=None):
        """The outer frame (x, y, width, height) as openbox placed it."""
        wid = wid or self.window
        info = self.session.run("xwininfo", "-id", wid, check=False).stdout
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        extents = self.session.run("xprop", "-id", wid, "_NET_FRAME_EXTENTS",
                                   check=False).stdout
        if "=" not in extents or "Width" not in values:
            return None
        left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
        return (int(values["Absolute upper-left X"]) - left,
                int(values["Absolute upper-left Y"]) - top,
                int(values["Width"]) + left + right, int(values["Height"]) + top + bottom)

    def settled_frame(self, wid=None):
        last = None
        for _ in range(150):
            current = self.frame(wid)
            if current is not None and current == last:
                return current
            last = current
            time.sleep(0.2)
        raise AssertionError("the window manager did not settle the frame")

    def click(self, name, button=1, double=False):
        """Clicks the middle of the main window's control of that name, where
        the layout table puts it (e2e.layout, asked of the Windows build's
        layout query under Wine)."""
        self.session.move_to_control(self.window, name)
        time.sleep(0.1)
        self.session.xdotool("click", "--repeat", 2 if double else 1, button)
        time.sleep(0.3)

    def click_client(self, x, y, button):
        self.session.xdotool("mousemove", "--window", self.window, x, y)
        time.sleep(0.1)
        self.session.xdotool("click", button)

    def read(self, name):
        """A field's text: a click selects all of it, Ctrl+C copies it."""
        marker = "<nothing copied>"
        self.session.set_clipboard(marker)
        e2e.wait_for(lambda: self.session.clipboard() == marker, timeout=5)
        self.click(name)
        self.key("ctrl+c")
        text = e2e.wait_for(
            lambda: (lambda t: t if t and t != marker else None)(self.session.clipboard()),
            timeout=10)
        return text or ""

    def wait_for_text(self, name, expected, timeout=20):
        """The field's text once it shows the expected one, or what it shows
        when the time is up."""
        deadline = time.monotonic() + timeout
        text = self.read(name)
        while text != expected and time.monotonic() < deadline:
            time.sleep(0.2)
            text = self.read(name)
        return text

    def settings_text(self):
        path = self.settings_file
        if not path:
            return None
        with open(path, "rb") as f:
            return f.read().decode("utf-8")


@unittest.skipUnless(BUILD_DIR, "VELKOR_BUILD_DIR names no Windows build")
class WineProgramTest(unittest.TestCase):
    """One session of use, in order: the later steps need what the earlier
    ones stored."""

    def setUp(self):
        for tool in ("Xvfb", "openbox", "xdotool", "xclip", "xwininfo", "xprop"):
            if not shutil.which(tool):
                self.fail(tool + " is missing: run scripts/build-windows.sh")
        self.stage = tempfile.mkdtemp(prefix="velkor-wine-")
        self.addCleanup(shutil.rmtree, self.stage, True)
        stage_package(self.stage)
        self.x = WineSession()
        self.addCleanup(self.x.close)
        # A first run: no settings from an earlier one.
        for folder in glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*",
                                             "AppData", "Local", "Velkor")):
            shutil.rmtree(folder)
        self.exe = os.path.join(self.stage, "velkor.exe")

    def launch(self):
        app = WineVelkor(self.x, self.exe)
        self.addCleanup(app.stop)
        app.start()
        app.settled_frame()
        app.focus()
        return app

    def close_and_wait(self, app):
        app.focus()
        app.key("alt+F4")
        code = app.wait_exit(60)
        if code is None:
            # Which it was: a window left open (the keys went elsewhere) or
            # a program that closed its windows and then did not end.
            self.fail("velkor.exe did not end within 60 s of Alt+F4; its windows then: %r"
                      % [name for _, name in app.windows()])
        self.assertEqual(code, 0)

    def screenshot(self, name):
        folder = os.environ.get("VELKOR_SCREENSHOT_DIR")
        if folder:
            os.makedirs(folder, exist_ok=True)
            self.x.screenshot(os.path.join(folder, name))

    def test_calculate_store_restart_paste_and_pad(self):
        app = self.launch()
        app.type("995")
        app.key("Tab", "Tab")  # the method group, then the tenths rate
        app.type("3")
        app.key("Return")
        self.assertEqual(app.wait_for_text("Text4", "￥697"), "￥697")
        self.assertEqual(app.read("Text5"), "￥298")
        self.screenshot("wine-main-window.png")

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
        self.assertEqual(app.wait_for_text("Text4", "￥697"), "￥697")

        # A right click on the window with the amount empty offers the paste.
        app.click("Text1", double=True)
        self.x.set_clipboard("1234")
        e2e.wait_for(lambda: self.x.clipboard() == "1234", timeout=5)
        g = app.geometry()
        app.click_client(g["WIDTH"] - 8, g["HEIGHT"] - 8, 3)
        box = e2e.wait_for(lambda: (app.windows_named("確認") or [None])[0], timeout=30)
        self.assertIsNotNone(box, "the right click offered no paste")
        self.screenshot("wine-paste-box.png")
        app.focus(box)
        app.key("Return")
        e2e.wait_for(lambda: not app.windows_named("確認"), timeout=20)
        app.focus()
        self.assertEqual(app.wait_for_text("Text1", "1234"), "1234")

        # Ctrl+S opens the pad flush against the main window's right edge.
        main = app.settled_frame()
        app.key("ctrl+s")
        pad = e2e.wait_for(lambda: (app.windows_named(PAD_TITLE) or [None])[0], timeout=30)
        self.assertIsNotNone(pad, "Ctrl+S opened no pad")
        pad_frame = app.settled_frame(pad)
        self.screenshot("wine-pad.png")
        # Flush as Windows sees the frames. openbox draws the main window's
        # border a few pixels wider than the Windows frame Wine reports to the
        # program, and leaves the pad's own frame alone, so the edges seen
        # here may differ by that much, never by a pad's width.
        self.assertLessEqual(abs(pad_frame[0] - (main[0] + main[2])), FRAME_SLACK)
        self.assertLessEqual(abs(pad_frame[1] - main[1]), FRAME_SLACK)
        self.close_and_wait(app)


# What the window manager lets the user do to a window that can only be
# resized.
RESIZING_ACTIONS = ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                    "_NET_WM_ACTION_MAXIMIZE_VERT")


@unittest.skipUnless(BUILD_DIR, "VELKOR_BUILD_DIR names no Windows build")
class WineFixedWindowTest(unittest.TestCase):
    """The main window and its message boxes keep their size, however the
    user tries to change it: no resizing border, no maximising."""

    def setUp(self):
        for tool in ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop"):
            if not shutil.which(tool):
                self.fail(tool + " is missing: run scripts/build-windows.sh")
        stage = tempfile.mkdtemp(prefix="velkor-wine-")
        self.addCleanup(shutil.rmtree, stage, True)
        stage_package(stage)
        self.x = WineSession()
        self.addCleanup(self.x.close)
        # Tenths, as on a first run: the error box below comes for a tenths
        # rate over 10, and another test may have left per cent stored.
        for folder in glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*",
                                             "AppData", "Local", "Velkor")):
            shutil.rmtree(folder)
        self.app = WineVelkor(self.x, os.path.join(stage, "velkor.exe"))
        self.addCleanup(self.app.stop)

    def x_frame(self, wid):
        """The frame openbox drew round the window: (x, y, width, height)."""
        info = self.x.run("xwininfo", "-id", wid).stdout
        values = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        extents = self.x.run("xprop", "-id", wid, "_NET_FRAME_EXTENTS").stdout
        left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
        return (int(values["Absolute upper-left X"]) - left,
                int(values["Absolute upper-left Y"]) - top,
                int(values["Width"]) + left + right, int(values["Height"]) + top + bottom)

    def steady_frame(self, wid):
        """The frame once it has stayed the same for a second."""
        frames = []

        def steady():
            frames.append(self.x_frame(wid))
            time.sleep(0.2)
            return len(frames) >= 5 and len(set(frames[-5:])) == 1
        self.assertTrue(e2e.wait_for(steady, timeout=30), "the frame kept changing: %r" % frames)
        return frames[-1]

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
        folder = os.environ.get("VELKOR_SCREENSHOT_DIR")
        if folder:
            os.makedirs(folder, exist_ok=True)
            self.x.screenshot(os.path.join(folder, "wine-fixed-%s.png" % what.replace(" ", "-")))

    def test_the_main_window_and_its_message_box_keep_their_size(self):
        self.app.start()
        self.assertKeepsItsSize(self.app.window, "the main window")
        # A tenths rate over 10 brings up the error box.
        self.app.focus()
        self.app.key("Tab", "Tab")
        self.app.type("11")
        box = e2e.wait_for(lambda: (self.app.windows_named("エラー") or [None])[0], timeout=30)
        self.assertIsNotNone(box, "no error box for a rate of 11")
        self.assertKeepsItsSize(box, "the error box")
        self.app.focus(box)
        self.app.key("Return")
        self.assertTrue(e2e.wait_for(lambda: not self.app.windows_named("エラー"), timeout=20))


@unittest.skipUnless(BUILD_DIR, "VELKOR_BUILD_DIR names no Windows build")
class WineVisibleFocusTest(unittest.TestCase):
    """計算 shows when it has the focus, on the real Windows platform and style,
    at 96, 144 and 192 dpi: a capture of the button with the focus on the
    amount and one after Tab has brought the focus to it differ visibly."""

    def setUp(self):
        for tool in ("Xvfb", "openbox", "xdotool", "import", "compare"):
            if not shutil.which(tool):
                self.fail(tool + " is missing: run scripts/build-windows.sh")
        self.stage = tempfile.mkdtemp(prefix="velkor-wine-")
        self.addCleanup(shutil.rmtree, self.stage, True)
        stage_package(self.stage)

    def set_dpi(self, session, dpi):
        """The dpi Windows programs of the prefix start with."""
        for key in (r"HKCU\Control Panel\Desktop",
                    r"HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts"):
            subprocess.run(WINE + ["reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD",
                                   "/d", str(dpi), "/f"], env=session.env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def test_calculate_shows_the_focus(self):
        for dpi in (96, 144, 192):
            with self.subTest(dpi=dpi):
                self.x = WineSession()
                try:
                    self.set_dpi(self.x, dpi)
                    self.x.settle()
                    app = WineVelkor(self.x, os.path.join(self.stage, "velkor.exe"))
                    try:
                        app.start()
                        app.settled_frame()
                        app.focus()
                        without = os.path.join(self.stage, "without-%d.png" % dpi)
                        size = self.x.steady_capture_control(app.window, "Command1", without)
                        # Text1, the method group, Text2, the rounding group,
                        # Text4, Text5, then 計算.
                        app.key(*["Tab"] * 6)
                        with_focus = os.path.join(self.stage, "with-%d.png" % dpi)
                        mark = e2e.focus_mark(size)
                        self.x.steady_capture_control(app.window, "Command1", with_focus,
                                                      changed_from=without, at_least=mark)
                        self.assertGreaterEqual(self.x.differing_pixels(without, with_focus),
                                                mark)
                    finally:
                        app.stop()
                finally:
                    self.set_dpi(self.x, 96)
                    self.x.close()


class FramedByWineSession(WineSession):
    """Xvfb and openbox with a Wine prefix of its own, at a given dpi, in
    which Wine draws every window's frame itself, as Windows does, instead of
    handing the main window's to openbox (whose title bar does not grow with
    the dpi): the frames the program places are then the frames that show."""

    def __init__(self, dpi):
        self.dpi = dpi
        super().__init__(os.environ["WINEPREFIX"] + "-frames")

    def prepare(self):
        for key, name, kind, value in (
                (r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", str(self.dpi)),
                (r"HKCU\Software\Wine\X11 Driver", "Decorated", "REG_SZ", "N")):
            subprocess.run(WINE + ["reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f"],
                           env=self.env, check=True, capture_output=True)
        # Settled before the program starts, so that it reads them.
        self.settle()
        # No stored position: the main window opens centred, with room on
        # its right.
        for folder in glob.glob(os.path.join(self.env["WINEPREFIX"], "drive_c", "users", "*",
                                             "AppData", "Local", "Velkor")):
            shutil.rmtree(folder)


@unittest.skipUnless(BUILD_DIR, "VELKOR_BUILD_DIR names no Windows build")
class WinePadPlacementTest(unittest.TestCase):
    """The pad opens flush against the main window's right edge, tops
    aligned, at 100 %, 150 % and 200 %: to the pixel, as both frames are
    Windows' own."""

    def x_frame(self, x, wid):
        """The window's frame, (left, top, right, bottom); Wine draws it
        inside the X window, so it is the X window's rectangle."""
        info = x.run("xwininfo", "-id", wid).stdout
        values = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        left, top = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
        return (left, top, left + int(values["Width"]), top + int(values["Height"]))

    def steady_frame(self, x, wid):
        frames = []

        def steady():
            frames.append(self.x_frame(x, wid))
            time.sleep(0.2)
            return len(frames) >= 3 and len(set(frames[-3:])) == 1
        self.assertTrue(e2e.wait_for(steady, timeout=30), "the frame kept changing: %r" % frames)
        return frames[-1]

    def check_flush(self, x, exe, dpi):
        """Opens the pad and compares the frames; returns the main window's
        width."""
        app = WineVelkor(x, exe)
        try:
            app.start()
            main = self.steady_frame(x, app.window)
            app.focus()
            app.key("ctrl+s")
            pad_id = e2e.wait_for(lambda: (app.windows_named(PAD_TITLE) or [None])[0],
                                  timeout=30)
            self.assertIsNotNone(pad_id, "Ctrl+S opened no pad")
            pad = self.steady_frame(x, pad_id)
            folder = os.environ.get("VELKOR_SCREENSHOT_DIR")
            if folder:
                os.makedirs(folder, exist_ok=True)
                x.screenshot(os.path.join(folder, "wine-pad-%d-dpi.png" % dpi))
            self.assertEqual((pad[0], pad[1]), (main[2], main[1]),
                             "main window %r, pad %r" % (main, pad))
            return main[2] - main[0]
        finally:
            app.stop()

    def test_the_pad_is_flush_at_every_dpi(self):
        stage = tempfile.mkdtemp(prefix="velkor-wine-")
        self.addCleanup(shutil.rmtree, stage, True)
        stage_package(stage)
        widths = {}
        for dpi in (96, 144, 192):
            with self.subTest(dpi=dpi):
                # Each prefix's programs end before the next dpi is set.
                x = FramedByWineSession(dpi)
                try:
                    widths[dpi] = self.check_flush(x, os.path.join(stage, "velkor.exe"), dpi)
                finally:
                    x.close()
        # The dpi took: the main window grew with it.
        if len(widths) == 3:
            self.assertGreater(widths[144], widths[96] * 1.4)
            self.assertGreater(widths[192], widths[96] * 1.9)


if __name__ == "__main__":
    unittest.main()
