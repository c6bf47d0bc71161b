"""The numeric pad in the real program, under a real window manager: it opens
with Ctrl+S flush against the main window's right edge, and its keys enter a
discount that its Calculate key works out."""

import os
import re
import unittest

from e2e import DIGIT_KEYS, E2ETestCase, Velkor, XSession, wait_for, layout


class NumericPadTest(E2ETestCase):

    def pad_window(self, app):
        """The pad's window id, or None."""
        return (app.windows(layout()["Form3"]["title"]) or [None])[0]

    def open_pad(self, app):
        app.focus()
        app.key("ctrl+s")
        pad = wait_for(lambda: self.pad_window(app), timeout=10)
        self.assertIsNotNone(pad, "Ctrl+S opened no pad")
        return pad, self.x.settled_frame(pad)

    def assertFlush(self, main, pad):
        self.assertEqual(pad[0], main.right,
                         "pad frame left %d, main frame right %d" % (pad[0], main.right))
        self.assertEqual(pad[1], main[1])

    def pick_in_list(self, app, *keys):
        """Opens the pad's selector list with a click, sends the keys to it
        and waits until it has closed again: only then does a click reach
        the key under it. The list is a window of its own while it is open."""
        popups = lambda: app.windows()
        before = len(popups())
        app.click("Combo1", window="Form3")
        self.assertTrue(wait_for(lambda: len(popups()) > before, timeout=5),
                        "the selector's list did not open")
        app.key(*keys)
        self.assertTrue(wait_for(lambda: len(popups()) == before, timeout=5),
                        "the selector's list did not close")

    def test_pad_opens_flush_and_enters_995_at_3_tenths(self):
        app = self.launch()
        main = self.x.settled_frame(app.window)
        pad_id, pad = self.open_pad(app)
        self.assertFlush(main, pad)

        # Amount entry: the first item, picked with the keyboard. Command2
        # has the focus, and the selector comes before it in the tab order.
        app.focus(pad_id)
        app.key("shift+Tab", "Down")
        for digit in "995":
            app.click(DIGIT_KEYS[digit], window="Form3")
        # Rate entry: the second item, picked in the opened list.
        self.pick_in_list(app, "Down", "Return")
        app.click(DIGIT_KEYS["3"], window="Form3")
        app.click("Command2", window="Form3")

        after = app.read("Text4")
        discount = app.read("Text5")
        self.assertEqual(re.sub(r"\D", "", after), "697", after)
        self.assertEqual(re.sub(r"\D", "", discount), "298", discount)

    def test_reopened_pad_is_placed_beside_the_moved_main_window(self):
        app = self.launch()
        pad_id, pad = self.open_pad(app)
        self.assertFlush(self.x.settled_frame(app.window), pad)
        # Close the pad through the window manager, making sure the key goes
        # to the pad and not to the main window, which would end the program.
        def pad_is_active():
            self.x.run("xdotool", "windowactivate", "--sync", pad_id, check=False)
            return self.x.active_window() == pad_id
        self.assertTrue(wait_for(pad_is_active, timeout=5), "the pad did not become active")
        app.key("alt+F4")
        self.assertTrue(wait_for(lambda: self.pad_window(app) is None), "the pad did not close")

        self.x.xdotool("windowmove", "--sync", app.window, 150, 90)
        main = self.x.settled_frame(app.window)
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
                main = self.x.settled_frame(app.window)
                width = main[2]
                if left is not None:
                    wanted = left if left >= 0 else screen_width + left - width
                    # Within a frame's width of the wanted place: windowmove
                    # places the client or the frame depending on the window
                    # manager.
                    self.x.xdotool("windowmove", "--sync", app.window, wanted, top)
                    main = self.x.settled_frame(app.window)

                _, pad = self.open_pad(app)
                if side == "right":
                    self.assertFlush(main, pad)
                elif side == "left":
                    self.assertEqual(pad[1], main[1])
                    self.assertEqual(pad.right, main[0])
                elif side == "below":
                    self.assertEqual(pad[1], main.bottom)
                    self.assertEqual(cover(main.edges(), pad.edges()), 0)
                else:
                    self.assertLeastCover(main, pad, screen_width, screen_height)
                self.assertGreaterEqual(pad[0], 0)
                self.assertLessEqual(pad.right, screen_width)
                self.assertGreaterEqual(pad[1], 0)
                self.assertLessEqual(pad.bottom, screen_height)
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
        title_bar = (main[0], main[1], main.right, main.client[1])
        pad_width, pad_height = pad[2], pad[3]
        self.assertEqual(cover(title_bar, pad.edges()), 0, "the pad covers the title bar")
        least = None
        for x in range(0, screen_width - pad_width + 1):
            for y in range(0, screen_height - pad_height + 1):
                place = (x, y, x + pad_width, y + pad_height)
                if cover(title_bar, place) == 0:
                    covered = cover(main.edges(), place)
                    least = covered if least is None else min(least, covered)
        slack = pad_width + pad_height
        self.assertLessEqual(cover(main.edges(), pad.edges()), least + slack,
                             "main %r, pad %r" % (main.edges(), pad.edges()))


def cover(a, b):
    """The area two (left, top, right, bottom) rectangles share."""
    width = min(a[2], b[2]) - max(a[0], b[0])
    height = min(a[3], b[3]) - max(a[1], b[1])
    return width * height if width > 0 and height > 0 else 0

if __name__ == "__main__":
    unittest.main()
