"""The numeric pad in the real program, under a real window manager: it opens
with Ctrl+S flush against the main window's right edge, and its keys enter a
discount that its Calculate key works out."""

import os
import re
import time
import unittest

from e2e import DIGIT_KEYS, E2ETestCase, Velkor, XSession, wait_for, layout


class Frame:
    """A top-level window's client rectangle and the frame the window manager
    put around it, in root coordinates."""

    def __init__(self, session, wid):
        info = session.run("xwininfo", "-id", wid).stdout
        values = dict(re.findall(r"^\s*([A-Za-z -]+):\s+(-?\d+)\s*$", info, re.M))
        self.x = int(values["Absolute upper-left X"])
        self.y = int(values["Absolute upper-left Y"])
        self.width = int(values["Width"])
        self.height = int(values["Height"])
        extents = session.run("xprop", "-id", wid, "_NET_FRAME_EXTENTS").stdout
        numbers = [int(n) for n in re.findall(r"-?\d+", extents.split("=")[-1])]
        if len(numbers) != 4:
            raise AssertionError("no frame extents for %s: %r" % (wid, extents))
        self.left_extent, self.right_extent, self.top_extent, self.bottom_extent = numbers

    @property
    def outer_left(self):
        return self.x - self.left_extent

    @property
    def outer_right(self):
        return self.x + self.width + self.right_extent

    @property
    def outer_top(self):
        return self.y - self.top_extent

    @property
    def outer_bottom(self):
        return self.y + self.height + self.bottom_extent

    def outer(self):
        """The frame as (left, top, right, bottom), right and bottom outside."""
        return (self.outer_left, self.outer_top, self.outer_right, self.outer_bottom)

    def key(self):
        return (self.outer_left, self.outer_top, self.outer_right, self.width, self.height)


