"""The real binary started where no window can open, and on Wayland alone.

Without a display it must say so in one line and end with status 1, not
abort; with only a compositor it must open its window there. The compositor
is weston's headless backend, in a runtime folder of its own.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

import e2e

NO_DISPLAY = (
    "velkor: 画面が見つかりません。DISPLAY（X11）か WAYLAND_DISPLAY（Wayland）を設定してください。"
    " / No display or compositor was found: set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland).\n")
# libwayland's trace of the client's requests names the window's title.
WAYLAND_WINDOW = 'xdg_toplevel@'
WAYLAND_TITLE = '.set_title("Velkor")'


def unused_display():
    """An X display no server answers: TCP on the loopback, where no X server
    here listens (Xvfb is started with -nolisten tcp). A local display number
    free now could be taken by another test's Xvfb a moment later."""
    return "127.0.0.1:95"


class PlatformStartTest(unittest.TestCase):

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="velkor-platform-")
        self.addCleanup(shutil.rmtree, self.home, True)
        # An empty runtime folder: no compositor's default socket is in it.
        self.runtime = os.path.join(self.home, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.config = os.path.join(self.home, "config")
        self.cwd = os.path.join(self.home, "cwd")
        os.mkdir(self.cwd)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, XDG_CONFIG_HOME=self.config,
                        LC_ALL="ja_JP.UTF-8")
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"):
            self.env.pop(name, None)

    def start_compositor(self):
        if not shutil.which("weston"):
            self.fail("weston is missing: run scripts/install-deps.sh")
        socket = "velkor-wayland"
        log = open(os.path.join(self.home, "weston.log"), "wb")
        self.addCleanup(log.close)
        weston = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--socket=" + socket, "--idle-time=0"],
            env=self.env, stdout=log, stderr=subprocess.STDOUT)

        def stop():
            weston.terminate()
            weston.wait(10)
        self.addCleanup(stop)
        path = os.path.join(self.runtime, socket)
        if not e2e.wait_for(lambda: os.path.exists(path), timeout=20):
            self.fail("weston did not start: " + open(log.name, errors="replace").read())
        return socket

    def test_no_platform_says_so_in_one_line_and_ends_with_status_1(self):
        cases = {
            "no DISPLAY, no WAYLAND_DISPLAY": {},
            "an empty DISPLAY": {"DISPLAY": ""},
            "a display no server answers": {"DISPLAY": unused_display()},
            "Wayland asked for, no compositor": {"QT_QPA_PLATFORM": "wayland"},
            "a compositor's name with none behind it": {"WAYLAND_DISPLAY": "velkor-none"},
            "a dead display and a dead compositor": {"DISPLAY": unused_display(),
                                                      "WAYLAND_DISPLAY": "velkor-none"},
        }
        for name, extra in cases.items():
            with self.subTest(name):
                run = subprocess.run([os.environ["VELKOR_BINARY"]], env=dict(self.env, **extra),
                                     cwd=self.cwd, capture_output=True, timeout=60)
                # A negative code is a signal: SIGABRT is what Qt's own
                # failure ends in.
                self.assertEqual(run.returncode, 1, run.stderr.decode(errors="replace"))
                self.assertEqual(run.stderr.decode(), NO_DISPLAY)
                self.assertEqual(run.stdout, b"")
                self.assertEqual(os.listdir(self.cwd), [], "a core file or other leftovers")
                self.assertFalse(os.path.exists(self.config), "settings written")

    def test_a_compositor_alone_is_used(self):
        socket = self.start_compositor()
        cases = {
            "no DISPLAY": {"WAYLAND_DISPLAY": socket},
            "an empty DISPLAY": {"WAYLAND_DISPLAY": socket, "DISPLAY": ""},
            # X11 is tried first, and its failure passed on as Qt's warning.
            "a dead display": {"WAYLAND_DISPLAY": socket, "DISPLAY": unused_display()},
        }
        for name, extra in cases.items():
            with self.subTest(name):
                err_path = os.path.join(self.home, "stderr")
                env = dict(self.env, WAYLAND_DEBUG="client", **extra)
                with open(err_path, "wb") as err:
                    app = subprocess.Popen([os.environ["VELKOR_BINARY"]], env=env,
                                           cwd=self.cwd, stdout=subprocess.DEVNULL, stderr=err)

                def trace():
                    with open(err_path, encoding="utf-8", errors="replace") as f:
                        return f.read()
                try:
                    titled = e2e.wait_for(
                        lambda: any(WAYLAND_WINDOW in line and WAYLAND_TITLE in line
                                    for line in trace().splitlines()), timeout=30)
                    self.assertTrue(titled, "no Wayland window titled Velkor: " + trace()[-2000:])
                    self.assertIsNone(app.poll(), "ended on Wayland: " + trace()[-2000:])
                    self.assertNotIn(NO_DISPLAY.strip(), trace())
                    if "DISPLAY" in extra and extra["DISPLAY"]:
                        self.assertIn("could not connect to display " + extra["DISPLAY"],
                                      trace())
                    # SIGTERM closes the window the normal way.
                    app.send_signal(signal.SIGTERM)
                    self.assertEqual(app.wait(30), 0)
                finally:
                    if app.poll() is None:
                        app.kill()
                        app.wait()


if __name__ == "__main__":
    unittest.main()
