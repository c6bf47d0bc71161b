"""What a test run leaves in the user's home and in /tmp.

    leftovers.py record STATE   before the first test: what is there now
    leftovers.py check STATE    after the last: what is new, which fails
    leftovers.py started KIND VALUE   (from a shell script; tests written in
                                Python call started() below)

Every test runs with a home and a TMPDIR of its own (own-home.sh), so
nothing should reach the real ones; this catches what goes round that: a
program that finds the home another way, or a server that keeps /tmp.

In /tmp only what this run started counts. Each X server, Wine prefix and
test folder is written down as it starts, in the file VELKOR_STARTED_LOG
names (CTest sets it for every test; STATE.started): an X server's lock
and socket count when they are the files written down as its display
started (the same inode and change time: a number is taken again by the
next server), a Wine server's folder when it
serves a prefix written down (its name holds the prefix folder's device and
inode), a folder when its path is. What anything else on the machine starts
meanwhile (another test run, a desktop, another engineer's Xvfb) is named
as not counted, and never fails the check. The home has no such record:
while another test run is under way, its files there cannot be told apart,
and only the home part is left out.
"""

import fnmatch
import json
import os
import subprocess
import sys

TMP = "/tmp"
# What the tests' tools make in /tmp whatever TMPDIR says (an X server's lock,
# a Wine server's folder), and this project's own folders.
X_SOCKETS = ".X11-unix"
TMP_NAMES = ("velkor*", "wine-??????", "*.exe", ".X*-lock", X_SOCKETS + "/X*", ".wine-*")
LOG_VARIABLE = "VELKOR_STARTED_LOG"
# Made on purpose before the tests run: the cross Qt and GMP for Windows.
HOME_KEPT = (os.path.join(".cache", "velkor"),)


# Deep enough that whatever a program adds shows at its top (a menu entry's
# ~/.local/share/applications/wine, say); deeper, a large home takes long.
HOME_DEPTH = 4


def home_entries(home, skip):
    found = set()
    for folder, folders, files in os.walk(home):
        depth = os.path.relpath(folder, home).count(os.sep) + (folder != home)
        folders[:] = [f for f in folders if depth < HOME_DEPTH
                      and os.path.realpath(os.path.join(folder, f)) not in skip]
        for name in folders + files:
            path = os.path.relpath(os.path.join(folder, name), home)
            if not path.startswith(HOME_KEPT):
                found.add(path)
    return found


def tmp_entries():
    uid = os.getuid()
    found = set()
    names = os.listdir(TMP)
    # An X server's socket, beside its lock (which not every server makes).
    try:
        names += [os.path.join(X_SOCKETS, name)
                  for name in os.listdir(os.path.join(TMP, X_SOCKETS))]
    except OSError:
        pass
    for name in names:
        if any(fnmatch.fnmatch(name, p) for p in TMP_NAMES):
            try:
                if os.lstat(os.path.join(TMP, name)).st_uid == uid:
                    found.add(name)
            except OSError:
                pass
    return found


def started(kind, value):
    """Writes down, for the check at the end, that this run started
    something: ("display", "99") for an X server (once it listens), ("wine", prefix) for a
    Wine prefix's server (the folder is made here, before the server starts,
    as the name of the server's own folder comes from its inode), ("folder",
    path) for a folder of the tests' own. Does nothing outside a test run."""
    log = os.environ.get(LOG_VARIABLE)
    if not log:
        return
    if kind == "display":
        # A display number is taken again by the next server once this one
        # ends: the server's own files are told by their inode and change time.
        value = " ".join(identity(name) for name in display_files(value)
                         if os.path.lexists(os.path.join(TMP, name)))
    elif kind == "wine":
        os.makedirs(value, exist_ok=True)
        info = os.stat(value)
        value = "server-%x-%x" % (info.st_dev, info.st_ino)
    # One short line in append mode: written whole, whoever writes at once.
    with open(log, "a") as f:
        f.write("%s %s\n" % (kind, value))


def display_files(number):
    return (".X%s-lock" % number, os.path.join(X_SOCKETS, "X%s" % number))


def identity(name):
    info = os.lstat(os.path.join(TMP, name))
    return "%s:%d:%d" % (name, info.st_ino, info.st_ctime_ns)


def started_by_this_run(log):
    """The /tmp names that this run's X servers, Wine servers and folders
    make, from the log started() wrote."""
    displays, servers, names = set(), set(), set()
    try:
        with open(log) as f:
            for line in f:
                kind, _, value = line.rstrip("\n").partition(" ")
                if kind == "display":
                    displays.update(value.split())
                elif kind == "wine":
                    servers.add(value)
                elif kind == "folder":
                    names.add(os.path.basename(value))
    except FileNotFoundError:
        pass
    return displays, servers, names


def is_ours(name, started_names):
    displays, servers, names = started_names
    if name in names:
        return True
    try:
        if identity(name) in displays:
            return True
    except OSError:
        return False
    try:
        return bool(servers & set(os.listdir(os.path.join(TMP, name))))
    except OSError:
        return False


def other_test_runs():
    """Test runs other than the one running this check: ctest processes,
    and test scripts started by hand (python -m unittest)."""
    ours = {os.getppid()}
    pid = os.getppid()
    while pid > 1:
        try:
            with open("/proc/%d/stat" % pid) as f:
                pid = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            break
        ours.add(pid)
    listed = subprocess.run(["pgrep", "-x", "ctest"], capture_output=True, text=True).stdout
    listed += subprocess.run(["pgrep", "-f", "--", "-m unittest"], capture_output=True,
                             text=True).stdout
    return [int(p) for p in listed.split() if int(p) not in ours]


def main():
    mode = sys.argv[1]
    if mode == "started":
        started(sys.argv[2], sys.argv[3])
        return 0
    state = sys.argv[2]
    log = state + ".started"
    home = os.path.expanduser("~")
    skip = {os.path.realpath(p) for p in sys.argv[3:]}
    if mode == "record":
        with open(log, "w"):
            pass
        with open(state, "w") as f:
            json.dump({"home": sorted(home_entries(home, skip)),
                       "tmp": sorted(tmp_entries()),
                       "alone": not other_test_runs()}, f)
        return 0
    with open(state) as f:
        before = json.load(f)
    new_tmp = sorted(tmp_entries() - set(before["tmp"]))
    ours = started_by_this_run(log)
    left = [name for name in new_tmp if is_ours(name, ours)]
    for name in new_tmp:
        if name not in left:
            print("not counted, not started by this run: %s" % os.path.join(TMP, name))
    for name in left:
        print("left in %s: %s" % (TMP, name))
    new_home = []
    if before["alone"] and not other_test_runs():
        new_home = sorted(home_entries(home, skip) - set(before["home"]))
        for path in new_home:
            print("left in %s: %s" % (home, path))
    else:
        print("%s not checked: another test run was under way, and its files there "
              "cannot be told apart" % home)
    return 1 if new_home or left else 0


if __name__ == "__main__":
    sys.exit(main())
