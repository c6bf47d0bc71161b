"""The main window as a user meets it: the real binary on Xvfb with openbox,
driven with xdotool, results read back through the clipboard, the settings
file read after the program has ended."""

import configparser
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import e2e


class MainWindow(e2e.Velkor):
    """The program with helpers for the main window's fields and frame."""

    def windows(self, title):
        r = self.session.run("xdotool", "search", "--onlyvisible", "--pid",
                             str(self.process.pid), "--name", "^" + title + "$", check=False)
        # xdotool's pattern lets "^Velkor ヘルプ$" match "Velkor" too; the
        # names are compared whole here.
        return [wid for wid in r.stdout.split()
                if self.session.xdotool("getwindowname", wid) == title]

    def wait_windows(self, title, count, timeout=10):
        found = e2e.wait_for(lambda: len(self.windows(title)) >= count, timeout=timeout)
        if not found:
            raise AssertionError("%d %r windows did not appear" % (count, title))
        return self.windows(title)

    def frame(self, wid=None):
        """The outer frame (x, y, width, height) as the window manager placed it."""
        wid = wid or self.window
        info = self.session.run("xwininfo", "-id", wid).stdout
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        x = int(values["Absolute upper-left X"])
        y = int(values["Absolute upper-left Y"])
        w, h = int(values["Width"]), int(values["Height"])
        extents = self.session.run("xprop", "-id", wid, "_NET_FRAME_EXTENTS").stdout
        if "=" not in extents:
            return None  # not framed yet
        left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
        return (x - left, y - top, w + left + right, h + top + bottom)

    def wait_frame_settled(self, timeout=60):
        """The frame once the window manager has stopped moving it. A deadline
        rather than a count of tries: on a loaded machine each look at the
        frame takes two slow tool runs."""
        return self.wait_frame_settled_of(self.window, timeout)

    def wait_frame_settled_of(self, wid, timeout=60):
        """The same for another of the program's windows."""
        last = None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            current = self.frame(wid)
            if current is not None and current == last:
                return current
            last = current
            time.sleep(0.1)
        raise AssertionError("the window manager did not settle the frame")

    def click(self, name, double=False):
        """Clicks the middle of the named control."""
        self.session.click_control(self.window, name, repeat=2 if double else 1)
        time.sleep(0.1)

    def read(self, name):
        """A field's text: a click selects all of it, Ctrl+C copies it ("" for
        an empty field, which copies nothing)."""
        self.session.set_clipboard("<nothing copied>")
        self.click(name)
        self.key("ctrl+c")
        return e2e.wait_for(lambda: self._copied(), timeout=3) or ""

    def _copied(self):
        text = self.session.clipboard()
        return text if text != "<nothing copied>" else None

    def settings(self):
        parser = configparser.ConfigParser()
        parser.optionxform = str
        parser.read(self.settings_file, encoding="utf-8")
        return dict(parser["Setting"]) if parser.has_section("Setting") else {}

    def exit_code_within(self, timeout=10):
        code = self.wait_exit(timeout)
        if code is None:
            raise AssertionError("the program did not end")
        return code


class MainWindowTestCase(e2e.E2ETestCase):

    def launch_main(self, config_home=None, extra_env=None):
        app = MainWindow(self.x, config_home=config_home, extra_env=extra_env)
        if config_home is None:
            self.addCleanup(app.cleanup)
        app.start()
        app.wait_frame_settled()
        app.focus()
        return app

    def assertEndedCleanly(self, app):
        self.assertEqual(app.exit_code_within(), 0)
        _, err = app.process.communicate()
        err = err.decode(errors="replace")
        for fault in ("AddressSanitizer", "runtime error", "Segmentation", "QObject::"):
            self.assertNotIn(fault, err)

    def assertStoredFrame(self, app, frame):
        stored = app.settings()
        self.assertEqual((int(stored["Lf"]), int(stored["Tp"])), (frame[0] * 15, frame[1] * 15))


class CalculationTest(MainWindowTestCase):

    def test_enter_calculates_and_the_results_can_be_copied(self):
        app = self.launch_main()
        app.type("995")
        app.key("Tab", "Tab")  # the method group, then the tenths rate
        app.type("3")
        app.key("Return")
        self.assertEqual(app.read("Text4"), "￥697")
        self.assertEqual(app.read("Text5"), "￥298")
        self.assertEqual(app.read("Text1"), "￥995")

    def test_ctrl_k_in_a_field_calculates_and_ctrl_e_exits_saving_the_position(self):
        app = self.launch_main()
        app.type("990")
        app.key("Tab", "Tab")
        app.type("3")
        # In a line edit Ctrl+K would delete to the end of the line and
        # Ctrl+E go to its end; here they are the menu's.
        app.key("Home", "ctrl+k")
        self.assertEqual(app.read("Text4"), "￥693")
        self.assertEqual(app.read("Text2"), "3")
        frame = app.wait_frame_settled()
        app.click("Text2")
        app.key("Home", "ctrl+e")
        self.assertEndedCleanly(app)
        self.assertStoredFrame(app, frame)

    def test_enter_in_a_message_box_closes_only_the_box(self):
        app = self.launch_main()
        app.type("995")
        app.key("Tab", "Tab")
        app.type("3")
        app.key("alt+h", "a")
        about = [w for w in app.wait_windows("Velkor", 2) if w != app.window][0]
        app.focus(about)
        app.key("Return")
        e2e.wait_for(lambda: len(app.windows("Velkor")) == 1, timeout=5)
        self.assertEqual(app.windows("Velkor"), [app.window])
        # Text4 is still empty: Enter went to the box alone.
        self.assertEqual(app.read("Text4"), "")
        app.focus()
        app.click("Text2")
        app.key("Return")
        self.assertEqual(app.read("Text4"), "￥697")


