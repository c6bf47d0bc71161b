"""A real Japanese input method for end-to-end tests: a private session bus,
the input method daemon with its mozc engine and no panel, and the program
started on it with QT_IM_MODULE=ibus, on an XSession of the test's own.

Two daemons can serve the program, through the same Qt plugin (Qt 6.4
ships only the ibus one): ibus-daemon with ibus-mozc, and fcitx5 with
fcitx5-mozc, whose IBus frontend speaks the ibus protocol.

Everything the session makes lives in one temporary folder: HOME and the
XDG folders (ibus, fcitx5 and mozc write their configuration and caches
there), the runtime folder with the bus sockets, and the program's settings.
close() ends every process the session started, the ones they started in
turn included (mozc_server outlives its engine, the bus starts portals),
and removes the folder.

mozc refuses to run for root: its engine then passes every key through
untouched. So when the tests run as root (CI does), the session's processes
run as the unprivileged user "nobody" instead; the X server, the window
manager and xdotool stay the test's own.
"""

import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import e2e


class InputMethodMissing(Exception):
    """The input method, its mozc engine or a tool it needs is not installed,
    or did not start."""


# The marker every process of a session inherits, so that close() finds the
# ones the daemons started and left behind.
_MARKER = "VELKOR_IME_SESSION"


def _session_user():
    """(uid, gid) the session's processes run as, or None for the test's own."""
    if os.geteuid() != 0:
        return None
    try:
        nobody = pwd.getpwnam("nobody")
    except KeyError:
        raise InputMethodMissing("mozc does not run for root, and there is no user "
                                 "'nobody' to run the input method as")
    return nobody.pw_uid, nobody.pw_gid


class _Daemon:
    """What differs between the two input method daemons."""

    name = None
    packages = None  # what scripts/install-deps.sh installs for it
    tools = ()

    def configure(self, session):
        """Writes the configuration the daemon reads at start-up."""

    def start(self, session):
        """Starts the daemon on the session bus; returns its process."""
        raise NotImplementedError

    def wait_ready(self, session):
        """Waits until the daemon serves input contexts with mozc; returns the
        ibus address file the program's plugin reads."""
        raise NotImplementedError

    def state(self, session):
        """What the daemon says of its input method, for a failure's message."""
        return ""


class _IBus(_Daemon):
    name = "ibus"
    packages = "ibus ibus-mozc"
    tools = ("ibus-daemon", "ibus")
    engine = "mozc-jp"

    def configure(self, session):
        # mozc starts in direct input unless told otherwise; a Japanese user
        # turns it on once, and it stays on (the toggle is tested on its own).
        folder = os.path.join(session.config_home, "mozc")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "ibus_config.textproto"), "w") as f:
            f.write('engines {\n  name: "%s"\n  longname: "Mozc"\n  layout: "default"\n'
                    '  layout_variant: ""\n  layout_option: ""\n  rank: 80\n}\n'
                    'active_on_launch: True\n' % self.engine)

    def start(self, session):
        # No panel, emoji picker or config service: nothing is shown but the
        # program, and GSettings stays in memory (GSETTINGS_BACKEND).
        return session.spawn(
            ["ibus-daemon", "--panel=disable", "--emoji-extension=disable", "--config=disable",
             "--cache=refresh", "--address=unix:path=" + session.path("run", "ibus")],
            log="ibus-daemon.log")

    def wait_ready(self, session):
        address_file = session.env["IBUS_ADDRESS_FILE"]
        if not session.wait_for(lambda: _has_address(address_file), timeout=20):
            raise InputMethodMissing("ibus-daemon wrote no address: " + session.log("ibus-daemon.log"))
        engines = session.run(["ibus", "list-engine", "--name-only"], timeout=30).stdout.split()
        if self.engine not in engines:
            raise InputMethodMissing(
                "ibus has no %s engine (ibus-mozc is missing: run scripts/install-deps.sh); "
                "it lists %d engines" % (self.engine, len(engines)))

        # `ibus engine NAME` sets the global engine and then fails to set the
        # keyboard layout without setxkbmap; what counts is the engine it reports.
        def engine_set():
            session.run(["ibus", "engine", self.engine], timeout=30)
            return session.run(["ibus", "engine"], timeout=30).stdout.strip() == self.engine
        if not session.wait_for(engine_set, timeout=20):
            raise InputMethodMissing("ibus did not take the %s engine: %s"
                                     % (self.engine, session.log("ibus-daemon.log")))
        return address_file

    def state(self, session):
        return "ibus engine says %r" % session.run(["ibus", "engine"]).stdout.strip()


