"""Shared pieces for end-to-end tests: a private Xvfb server with a real
window manager, the velkor binary started on it with its own settings folder,
and xdotool / xclip to drive it and read what it shows.

Each test gets its own display and its own XDG_CONFIG_HOME, so e2e suites can
run in parallel.
"""

import os
import shutil
import subprocess
import tempfile
import time
import unittest


def _wait_for(predicate, timeout=10.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


class XSession:
    """Xvfb (plus openbox unless window_manager is False) on a fresh display."""

    def __init__(self, window_manager=True, size="1920x1080x24"):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        # mkdtemp makes the folder 0700, as Qt wants a runtime directory
        self.runtime_dir = tempfile.mkdtemp(prefix="velkor-run-")
        self.env = dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime_dir)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = None
        if window_manager:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # openbox owns WM_S0 once it manages the screen
            _wait_for(lambda: subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                capture_output=True, text=True).stdout.find("window id") >= 0, timeout=10)

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env, check=check,
                              capture_output=True, text=True)

    def xdotool(self, *args):
        return self.run("xdotool", *[str(a) for a in args]).stdout.strip()

    def clipboard(self):
        return self.run("xclip", "-o", "-selection", "clipboard", check=False).stdout

    def set_clipboard(self, text):
        p = subprocess.Popen(["xclip", "-i", "-selection", "clipboard"], env=self.env,
                             stdin=subprocess.PIPE, text=True)
        p.communicate(text)

    def screenshot(self, path):
        self.run("import", "-window", "root", path)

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
        self.process = None
        self.window = None

    @property
    def settings_file(self):
        return os.path.join(self.config_home, "Velkor", "Velkor.conf")

    def start(self, title="Velkor"):
        self.process = subprocess.Popen([self.binary], env=self.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.window = self.wait_window(title)
        return self.window

    def wait_window(self, title, timeout=20):
        def find():
            r = self.session.run("xdotool", "search", "--all", "--onlyvisible", "--pid",
                                 str(self.process.pid), "--name", "^" + title + "$", check=False)
            ids = r.stdout.split()
            return ids[0] if ids else None
        wid = _wait_for(find, timeout=timeout)
        if not wid:
            raise AssertionError("window %r did not appear" % title)
        return wid

    def focus(self, wid=None):
        wid = wid or self.window
        self.session.xdotool("windowactivate", "--sync", wid)
        self.session.xdotool("windowfocus", "--sync", wid)

    def key(self, *keys):
        for k in keys:
            self.session.xdotool("key", "--clearmodifiers", k)
            time.sleep(0.05)

    def type(self, text):
        self.session.xdotool("type", "--delay", "30", text)

    def geometry(self, wid=None):
        """Position and size of the client window as xdotool reports them
        (not the window manager's frame)."""
        out = self.session.xdotool("getwindowgeometry", "--shell", wid or self.window)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return {k: int(v) for k, v in values.items() if k in ("X", "Y", "WIDTH", "HEIGHT")}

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


class E2ETestCase(unittest.TestCase):
    """Gives each test an X session (self.x) and a started program (self.app)."""

    window_manager = True

    def setUp(self):
        for tool in ("Xvfb", "xdotool", "xclip"):
            if not shutil.which(tool):
                self.fail(tool + " is missing: run scripts/install-deps.sh")
        self.x = XSession(window_manager=self.window_manager)
        self.addCleanup(self.x.close)

    def launch(self, **kwargs):
        app = Velkor(self.x, **kwargs)
        self.addCleanup(app.cleanup)
        app.start()
        return app