class StartUpAndClosingTest(MainWindowTestCase):

    def test_an_edge_with_nothing_stored_centres_the_outer_frame(self):
        # (stored Tp, stored Lf, frame position in pixels); None: not stored
        # or centred on the 1920 x 1080 screen.
        rows = [
            ("nothing stored: the whole frame is centred", None, None, (None, None)),
            ("only Tp stored: the left edge centres the frame", "1500", None, (None, 100)),
            ("only Lf stored: the top edge centres the frame", None, "3000", (200, None)),
        ]
        for name, top, left, position in rows:
            with self.subTest(name):
                config_home = tempfile.mkdtemp(prefix="velkor-e2e-")
                app = MainWindow(self.x, config_home=config_home)
                self.addCleanup(app.cleanup)
                entries = [("Tp", top), ("Lf", left)]
                stored = "".join("%s=%s\n" % (k, v) for k, v in entries if v is not None)
                if stored:
                    os.makedirs(os.path.dirname(app.settings_file))
                    with open(app.settings_file, "w", encoding="utf-8") as f:
                        f.write("[Setting]\n" + stored)
                app.start()
                x, y, w, h = app.wait_frame_settled()
                if position[0] is None:
                    self.assertLessEqual(abs((x + w / 2) - 1920 / 2), 1)
                else:
                    self.assertEqual(x, position[0])
                if position[1] is None:
                    self.assertLessEqual(abs((y + h / 2) - 1080 / 2), 1)
                else:
                    self.assertEqual(y, position[1])
                app.stop()

    def test_the_window_carries_the_icon_at_the_sizes_desktops_show(self):
        app = self.launch_main()

        def sizes():
            out = app.session.run("xprop", "-id", app.window, "_NET_WM_ICON", check=False).stdout
            return [(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", out)]

        # Given after the window is shown, so wait for it; the 128 pixel
        # picture stays out of the property (desktops showing more take the
        # theme's icon).
        e2e.wait_for(lambda: sizes(), timeout=10)
        self.assertEqual(sizes(), [(16, 16), (24, 24), (32, 32), (48, 48), (64, 64)])

    def test_method_and_position_survive_restarts_without_creep(self):
        app = self.launch_main()
        self.addCleanup(app.cleanup)
        app.key("Tab", "Right")  # per cent
        app.session.xdotool("windowmove", app.window, 300, 200)
        moved = app.wait_frame_settled()
        app.key("ctrl+e")
        self.assertEndedCleanly(app)
        self.assertEqual(app.settings()["Henhou"], "Per")
        self.assertStoredFrame(app, moved)

        for cycle in range(3):
            with self.subTest(cycle=cycle):
                app.start()
                frame = app.wait_frame_settled()
                self.assertEqual(frame[:2], moved[:2])
                app.focus()
                if cycle == 0:
                    # Per cent came back: the second Tab stop is its field.
                    app.type("7")
                    app.key("Tab", "Tab")
                    app.type("50")
                    app.key("Return")
                    self.assertEqual(app.read("Text4"), "￥4")
                app.key("ctrl+e")
                self.assertEndedCleanly(app)
                self.assertStoredFrame(app, moved)

    def test_alt_f4_closes_through_the_closing_path(self):
        app = self.launch_main()
        app.session.xdotool("windowmove", app.window, 40, 60)
        frame = app.wait_frame_settled()
        app.key("alt+F4")
        self.assertEndedCleanly(app)
        self.assertStoredFrame(app, frame)

    def test_sigterm_saves_the_position(self):
        app = self.launch_main()
        app.session.xdotool("windowmove", app.window, 500, 100)
        frame = app.wait_frame_settled()
        app.process.send_signal(signal.SIGTERM)
        self.assertEndedCleanly(app)
        self.assertStoredFrame(app, frame)

    def test_sigterm_while_a_message_box_is_open(self):
        for box in ("about", "limit"):
            with self.subTest(box=box):
                app = self.launch_main()
                frame = app.wait_frame_settled()
                if box == "about":
                    app.key("alt+h", "a")
                    app.wait_windows("Velkor", 2)
                else:
                    app.key("Tab", "Tab")
                    app.type("11")
                    app.wait_windows("エラー", 1)
                app.process.send_signal(signal.SIGTERM)
                self.assertEndedCleanly(app)
                self.assertStoredFrame(app, frame)

    def test_signals_during_shutdown_are_ignored(self):
        # The first signal starts the closing; a sustained burst of all three
        # follows it through the save, the teardown and the exit.
        bursts = [(signal.SIGINT, signal.SIGINT), (signal.SIGHUP, signal.SIGTERM),
                  (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)]
        for first, *rest in bursts:
            with self.subTest(first=first.name):
                app = self.launch_main()
                app.session.xdotool("windowmove", app.window, 300, 200)
                frame = app.wait_frame_settled()
                app.process.send_signal(first)
                sent = 0
                deadline = time.monotonic() + 30
                while app.process.poll() is None and time.monotonic() < deadline:
                    app.process.send_signal(rest[sent % len(rest)])
                    sent += 1
                print("signals after the first: %d" % sent, flush=True)
                self.assertGreater(sent, 10, "the program ended before the burst")
                self.assertEndedCleanly(app)
                self.assertStoredFrame(app, frame)

    def test_pad_and_help_close_with_the_main_window(self):
        app = self.launch_main()
        app.key("ctrl+s")
        app.wait_windows(e2e.layout()["Form3"]["title"], 1)
        app.focus()
        app.key("F1")
        help_or_error = e2e.wait_for(
            lambda: app.windows("Velkor ヘルプ") or app.windows("エラー"), timeout=10)
        self.assertTrue(help_or_error)
        if app.windows("エラー"):
            app.focus(app.windows("エラー")[0])
            app.key("Return")
        app.focus()
        app.key("ctrl+e")
        self.assertEndedCleanly(app)

    def test_x11_is_chosen_when_no_platform_is_set(self):
        app = MainWindow(self.x)
        self.addCleanup(app.cleanup)
        app.env.pop("QT_QPA_PLATFORM", None)
        app.env["XDG_SESSION_TYPE"] = "wayland"
        app.start()
        frame = app.wait_frame_settled()
        app.focus()
        app.key("ctrl+e")
        self.assertEndedCleanly(app)
        self.assertStoredFrame(app, frame)


class VisibleFocusTest(MainWindowTestCase):
    """計算 shows when it has the focus, on both windows, at 1, 1.5 and 2
    times: captures of the button with and without the focus differ by at
    least a dotted line along half its outline."""

    def assertShowsTheFocus(self, without, with_focus, size):
        self.assertGreaterEqual(self.x.differing_pixels(without, with_focus),
                                e2e.focus_mark(size))

    def test_calculate_shows_the_focus_on_both_windows(self):
        shots = tempfile.mkdtemp(prefix="velkor-focus-")
        self.addCleanup(shutil.rmtree, shots, True)
        pad_title = e2e.layout()["Form3"]["title"]
        for scale in ("1", "1.5", "2"):
            with self.subTest(scale=scale):
                app = self.launch_main(extra_env={"QT_SCALE_FACTOR": scale})
                path = lambda what: os.path.join(shots, "%s-%s.png" % (what, scale))
                # The focus starts in Text1; six Tabs bring it to 計算.
                size = self.x.steady_capture_control(app.window, "Command1", path("main-without"))
                app.key(*["Tab"] * 6)
                self.x.steady_capture_control(app.window, "Command1", path("main-with"),
                                              changed_from=path("main-without"),
                                              at_least=e2e.focus_mark(size))
                self.assertShowsTheFocus(path("main-without"), path("main-with"), size)

                # The pad opens with the focus on its 計算: Tab takes it away,
                # Shift+Tab brings it back.
                app.key("ctrl+s")
                pad = app.wait_windows(pad_title, 1)[0]
                app.wait_frame_settled_of(pad)
                app.focus(pad)
                self.x.steady_capture_control(pad, "Command2", path("pad-open"), window="Form3")
                app.key("Tab")
                size = self.x.steady_capture_control(pad, "Command2", path("pad-without"),
                                                     window="Form3", changed_from=path("pad-open"))
                app.key("shift+Tab")
                self.x.steady_capture_control(pad, "Command2", path("pad-with"), window="Form3",
                                              changed_from=path("pad-without"),
                                              at_least=e2e.focus_mark(size))
                self.assertShowsTheFocus(path("pad-without"), path("pad-with"), size)
                app.focus()
                app.key("ctrl+e")
                self.assertEndedCleanly(app)


class SmallScreenTest(MainWindowTestCase):
    """An 800 x 600 screen, at 1, 1.5 and 2 times."""

    screen_size = "800x600x24"

    def test_the_help_window_fits_the_screen(self):
        for scale in ("1", "1.5", "2"):
            with self.subTest(scale=scale):
                app = self.launch_main(extra_env={"QT_SCALE_FACTOR": scale})
                app.key("F1")
                wid = app.wait_windows("Velkor ヘルプ", 1)[0]
                x, y, w, h = app.wait_frame_settled_of(wid)
                self.assertGreaterEqual(x, 0)
                self.assertGreaterEqual(y, 0)
                self.assertLessEqual(x + w, 800, (x, y, w, h))
                self.assertLessEqual(y + h, 600, (x, y, w, h))
                app.focus()
                app.key("ctrl+e")
                self.assertEndedCleanly(app)


if __name__ == "__main__":
    unittest.main()
