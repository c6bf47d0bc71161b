"""Start-up and closing with settings that cannot be read or written: the
window always appears, placed as with an empty store wherever the position
could not be read, and closing always ends the program with status 0. A file
that could not be read is never replaced, so nothing in it is lost.

Each case is a row of CASES, run as a subTest against the real binary on its
own Xvfb display."""

import fcntl
import os
import random
import re
import shutil
import stat
import subprocess
import tempfile
import time
import unittest

from e2e import E2ETestCase, Velkor
from settings_e2e_support import (parse_settings, sanitizer_report, settled_geometry)

# Rows about access rights need a user whom the rights bind. Root reads and
# writes whatever it likes, so as root those rows run the program as nobody;
# any other user is bound by them already and runs it as itself.
AS_ROOT = os.geteuid() == 0
NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
NOBODY_UID = 65534
SANITIZER_OPTIONS = ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")

# Placement: CENTRED is where an empty store puts the window; a number is a
# stored edge in twips.
CENTRED = "centred"
SLACK = 4  # pixels

# What closing leaves behind at the settings path.
WRITTEN = "written"      # a file that parses, with the position just saved
UNCHANGED = "unchanged"  # exactly what was there before (file, folder or nothing)


class Case:
    def __init__(self, name, prepare, left=CENTRED, top=CENTRED, after=WRITTEN, keep=None,
                 bound_by_rights=False):
        self.name = name
        self.prepare = prepare  # prepare(root) -> (env changes, path to check afterwards)
        self.left = left
        self.top = top
        self.after = after
        self.keep = keep or {}  # entries of "Setting" that must survive the save
        self.bound_by_rights = bound_by_rights


def settings_file(config_home):
    return os.path.join(config_home, "Velkor", "Velkor.conf")


def with_file(contents):
    """XDG_CONFIG_HOME with Velkor/Velkor.conf holding these bytes."""
    def prepare(root):
        config = os.path.join(root, "config")
        os.makedirs(os.path.join(config, "Velkor"))
        with open(settings_file(config), "wb") as f:
            f.write(contents)
        return {"XDG_CONFIG_HOME": config}, settings_file(config)
    return prepare


def fifo_as_file(root):
    # Opening a FIFO for reading waits for a writer: the program must not.
    config = os.path.join(root, "config")
    os.makedirs(os.path.dirname(settings_file(config)))
    os.mkfifo(settings_file(config))
    return {"XDG_CONFIG_HOME": config}, settings_file(config)


def device_as_file(root):
    config = os.path.join(root, "config")
    os.makedirs(os.path.dirname(settings_file(config)))
    os.symlink("/dev/zero", settings_file(config))
    return {"XDG_CONFIG_HOME": config}, settings_file(config)


def directory_as_lock(root):
    env, path = with_file(b"[Setting]\nHenhou=Per\nTp=1200\nLf=3000\n")(root)
    os.mkdir(path + ".lock")
    return env, path


def at_lock(name, make):
    """A readable file, and at name beside it (".lock", or ".lock.rmlock"
    beside an earlier version's lock) what make(path, root) puts there."""
    def prepare(root):
        env, path = with_file(b"[Setting]\nHenhou=Per\nTp=1200\nLf=3000\n")(root)
        if name != ".lock":
            with open(path + ".lock", "wb") as f:
                f.write(b"99999999\nvelkor\nlocalhost\n")
        make(path + name, root)
        return env, path
    return prepare


def make_fifo(path, root):
    os.mkfifo(path)


def make_dangling_link(path, root):
    os.symlink(os.path.join(root, "gone"), path)


def killed_holder(path, root):
    # flock(1) holding the lock itself (-o) while it sleeps: killed in the
    # middle of a save.
    holder = subprocess.Popen(["flock", "-o", path, "sleep", "30"])
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            with open(path, "rb") as f:
                fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            break
        except FileNotFoundError:
            pass
        time.sleep(0.01)
    holder.kill()
    holder.wait()