class NumericPadTest(E2ETestCase):

    def stable_frame(self, wid):
        """The frame once the window manager has stopped moving the window."""
        previous = [None]

        def settled():
            current = Frame(self.x, wid)
            if previous[0] is not None and previous[0].key() == current.key():
                return current
            previous[0] = current
            time.sleep(0.1)
            return None

        frame = wait_for(settled, timeout=10)
        self.assertIsNotNone(frame, "window %s kept moving" % wid)
        return frame

    def pad_window(self, app):
        """The pad's window id, or None. Looked up by name through
        getwindowname, which reads the UTF-8 title: xdotool's own name
        search does not match a Japanese title."""
        ids = self.x.run("xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid),
                         check=False).stdout.split()
        for wid in ids:
            name = self.x.run("xdotool", "getwindowname", wid, check=False).stdout.strip()
            if name == layout()["Form3"]["title"]:
                return wid
        return None

    def open_pad(self, app):
        app.focus()
        app.key("ctrl+s")
        pad = wait_for(lambda: self.pad_window(app), timeout=10)
        self.assertIsNotNone(pad, "Ctrl+S opened no pad")
        return pad, self.stable_frame(pad)

    def assertFlush(self, main, pad):
        self.assertEqual(pad.outer_left, main.outer_right,
                         "pad frame left %d, main frame right %d"
                         % (pad.outer_left, main.outer_right))
        self.assertEqual(pad.outer_top, main.outer_top)

    def click(self, wid, name, window):
        self.x.move_to_control(wid, name, window=window)
        time.sleep(0.05)
        self.x.xdotool("click", "1")
        time.sleep(0.15)

    def copy_field(self, app, name):
        """Clicks into a main-window field (which selects its text), copies it
        and returns what reached the clipboard."""
        self.x.set_clipboard("")
        self.click(app.window, name, "Form1")
        app.key("ctrl+c")
        return wait_for(lambda: self.x.clipboard().strip(), timeout=5)

    def test_pad_opens_flush_and_enters_995_at_3_tenths(self):
        app = self.launch()
        main = self.stable_frame(app.window)
        pad_id, pad = self.open_pad(app)
        self.assertFlush(main, pad)

        # Amount entry: the first item, picked with the keyboard. Command2
        # has the focus, and the selector comes before it in the tab order.
        app.focus(pad_id)
        app.key("shift+Tab", "Down")
        for digit in "995":
            self.click(pad_id, DIGIT_KEYS[digit], "Form3")
        # Rate entry: the second item, picked in the opened list.
        self.click(pad_id, "Combo1", "Form3")
        app.key("Down", "Return")
        time.sleep(0.2)
        self.click(pad_id, DIGIT_KEYS["3"], "Form3")
        self.click(pad_id, "Command2", "Form3")

        after = self.copy_field(app, "Text4")
        discount = self.copy_field(app, "Text5")
        self.assertEqual(re.sub(r"\D", "", after), "697", after)
        self.assertEqual(re.sub(r"\D", "", discount), "298", discount)

    def test_reopened_pad_is_placed_beside_the_moved_main_window(self):
        app = self.launch()
        pad_id, pad = self.open_pad(app)
        self.assertFlush(self.stable_frame(app.window), pad)
        # Close the pad through the window manager, making sure the key goes
        # to the pad and not to the main window, which would end the program.
        def pad_is_active():
            self.x.run("xdotool", "windowactivate", "--sync", pad_id, check=False)
            return self.x.run("xdotool", "getactivewindow", check=False).stdout.strip() == pad_id
        self.assertTrue(wait_for(pad_is_active, timeout=5), "the pad did not become active")
        app.key("alt+F4")
        self.assertTrue(wait_for(lambda: self.pad_window(app) is None), "the pad did not close")

        self.x.xdotool("windowmove", "--sync", app.window, 150, 90)
        main = self.stable_frame(app.window)
        pad_id, pad = self.open_pad(app)
        self.assertFlush(main, pad)

    def test_pad_is_placed_where_it_fits_on_the_screen(self):
        # (name, screen size, Qt's scale factor, wanted left edge of the main
        # window's frame, its top, where the pad goes); a negative left edge
        # counts from the screen's right edge to the frame's right edge, None
        # leaves the main window where it opened (centred).
        rows = [
            ("room on the right: flush against the right edge", None, None, 150, 90, "right"),
            ("no room on the right: flush against the left edge", None, None, -10, 300, "left"),
            ("no room on either side: flush below", (500, 600), None, 100, 100, "below"),
            ("800×600 at 144 dpi: where it covers least, clear of the title bar", (800, 600),
             "1.5", None, None, "least"),
        ]
        default_x = self.x
        for name, size, scale, left, top, side in rows:
            with self.subTest(name):
                if size:
                    self.x = XSession(size="%dx%dx24" % size)
                    self.addCleanup(self.x.close)
                screen_width, screen_height = size or (1920, 1080)
                app = Velkor(self.x, extra_env={"QT_SCALE_FACTOR": scale} if scale else None)
                self.addCleanup(app.cleanup)
                app.start()
                main = self.stable_frame(app.window)
                width = main.outer_right - main.outer_left
                if left is not None:
                    wanted = left if left >= 0 else screen_width + left - width
                    # Within a frame's width of the wanted place: windowmove
                    # places the client or the frame depending on the window
                    # manager.
                    self.x.xdotool("windowmove", "--sync", app.window, wanted, top)
                    main = self.stable_frame(app.window)

                _, pad = self.open_pad(app)
                if side == "right":
                    self.assertFlush(main, pad)
                elif side == "left":
                    self.assertEqual(pad.outer_top, main.outer_top)
                    self.assertEqual(pad.outer_right, main.outer_left)
                elif side == "below":
                    self.assertEqual(pad.outer_top, main.outer_bottom)
                    self.assertEqual(cover(main.outer(), pad.outer()), 0)
                else:
                    self.assertLeastCover(main, pad, screen_width, screen_height)
                self.assertGreaterEqual(pad.outer_left, 0)
                self.assertLessEqual(pad.outer_right, screen_width)
                self.assertGreaterEqual(pad.outer_top, 0)
                self.assertLessEqual(pad.outer_bottom, screen_height)
                if os.environ.get("VELKOR_PAD_SCREENSHOTS"):
                    self.x.screenshot(os.path.join(os.environ["VELKOR_PAD_SCREENSHOTS"],
                                                   "pad-%s.png" % side))
                app.stop()
                self.x = default_x

    def assertLeastCover(self, main, pad, screen_width, screen_height):
        """The pad covers none of the main window's title bar, and no place
        on the screen clear of it covers less of the main window: every
        place is tried. Qt places a window in whole logical pixels, so at a
        fractional scale an edge may land a device pixel from where it was
        meant to be, and the cover may be one pixel's row and column more."""
        title_bar = (main.outer_left, main.outer_top, main.outer_right, main.y)
        pad_width = pad.outer_right - pad.outer_left
        pad_height = pad.outer_bottom - pad.outer_top
        self.assertEqual(cover(title_bar, pad.outer()), 0, "the pad covers the title bar")
        least = None
        for x in range(0, screen_width - pad_width + 1):
            for y in range(0, screen_height - pad_height + 1):
                place = (x, y, x + pad_width, y + pad_height)
                if cover(title_bar, place) == 0:
                    covered = cover(main.outer(), place)
                    least = covered if least is None else min(least, covered)
        slack = pad_width + pad_height
        self.assertLessEqual(cover(main.outer(), pad.outer()), least + slack,
                             "main %r, pad %r" % (main.outer(), pad.outer()))


def cover(a, b):
    """The area two (left, top, right, bottom) rectangles share."""
    width = min(a[2], b[2]) - max(a[0], b[0])
    height = min(a[3], b[3]) - max(a[1], b[1])
    return width * height if width > 0 and height > 0 else 0

if __name__ == "__main__":
    unittest.main()
