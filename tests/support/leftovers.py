"""What a test run leaves in the user's home and in /tmp.

    leftovers.py record STATE   before the first test: what is there now
    leftovers.py check STATE    after the last: what is new, which fails

Every test runs with a home and a TMPDIR of its own (own-home.sh), so
nothing should reach the real ones; this catches what goes round that: a
program that finds the home another way, or a server that keeps /tmp.
Only what is new counts, and in /tmp only what this project's tests and
their tools name (an X server's lock, a Wine server's folder, a Velkor
folder): anything else there may belong to the rest of the desktop. Another
test run at the same time (ctest, or a script run by hand) makes the same
names, so the check is skipped while one is under way.
"""

import fnmatch
import json
import os
import subprocess
import sys

SKIPPED = 77
TMP = "/tmp"
TMP_NAMES = ("velkor*", "wine-??????", "*.exe", ".X*-lock", ".wine-*")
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
    for name in os.listdir(TMP):
        if any(fnmatch.fnmatch(name, p) for p in TMP_NAMES):
            try:
                if os.lstat(os.path.join(TMP, name)).st_uid == uid:
                    found.add(name)
            except OSError:
                pass
    return found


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
    mode, state = sys.argv[1], sys.argv[2]
    home = os.path.expanduser("~")
    skip = {os.path.realpath(p) for p in sys.argv[3:]}
    if mode == "record":
        with open(state, "w") as f:
            json.dump({"home": sorted(home_entries(home, skip)),
                       "tmp": sorted(tmp_entries()),
                       "alone": not other_test_runs()}, f)
        return 0
    with open(state) as f:
        before = json.load(f)
    if not before["alone"] or other_test_runs():
        print("skipped: another test run was under way, and its files cannot be told apart")
        return SKIPPED
    new_home = sorted(home_entries(home, skip) - set(before["home"]))
    new_tmp = sorted(tmp_entries() - set(before["tmp"]))
    for path in new_home:
        print("left in %s: %s" % (home, path))
    for name in new_tmp:
        print("left in %s: %s" % (TMP, name))
    return 1 if new_home or new_tmp else 0


if __name__ == "__main__":
    sys.exit(main())
