"""What the settings robustness tests share: reading the settings file the way
another program would, the window's place on the screen, clicks on the main
window's option buttons (found by name, see e2e.layout), and the check that the program wrote nothing to stderr
that a sanitizer would."""

import configparser
import re
import subprocess

from e2e import wait_for

# The option buttons, and what each stores, as (key, value).
OPTION_VALUES = {
    "Option1": ("Henhou", "Wari"),
    "Option2": ("Henhou", "Per"),
    "Option3": ("Shosho", "4sha5nyu"),
    "Option4": ("Shosho", "Kirisute"),
}

SANITIZER_MARKS = ("AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer",
                   "runtime error:")


def parse_settings(data):
    """The file as a dict of sections, each a dict of key to text, read the
    way an independent INI reader reads it. Raises on a file that does not
    parse."""
    parser = configparser.ConfigParser(interpolation=None, strict=False,
                                       delimiters=("=",), comment_prefixes=(";", "#"))
    parser.optionxform = str  # keys are case-sensitive
    parser.read_string(data.decode("utf-8"))
    return {name: dict(parser[name]) for name in parser.sections()}


def sanitizer_report(stderr):
    text = stderr.decode("utf-8", "replace") if isinstance(stderr, bytes) else stderr
    for mark in SANITIZER_MARKS:
        if mark in text:
            return text
    return None


def client_geometry(session, wid):
    """The client area's root position and size in pixels."""
    info = session.run("xwininfo", "-id", wid).stdout
    values = dict(re.findall(r"^\s*([A-Za-z -]+):\s+(-?\d+)\s*$", info, re.M))
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


def settled_geometry(session, wid):
    """client_geometry once the window manager has stopped moving the window."""
    previous = [None]

    def settled():
        current = client_geometry(session, wid)
        if current == previous[0]:
            return current
        previous[0] = current
        subprocess.run(["sleep", "0.1"])
        return None

    return wait_for(settled, timeout=10) or client_geometry(session, wid)


def move_to_control(session, wid, name):
    """Puts the pointer on the middle of the named main-window control."""
    session.move_to_control(wid, name)


def click_control(session, wid, name, button=1):
    """Clicks the middle of the named main-window control."""
    session.click_control(wid, name, button=button)


def frame_position(session, wid):
    """The outer frame's top-left corner in root pixels: what the program
    saves as its position (times 15 twips)."""
    x, y, _, _ = client_geometry(session, wid)
    extents = session.run("xprop", "-id", wid, "_NET_FRAME_EXTENTS").stdout
    numbers = [int(n) for n in re.findall(r"-?\d+", extents.split("=")[-1])]
    if len(numbers) != 4:
        return x, y
    return x - numbers[0], y - numbers[2]


def window_of(session, process, title="Velkor", timeout=20):
    """The visible window of this process with this title (xdotool matches
    ASCII titles only). --all: without it xdotool takes any window that
    matches the pid or the title, another instance's included."""
    def find():
        r = session.run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(process.pid),
                        "--name", "^" + title + "$", check=False)
        ids = r.stdout.split()
        return ids[0] if ids else None
    return wait_for(find, timeout=timeout)