def no_file_locks(root):
    # A file system that keeps no locks (NFS without a lock daemon), with an
    # earlier version's lock left by a killed instance.
    env, path = at_lock(".lock", lambda path, root: open(path, "wb").close())(root)
    env["LD_PRELOAD"] = os.environ["VELKOR_NO_LOCKS"]
    env["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    return env, path


def directory_as_file(root):
    config = os.path.join(root, "config")
    os.makedirs(settings_file(config))
    return {"XDG_CONFIG_HOME": config}, settings_file(config)


def file_as_folder(root):
    config = os.path.join(root, "config")
    os.makedirs(config)
    with open(os.path.join(config, "Velkor"), "wb") as f:
        f.write(b"not a folder\n")
    return {"XDG_CONFIG_HOME": config}, os.path.join(config, "Velkor")


def missing_folder(root):
    config = os.path.join(root, "not", "there", "yet")
    return {"XDG_CONFIG_HOME": config}, settings_file(config)


def read_only_folder(root):
    # Readable, writable by no one: not by the user who owns it, nor by
    # nobody when root owns it.
    env, path = with_file(b"[Setting]\nHenhou=Per\nShosho=Kirisute\nTp=1200\nLf=3000\n")(root)
    os.chmod(root, 0o755)
    for folder in (os.path.dirname(os.path.dirname(path)), os.path.dirname(path)):
        os.chmod(folder, 0o555)
    os.chmod(path, 0o444)
    return env, path


def unreadable_file(root):
    # A file its user may not read (mode 000).
    env, path = with_file(b"[Setting]\nHenhou=Per\nTp=1200\nLf=3000\n")(root)
    for folder in (os.path.dirname(os.path.dirname(path)), os.path.dirname(path)):
        os.chmod(folder, 0o777)
    os.chmod(path, 0o000)
    return env, path


def home_folder(name, make):
    """XDG_CONFIG_HOME unset (or empty) and HOME at root/name, made by make."""
    def prepare(root, empty_xdg=False):
        home = os.path.join(root, name)
        make(home)
        env = {"HOME": home, "XDG_CONFIG_HOME": "" if empty_xdg else None}
        return env, os.path.join(home, ".config", "Velkor", "Velkor.conf") \
            if not os.path.isfile(home) else home
    return prepare


def config_home_is_a_file(root):
    config = os.path.join(root, "config-file")
    with open(config, "wb") as f:
        f.write(b"[Setting]\nHenhou=Per\n")
    return {"XDG_CONFIG_HOME": config}, config


def relative_config_home(root):
    # Relative to the working folder the program is started in (root).
    return {"XDG_CONFIG_HOME": "relative/config"}, None


def no_home_at_all(root):
    return {"HOME": None, "XDG_CONFIG_HOME": None}, "/.config/Velkor"


def make_folder(path):
    os.makedirs(path)


def make_plain_file(path):
    with open(path, "wb") as f:
        f.write(b"a file, not a home folder\n")


def nothing(path):
    pass


JUNK = random.Random(20240601).randbytes(64 * 1024)
# A valid file padded with comment lines to 10 MB: far larger than any
# settings file of ours, so it is left alone rather than read into memory.
HUGE = (b"[Setting]\nHenhou=Per\nTp=1200\nLf=3000\n" +
        (b";" + b"x" * 1022 + b"\n") * (10 * 1024))
# A list of lists 22 000 deep as QSettings escapes a variant: decoding it
# overflowed the stack at every start.
NESTED = (b"[Setting]\nHenhou=@Variant(" + b"\\0\\0\\0\\t\\0\\0\\0\\0\\x1" * 22000 +
          b"\\0\\0\\0\\n\\0\\0\\0\\0\\0)\nTp=1200\nLf=3000\n")
# About 400 KB of control bytes under a key of someone else's: each save used
# to escape every byte again, until the file passed the size cap.
CONTROL_BYTES = (b"[Setting]\nHenhou=Per\nTp=1200\nLf=3000\nJunk=" +
                 bytes(1 + i % 31 for i in range(400 * 1024)) + b"\n")

CASES = [
    Case("an empty file", with_file(b"")),
    Case("64 KB of binary junk", with_file(JUNK)),
    Case("binary junk with NUL bytes inside a valid file",
         with_file(b"[Setting]\nHenhou=Per\x00\x01\xff\nTp=\x00\nLf=3000\n"), left=3000, top=0),
    Case("ten megabytes", with_file(HUGE), after=UNCHANGED),
    Case("a directory where the file should be", directory_as_file, after=UNCHANGED),
    Case("a file cut off in the middle of its last line",
         with_file(b"[Setting]\nHenhou=Per\nTp=1200\nLf=3000\nShosho=Kiri"),
         left=3000, top=1200, keep={"Henhou": "Per", "Shosho": "Kiri"}),
    Case("a file cut off inside the section name", with_file(b"[Sett")),
    Case("a file cut off inside the top edge", with_file(b"[Setting]\nHenhou=Per\nTp=12"),
         top=12, keep={"Henhou": "Per"}),
    Case("values that are lists",
         with_file(b"[Setting]\nHenhou=Wari, Per\nShosho=4sha5nyu, Kirisute\n"
                   b"Tp=1200, 1300\nLf=3000\n"),
         left=3000, top=0,
         keep={"Henhou": "Wari, Per", "Shosho": "4sha5nyu, Kirisute"}),
    Case("values of other types",
         with_file(b"[Setting]\nHenhou=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\0)\n"
                   b"Shosho=@ByteArray(Kirisute)\nTp=@Point(1 2)\nLf=@Rect(1 2 3 4)\n")),
    Case("a file the user may not read", unreadable_file, after=UNCHANGED, bound_by_rights=True),
    # Variants are never decoded: these claimed gigabytes, days of CPU or a
    # stack overflow at every start.
    Case("a variant claiming two thousand million texts",
         with_file(b"[Setting]\nHenhou=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n"
                   b"Shosho=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n")),
    Case("a region claiming two thousand million rectangles under another key",
         with_file(b"[Setting]\nHenhou=Per\nRg=@Variant(\\0\\0\\0\\x48\\0\\0\\0\\x8\\0\\0\\0\\xa"
                   b"\\x7f\\xff\\xff\\xff)\nTp=1200\nLf=3000\n"),
         left=3000, top=1200, keep={"Henhou": "Per"}),
    Case("a variant list nested 22 000 deep", with_file(NESTED), left=3000, top=1200),
    Case("400 KB of control bytes under another key", with_file(CONTROL_BYTES),
         left=3000, top=1200, keep={"Henhou": "Per"}),
    Case("a FIFO where the file should be", fifo_as_file, after=UNCHANGED),
    Case("a link to /dev/zero where the file should be", device_as_file, after=UNCHANGED),
    Case("a folder where the lock goes", directory_as_lock, left=3000, top=1200,
         after=UNCHANGED),
    Case("a FIFO where the lock goes", at_lock(".lock", make_fifo), left=3000, top=1200,
         after=UNCHANGED),
    Case("a link to nothing where the lock goes", at_lock(".lock", make_dangling_link),
         left=3000, top=1200, after=UNCHANGED),
    Case("a FIFO where an earlier version's removal lock goes",
         at_lock(".lock.rmlock", make_fifo), left=3000, top=1200, keep={"Henhou": "Per"}),
    Case("a folder where an earlier version's removal lock goes",
         at_lock(".lock.rmlock", lambda path, root: os.mkdir(path)), left=3000, top=1200,
         keep={"Henhou": "Per"}),
    Case("a link to nothing where an earlier version's removal lock goes",
         at_lock(".lock.rmlock", make_dangling_link), left=3000, top=1200,
         keep={"Henhou": "Per"}),
    Case("a lock whose holder was killed", at_lock(".lock", killed_holder), left=3000,
         top=1200, keep={"Henhou": "Per"}),
    Case("a lock left by a killed instance, on a file system that keeps no locks",
         no_file_locks, left=3000, top=1200, keep={"Henhou": "Per"}),
    # Edges between two pixels, so that closing has a position to save: an
    # unchanged file is never rewritten.
    Case("a file Notepad saved as Unicode (UTF-16)",
         with_file("; 割引\r\n[Setting]\r\nHenhou=Per\r\nTp=1207\r\nLf=3007\r\n"
                   .encode("utf-16")),
         left=3007, top=1207, keep={"Henhou": "Per"}),
    Case("a settings folder that does not exist yet", missing_folder),
    Case("TMPDIR a folder that does not exist",
         lambda root: (dict(with_file(b"[Setting]\nHenhou=Per\nTp=1200\nLf=3000\n")(root)[0],
                            TMPDIR=os.path.join(root, "no-tmp")),
                       settings_file(os.path.join(root, "config"))),
         left=3000, top=1200, keep={"Henhou": "Per"}),
    Case("a plain file where the Velkor folder should be", file_as_folder, after=UNCHANGED),
    Case("a settings folder the user cannot write", read_only_folder,
         left=3000, top=1200, after=UNCHANGED, bound_by_rights=True),
    Case("XDG_CONFIG_HOME unset, HOME a fresh folder", home_folder("home", make_folder)),
    Case("XDG_CONFIG_HOME empty, HOME a fresh folder",
         lambda root: home_folder("home", make_folder)(root, empty_xdg=True)),
    Case("XDG_CONFIG_HOME unset, HOME a folder that does not exist",
         home_folder("no-home", nothing)),
    Case("XDG_CONFIG_HOME unset, HOME a plain file", home_folder("home-file", make_plain_file),
         after=UNCHANGED),
    Case("XDG_CONFIG_HOME a plain file", config_home_is_a_file, after=UNCHANGED),
    Case("XDG_CONFIG_HOME a relative path", relative_config_home),
    Case("HOME and XDG_CONFIG_HOME both unset", no_home_at_all, after=UNCHANGED,
         bound_by_rights=True),
]


def remove_tree(root):
    """Removes root and all in it, folders that no one may write included."""
    for folder, _, _ in os.walk(root):
        if not os.path.islink(folder):
            os.chmod(folder, 0o700)
    shutil.rmtree(root, ignore_errors=True)


def snapshot(path):
    """What is at path: ('file', bytes), ('dir', sorted names), ('link',
    target) for a link to something other than a file, ('fifo',) or None.
    Nothing but a file is ever opened."""
    if path is None or not os.path.lexists(path):
        return None
    if os.path.islink(path) and not os.path.isfile(path):
        return ("link", os.readlink(path))
    if stat.S_ISFIFO(os.lstat(path).st_mode):
        return ("fifo",)
    if os.path.isdir(path):
        return ("dir", sorted(os.listdir(path)))
    if os.access(path, os.R_OK):
        with open(path, "rb") as f:
            return ("file", f.read())
    # A file its owner may not read, and the test runs as that owner: it
    # lends itself the right for the read.
    mode = stat.S_IMODE(os.stat(path).st_mode)
    os.chmod(path, mode | stat.S_IRUSR)
    try:
        with open(path, "rb") as f:
            return ("file", f.read())
    finally:
        os.chmod(path, mode)


def setting_entries(data):
    """The entries of the Setting sections as plain key=value lines, read
    line by line: a save keeps every byte it does not own, junk included, so
    a strict INI reader may refuse the file as a whole."""
    entries = {}
    section = None
    for line in re.split(rb"[\r\n]", data):
        line = line.strip()
        if line.startswith(b"["):
            section = line[1:].split(b"]")[0].strip()
        elif section == b"Setting" and b"=" in line:
            key, value = line.split(b"=", 1)
            entries[key.strip().decode("utf-8", "replace")] = value.strip().decode(
                "utf-8", "replace")
    return entries


class BrokenSettingsTest(E2ETestCase):

    def run_case(self, root, env_changes, as_nobody, close_key="ctrl+e"):
        """Starts the program, waits for its window, closes it with close_key
        (the Exit item's Ctrl+E, or Alt+F4 for the window manager's close).
        Returns (client geometry, exit status, stderr)."""
        app = Velkor(self.x, config_home=os.path.join(root, "unused"))
        for name, value in env_changes.items():
            if value is None:
                app.env.pop(name, None)
            else:
                app.env[name] = value
        command = [app.binary]
        if as_nobody:
            runtime = os.path.join(root, "run")
            os.mkdir(runtime, 0o700)
            os.chown(runtime, NOBODY_UID, NOBODY_UID)
            app.env["XDG_RUNTIME_DIR"] = runtime
            command = NOBODY + [self.readable_by_anyone(app.binary, root)]
            for name in SANITIZER_OPTIONS:
                if name in app.env:
                    app.env[name] = re.sub(
                        r"(?<![^:])suppressions=([^:]*)",
                        lambda m: "suppressions=" + self.readable_by_anyone(m.group(1), root),
                        app.env[name])
        app.process = subprocess.Popen(command, env=app.env, cwd=root,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            app.window = app.wait_window("Velkor")
            geometry = settled_geometry(self.x, app.window)
            app.focus()
            app.key(close_key)
            status = app.wait_exit(timeout=30)
        finally:
            _, stderr = app.stop()
        return geometry, status, stderr

    @staticmethod
    def readable_by_anyone(path, root):
        """A copy of path that nobody can read: the checkout may sit in a
        folder only its owner may enter."""
        folder = os.path.join(root, "shared")
        os.makedirs(folder, 0o755, exist_ok=True)
        copy = os.path.join(folder, os.path.basename(path))
        shutil.copy(path, copy)
        os.chmod(copy, 0o755)
        return copy

    def new_root(self):
        root = tempfile.mkdtemp(prefix="velkor-broken-")
        os.chmod(root, 0o755)
        self.addCleanup(remove_tree, root)
        return root

    def test_every_broken_store_starts_with_defaults_and_closes_cleanly(self):
        # An empty store first: where it places the window and what it saves
        # are the defaults every other case is compared with.
        root = self.new_root()
        baseline, status, stderr = self.run_case(root, {"XDG_CONFIG_HOME": root}, False)
        self.assertEqual(status, 0, stderr)
        saved = parse_settings(snapshot(settings_file(root))[1])["Setting"]
        centred = {"Lf": int(saved["Lf"]), "Tp": int(saved["Tp"])}

        for number, case in enumerate(CASES):
            with self.subTest(case.name):
                root = self.new_root()
                env_changes, path = case.prepare(root)
                as_nobody = case.bound_by_rights and AS_ROOT
                if as_nobody:
                    self.assertTrue(shutil.which("setpriv"), "setpriv is missing")
                before = snapshot(path)

                geometry, status, stderr = self.run_case(
                    root, env_changes, as_nobody,
                    close_key="ctrl+e" if number % 2 == 0 else "alt+F4")

                self.assertEqual(status, 0, "exit status %r, stderr:\n%s" % (status, stderr))
                self.assertIsNone(sanitizer_report(stderr), stderr)
                # Closing's save says why when it cannot be written, once, and
                # nothing when it lands.
                unsaved = [line for line in stderr.decode("utf-8", "replace").splitlines()
                           if "settings not saved" in line]
                self.assertEqual(len(unsaved), 1 if case.after == UNCHANGED else 0, stderr)
                x, y = geometry[0], geometry[1]
                if case.left == CENTRED:
                    self.assertLessEqual(abs(x - baseline[0]), SLACK, "not centred across")
                else:
                    self.assertTrue(0 <= x - case.left // 15 <= 10, "left %d" % x)
                if case.top == CENTRED:
                    self.assertLessEqual(abs(y - baseline[1]), SLACK, "not centred down")
                else:
                    self.assertTrue(0 <= y - case.top // 15 <= 60, "top %d" % y)

                if case.name == "XDG_CONFIG_HOME a relative path":
                    path = self.find_written(root)
                after = snapshot(path)
                if case.after == UNCHANGED:
                    self.assertEqual(after, before, "the unreadable settings were replaced")
                    continue
                self.assertIsNotNone(after, "nothing saved at %s" % path)
                self.assertEqual(after[0], "file")
                entries = setting_entries(after[1])
                expected_left = centred["Lf"] if case.left == CENTRED else case.left
                expected_top = centred["Tp"] if case.top == CENTRED else case.top
                self.assertLessEqual(abs(int(entries["Lf"]) - expected_left // 15 * 15),
                                     SLACK * 15, entries)
                self.assertLessEqual(abs(int(entries["Tp"]) - expected_top // 15 * 15),
                                     SLACK * 15, entries)
                for key, value in case.keep.items():
                    self.assertEqual(entries.get(key), value, "entry %s was lost" % key)

    def find_written(self, root):
        for folder, _, files in os.walk(root):
            if "Velkor.conf" in files:
                return os.path.join(folder, "Velkor.conf")
        return None


if __name__ == "__main__":
    unittest.main()