class _Fcitx5(_Daemon):
    name = "fcitx5"
    packages = "fcitx5 fcitx5-mozc"
    tools = ("fcitx5",)

    def state(self, session):
        # 0: no input context has the focus, 1: inactive, 2: active.
        return "fcitx5-remote says %r, input method %r" % (
            session.run(["fcitx5-remote"]).stdout.strip(),
            session.run(["fcitx5-remote", "-n"]).stdout.strip())

    def configure(self, session):
        folder = os.path.join(session.config_home, "fcitx5")
        os.makedirs(folder, exist_ok=True)
        # One group holding mozc alone: every input context starts with it.
        with open(os.path.join(folder, "profile"), "w") as f:
            f.write("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=mozc\n\n"
                    "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                    "[Groups/0/Items/1]\nName=mozc\nLayout=\n\n"
                    "[GroupOrder]\n0=Default\n")
        with open(os.path.join(folder, "config"), "w") as f:
            f.write("[Behavior]\nActiveByDefault=True\nShareInputState=No\n")

    def start(self, session):
        # Only what the test needs: the D-Bus and IBus frontends and mozc (no
        # panel, no XIM server, no tray; with its X connection too, an input
        # context now and then never got the focus). This version joins an
        # IBUS_ADDRESS_FILE to its configuration folder even when it is
        # absolute, so it is left to write the address where it always does.
        env = dict(session.env)
        env.pop("IBUS_ADDRESS_FILE")
        return session.spawn(
            ["fcitx5", "--disable=all", "--enable=dbus,ibusfrontend,mozc,keyboard", "--keep"],
            log="fcitx5.log", env=env)

    def wait_ready(self, session):
        data = os.environ.get("XDG_DATA_DIRS") or "/usr/local/share:/usr/share"
        if not any(os.path.exists(os.path.join(d, "fcitx5", "addon", "mozc.conf"))
                   for d in data.split(":")):
            raise InputMethodMissing("fcitx5 has no mozc (fcitx5-mozc is missing: "
                                     "run scripts/install-deps.sh)")
        # The IBus frontend serves the ibus protocol on the session bus and
        # writes that address in the file an ibus client looks for first,
        # named after the machine and the display ("<machine>-unix-<n>"); it
        # writes a file beside it first and renames it, so only that name
        # counts.
        folder = os.path.join(session.config_home, "ibus", "bus")
        suffix = "-unix-" + session.x.display.lstrip(":").split(".")[0]

        def address_file():
            try:
                names = os.listdir(folder)
            except FileNotFoundError:
                return None
            found = [os.path.join(folder, n) for n in names
                     if n.endswith(suffix) and _has_address(os.path.join(folder, n))]
            return found[0] if found else None
        found = session.wait_for(address_file, timeout=20)
        if not found:
            raise InputMethodMissing("fcitx5 published no IBus address: " + session.log("fcitx5.log"))
        # The address is out before mozc is loaded, and an input context made
        # meanwhile can be left with the plain keyboard for good; fcitx5 says
        # nothing else when it is done.
        if not session.wait_for(lambda: "Loaded addon mozc" in session.log("fcitx5.log"),
                                timeout=20):
            raise InputMethodMissing("fcitx5 did not load mozc: " + session.log("fcitx5.log"))
        return found


def _has_address(path):
    try:
        with open(path) as f:
            return any(line.startswith("IBUS_ADDRESS=") for line in f)
    except OSError:
        return False


DAEMONS = {daemon.name: daemon for daemon in (_IBus(), _Fcitx5())}


class InputMethodSession:
    """A session bus and an input method daemon serving mozc, on an X session."""

    def __init__(self, x_session, daemon="ibus"):
        self.x = x_session
        self.daemon = DAEMONS[daemon]
        for tool in ("dbus-daemon",) + self.daemon.tools:
            if not shutil.which(tool):
                raise InputMethodMissing("%s is missing: run scripts/install-deps.sh (%s)"
                                         % (tool, self.daemon.packages))
        self.user = _session_user()
        self.root = tempfile.mkdtemp(prefix="velkor-ime-")
        self.processes = []
        self._bus = None
        try:
            self._prepare()
            self._bus = self._start_bus()
            self.processes.append(self.daemon.start(self))
            self.env["IBUS_ADDRESS_FILE"] = self.daemon.wait_ready(self)
        except BaseException:
            self.close()
            raise

    # -- the folder ------------------------------------------------------------

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def _prepare(self):
        home = self.path("home")
        self.config_home = os.path.join(home, ".config")
        folders = {"HOME": home, "XDG_CONFIG_HOME": self.config_home,
                   "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                   "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                   "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
                   "XDG_RUNTIME_DIR": self.path("run")}
        for folder in folders.values():
            os.makedirs(folder, mode=0o700, exist_ok=True)
        os.makedirs(self.path("logs"), exist_ok=True)
        self.env = dict(self.x.env, **folders)
        self.env.update({
            _MARKER: self.root,
            "GSETTINGS_BACKEND": "memory",  # no dconf service writing beside the test
            "NO_AT_BRIDGE": "1",            # mozc's candidate window needs no AT-SPI bus
            "LC_ALL": os.environ.get("VELKOR_E2E_LOCALE", "ja_JP.UTF-8"),
        })
        for name in ("DBUS_SESSION_BUS_ADDRESS", "IBUS_ADDRESS", "QT_IM_MODULE",
                     "GTK_IM_MODULE", "XMODIFIERS", "SESSION_MANAGER"):
            self.env.pop(name, None)
        self.env["IBUS_ADDRESS_FILE"] = self.path("ibus-address")
        self.daemon.configure(self)
        if self.user:
            self._chown_all()

    def _chown_all(self):
        uid, gid = self.user
        for folder, dirs, files in os.walk(self.root):
            os.chown(folder, uid, gid)
            for name in files:
                os.chown(os.path.join(folder, name), uid, gid)

    def logs(self):
        return "; ".join("%s: %s" % (name, self.log(name).strip())
                         for name in sorted(os.listdir(self.path("logs"))))

    def log(self, name):
        try:
            with open(self.path("logs", name), errors="replace") as f:
                return f.read()[-3000:] or "(no output)"
        except OSError:
            return "(no log)"

    # -- processes -------------------------------------------------------------

    def _popen_user(self):
        if not self.user:
            return {}
        uid, gid = self.user
        return {"user": uid, "group": gid, "extra_groups": []}

    def spawn(self, args, log, env=None, **kwargs):
        with open(self.path("logs", log), "w") as out:
            if self.user:
                os.chown(out.name, *self.user)
            return subprocess.Popen(args, env=env or self.env, stdin=subprocess.DEVNULL,
                                    stdout=kwargs.pop("stdout", out), stderr=out,
                                    **self._popen_user(), **kwargs)

    def run(self, args, timeout=30):
        return subprocess.run(args, env=self.env, capture_output=True, text=True,
                              timeout=timeout * e2e.TIME_SCALE, **self._popen_user())

    def wait_for(self, predicate, timeout):
        """predicate's first true value; a daemon that ends meanwhile fails
        at once, with its output."""
        def check():
            for process in self.processes + [self._bus]:
                if process and process.poll() is not None:
                    raise InputMethodMissing("%s ended with status %s: %s"
                                             % (process.args[0], process.returncode, self.logs()))
            return predicate()
        return e2e.wait_for(check, timeout=timeout, interval=0.1)

    def _start_bus(self):
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                          "--address=unix:path=" + self.path("run", "bus")],
                         log="dbus-daemon.log", stdout=subprocess.PIPE, text=True)
        address = bus.stdout.readline().strip()
        bus.stdout.close()
        if not address:
            bus.wait(5)
            raise InputMethodMissing("dbus-daemon gave no address: " + self.log("dbus-daemon.log"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        return bus

    def program_env(self):
        """What the program needs to find the input method. Qt's plugin
        normally hands each key to the input method and goes on with the next
        event before the answer comes, so a click sent right after some keys
        (xdotool sends both far faster than a hand) can reach the program
        before those keys do. In its synchronous mode each key is answered
        first, and keys and clicks arrive in the order they were sent; what
        reaches the fields is the same."""
        # What the plugin logs (its connection to the bus) is shown when the
        # input method never composes.
        return dict(self.env, QT_IM_MODULE="ibus", IBUS_ENABLE_SYNC_MODE="1",
                    QT_LOGGING_RULES="qt.qpa.input.methods=true")

    def close(self):
        for process in reversed(self.processes + [self._bus]):
            _end(process)
        self.processes = []
        self._bus = None
        # Whatever the daemons started and left behind: found by the marker
        # in its environment, ended by its id.
        for _ in range(50):
            left = _marked_processes(self.root)
            if not left:
                break
            for pid in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            time.sleep(0.05)
        shutil.rmtree(self.root, ignore_errors=True)


def _end(process):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def _marked_processes(root):
    marker = ("%s=%s" % (_MARKER, root)).encode() + b"\0"
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if marker in f.read():
                    found.append(int(entry))
        except OSError:
            continue
    return found


class BellWatch:
    """Counts the bells the X server rings (velkor_bell_watch)."""

    def __init__(self, x_session):
        self.count = 0
        self._lock = threading.Lock()
        self.process = subprocess.Popen([os.environ["VELKOR_BELL_WATCH"]], env=x_session.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True)
        if self.process.stdout.readline().strip() != "ready":
            _end(self.process)
            raise AssertionError("velkor_bell_watch did not start")
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.process.stdout:
            if line.strip() == "bell":
                with self._lock:
                    self.count += 1

    def bells(self):
        with self._lock:
            return self.count

    def close(self):
        _end(self.process)
        self._reader.join(5)
        self.process.stdout.close()


class ImeVelkor(e2e.Velkor):
    """The program on an input method session, run as the session's user, with
    its settings inside the session's folder; its fields are read with keys
    that go through the input method."""

    def __init__(self, session, ime, extra_env=None):
        config = tempfile.mkdtemp(prefix="settings-", dir=ime.root)
        if ime.user:
            os.chown(config, *ime.user)
        super().__init__(session, binary=_reachable_binary(ime), config_home=config,
                         extra_env=dict(ime.program_env(), **(extra_env or {})))
        self.ime = ime
        self.env["XDG_CONFIG_HOME"] = config
        self.popen_options = ime._popen_user()

    def read(self, name):
        """A main-window field's text: a click puts the focus there, Ctrl+A
        selects all of it and Ctrl+C copies it (keys that go through the
        input method, after every key typed before them; the click's own
        selection does not, and could overtake them). Only for a field that
        holds something: an empty one copies nothing, which cannot be told
        from a copy still on its way."""
        self.click(name)
        return self.session.read_focused(name)

    def wait_until_composing(self, timeout=20):
        """Waits until the input method composes in the focused field, Text1:
        1 typed and committed with Enter arrives as mozc's full-width １
        (a 1 arrives while the program is not yet served, and Enter then
        calculates, which beeps). Only keys, which the input method takes in
        order. The field is left empty and focused."""
        seen = []

        def composed():
            self.type("1")
            self.key("Return")
            try:
                seen.append(self.session.read_focused())
            except AssertionError:
                seen.append(None)
            self.key("ctrl+a", "BackSpace")
            if seen[-1] == "\uff11":
                return True
            # Qt's plugin tells the input method which context has the focus
            # only when the focus moves; a daemon that took its connection
            # while still starting may have missed it. The focus goes out of
            # the field and back, as a user's click would put it.
            self.click("Text4")
            self.click("Text1")
            return False
        if not e2e.wait_for(composed, timeout=timeout, interval=0.2):
            state = self.ime.daemon.state(self.ime)  # while the program still runs
            _, err = self.stop()
            lines = err.decode(errors="replace").splitlines()
            keys = [line for line in lines if "filterEvent" in line]
            said = [line for line in lines if "filterEvent" not in line]
            raise InputMethodMissing(
                "mozc composed nothing in the focused field through %s (1 and Enter gave %r); "
                "the program said %r and handed the input method %d keys, the last %r; %s; %s"
                % (self.ime.daemon.name, seen[-5:], said[-10:], len(keys), keys[-4:], state,
                   self.ime.logs()))


def _reachable_binary(ime):
    """The program as the session's user can run it: the build tree may lie
    where that user cannot reach (root's home), and then a copy is run; it
    needs nothing beside it."""
    binary = os.environ["VELKOR_BINARY"]
    if not ime.user or ime.run(["test", "-x", binary]).returncode == 0:
        return binary
    copy = ime.path("bin", os.path.basename(binary))
    os.makedirs(os.path.dirname(copy), exist_ok=True)
    shutil.copy2(binary, copy)
    os.chown(os.path.dirname(copy), *ime.user)
    return copy


# -- what the screen shows --------------------------------------------------

# How long the captures of one moment are taken over: more than a caret's
# blink (on and off), so that two moments' captures include a pair with the
# caret in the same phase.
CARET_CYCLE = 1.2


def field_captures(app, name, folder, label, count=6):
    """PNGs of a main-window field over one caret cycle, and their size."""
    paths = []
    for i in range(count):
        paths.append(os.path.join(folder, "%s-%d.png" % (label, i)))
        size = app.session.capture_control(app.window, name, paths[-1])
        time.sleep(CARET_CYCLE / count)
    return paths, size


def least_difference(session, these, those):
    """The fewest pixels in which a capture of these differs from one of those:
    what differs whatever the caret's phase."""
    return min(session.differing_pixels(a, b) for a in these for b in those)


def ink_columns(session, path, empty, size):
    """Per column of a capture: how many of its pixels differ from the capture
    of the same control empty."""
    width, height = size
    a, b = session.rgb_pixels(path), session.rgb_pixels(empty)
    columns = []
    for x in range(width):
        count = 0
        for y in range(height):
            i = 3 * (y * width + x)
            count += a[i:i + 3] != b[i:i + 3]
        columns.append(count)
    return columns


def _frame_title_bar(session, wid):
    """The window manager's title bar over the window: x, y, width, height."""
    frame = session.outer_frame(wid)
    if frame is None:
        raise AssertionError("window %s has no frame" % wid)
    x, y, width, _ = frame
    return x, y, width, frame.client[1] - y


def _set_title(session, wid, title):
    session.run("xprop", "-id", str(wid), "-f", "_NET_WM_NAME", "8u", "-set", "_NET_WM_NAME",
                title)


def title_ink_width(session, wid, title, folder, label):
    """How wide the window manager draws the window's title: its title bar
    with the title and with none differ only in the title's pixels. The
    window's title is left as title."""
    bar = _frame_title_bar(session, wid)
    shots = []
    # A no-break space draws nothing; an empty name would show WM_NAME instead.
    for shown in (title, "\u00a0"):
        path = os.path.join(folder, "%s-title%d.png" % (label, len(shots)))
        # The title bar as drawn before, when the window manager has a new
        # title to draw: the capture counts once it has drawn that.
        before = None
        if session.title(wid) != shown.strip():
            before = path + ".before.png"
            session.capture_area(*bar, before)
        _set_title(session, wid, shown)
        session.steady_capture(lambda to: session.capture_area(*bar, to), path,
                               "the title bar", changed_from=before)
        if before:
            os.remove(before)
        shots.append(path)
    _set_title(session, wid, title)
    diff = os.path.join(folder, "%s-title-diff.png" % label)
    session.run("compare", shots[0], shots[1], "-compose", "src", "-highlight-color", "white",
                "-lowlight-color", "black", diff, check=False)
    if session.differing_pixels(shots[0], shots[1]) == 0:
        return 0
    box = session.run("convert", diff, "-trim", "-format", "%@", "info:").stdout
    return int(box.split("x")[0])
