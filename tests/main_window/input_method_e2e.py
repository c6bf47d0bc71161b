"""The main window as a Japanese user types into it: through a real input
method, mozc in hiragana mode, on ibus and on fcitx5 (the table's two
columns). Keys go to the real window with xdotool; mozc composes them (995
shows as the preedit ９９５) and Enter or Space commits. Results are read
back through the clipboard, beeps are heard from the X server, message boxes
are found by their titles.

Set VELKOR_E2E_SCREENSHOTS to a folder to keep a screenshot of each row's
marked moments (the preedit, the committed text, the boxes), and the
captures the pixel checks compared.
"""

import contextlib
import os
import shutil
import signal
import sys
import tempfile
import unittest

import e2e
from input_method import (BellWatch, ImeVelkor, InputMethodMissing, InputMethodSession,
                          field_captures, ink_columns, least_difference, title_ink_width)

AMOUNT, TENTHS, PER_CENT = "Text1", "Text2", "Text3"
AFTER, DISCOUNT = "Text4", "Text5"
PAD_FIVE = e2e.DIGIT_KEYS["5"]

# How long a window that must not open is given to open anyway. A box opens
# in the handler of the change that calls for it, within a round trip of the
# last key; a shorter wait could let a late box pass unseen.
NO_WINDOW_WAIT = 1.0

# The scales the rows that check what the screen shows run at as well.
AT_1_5 = {"QT_SCALE_FACTOR": "1.5"}
AT_2 = {"QT_SCALE_FACTOR": "2"}

# Fewest pixels in which a composing text's field must differ from the same
# text committed: a line under one full-width digit at 1×.
COMPOSITION_MARK_PIXELS = 10

# Each row: what the user does, step by step, with what must hold on the
# way. Steps:
#   ("type", text)           keys typed (mozc composes them)
#   ("key", k...)            keys pressed (Return, Tab, space, F10, Zenkaku_Hankaku)
#   ("click", control[, window]), ("double_click", field)
#   ("read", field, text)    the field holds text (clicked, Ctrl+A, Ctrl+C)
#   ("box", title)           a box with that title opens, its title drawn whole (as wide
#                            as on the main window); Return closes it
#   ("no_box",)              no second window opens
#   ("bells", n)             the program has beeped n times so far
#   ("open_pad",)            Ctrl+S, then the pad's amount entry picked with the keyboard
#   ("right_click_surface",) a right click on the window outside every control
#   ("clipboard", text)      the clipboard holds text
#   ("shot", name)           a screenshot (see VELKOR_E2E_SCREENSHOTS)
#   ("captures", field, name) captures of the field over a caret blink, kept as name
#   ("differ", a, b)         captures a and b differ, in the same caret phase
#   ("whole", field, empty)  the field (without the focus) shows its text whole: no glyph
#                            cut at its edge, no ellipsis
#   ("ellipsis", field, empty) the field (without the focus) ends its text with an
#                            ellipsis, no glyph cut at its edge (empty: its captures empty)
# A row's optional third item is the program's extra environment (its scale).
# The longest amount there is, 15 + 15 digits: in currency format it is
# longer than its field.
LONG_AMOUNT = "999999999999999.999999999999999"
ROWS = [
    ("995 and 3 composed and committed with Enter, then Enter calculates", [
        ("type", "995"), ("shot", "preedit"), ("key", "Return"), ("shot", "committed"),
        ("key", "Tab", "Tab"), ("type", "3"), ("key", "Return"), ("key", "Return"),
        ("read", AFTER, "￥697"), ("read", DISCOUNT, "￥298"), ("read", AMOUNT, "￥995"),
        ("bells", 0)]),
    ("Enter with a preedit open commits only; the next Enter calculates", [
        ("type", "995"), ("key", "Return"),
        # Not calculated: that would have beeped (no rate) and rewritten the amount.
        ("read", AMOUNT, "９９５"), ("bells", 0),
        ("key", "Return"), ("bells", 1), ("read", AMOUNT, "９９５")]),
    ("Space converts 995 to its first candidate, Enter commits it", [
        ("type", "995"), ("key", "space"), ("shot", "converted"), ("key", "Return"),
        ("read", AMOUNT, "９９５"), ("bells", 0)]),
    ("１１ in the 割 field: the limit box after the commit, not during the preedit", [
        ("key", "Tab", "Tab"), ("type", "11"), ("shot", "preedit"), ("no_box",),
        ("key", "Return"), ("box", "エラー"),
        # The box cleared the field: what is typed next stands alone.
        ("type", "3"), ("key", "Return"), ("read", TENTHS, "3")]),
    ("a lone ０ committed into 元の金額 stays: the rule clears the text 0 only", [
        ("type", "0"), ("key", "Return"), ("read", AMOUNT, "０")]),
    ("０ converted to a half-width 0 with F10 and committed is cleared", [
        ("type", "0"), ("key", "F10"), ("shot", "half-width"), ("key", "Return"),
        ("type", "5"), ("key", "Return"), ("read", AMOUNT, "５")]),
    ("あ committed into 元の金額 passes, and 計算 beeps", [
        ("type", "a"), ("shot", "preedit"), ("key", "Return"), ("read", AMOUNT, "あ"),
        ("click", "Command1"), ("bells", 1), ("read", AMOUNT, "あ")]),
    ("あ committed into the 割 field passes, and 計算 beeps", [
        ("type", "995"), ("key", "Return"), ("key", "Tab", "Tab"), ("type", "a"),
        ("key", "Return"), ("read", TENTHS, "あ"), ("click", "Command1"), ("bells", 1),
        ("read", AMOUNT, "９９５")]),
    ("the 全角/半角 key turns mozc off: 995 and 3 typed as they are give the same result", [
        ("key", "Zenkaku_Hankaku"), ("type", "995"), ("read", AMOUNT, "995"),
        ("key", "Tab", "Tab"), ("type", "3"), ("key", "Return"),
        ("read", AFTER, "￥697"), ("read", DISCOUNT, "￥298"), ("bells", 0)]),
    ("a click on the 割 field while 99 is composing in 元の金額 keeps it there alone", [
        ("type", "99"), ("click", TENTHS), ("no_box",), ("shot", "moved"),
        ("type", "3"), ("key", "Return"), ("read", TENTHS, "3"), ("read", AMOUNT, "９９"),
        ("bells", 0)]),
    ("a double-click on 元の金額 while 99 is composing clears it for good", [
        ("type", "99"), ("double_click", AMOUNT),
        ("type", "5"), ("key", "Return"), ("read", AMOUNT, "５")]),
    ("a right click on the window while 99 is composing offers no paste", [
        ("clipboard", "1234"), ("type", "99"), ("right_click_surface",), ("no_box",),
        ("key", "Return"), ("read", AMOUNT, "９９")]),
    ("a pad key pressed while 99 is composing in its field comes after it", [
        ("open_pad",), ("click", AMOUNT), ("type", "99"), ("shot", "preedit"),
        ("click", PAD_FIVE, "Form3"), ("shot", "pad key"), ("read", AMOUNT, "９９5"),
        # The pad's 計算 with 3 composing in the 割 field calculates with it.
        ("click", TENTHS), ("type", "3"), ("click", "Command2", "Form3"),
        ("read", AFTER, "￥697"), ("read", AMOUNT, "￥995"), ("bells", 0)]),
] + [
    ("composing ９９５ in 元の金額 is marked, committed it is not (%s)" % scale, [
        ("type", "995"), ("captures", AMOUNT, "composing"), ("shot", "composing"),
        ("key", "Return"), ("captures", AMOUNT, "committed"), ("shot", "committed"),
        ("differ", "composing", "committed"), ("read", AMOUNT, "９９５")], env)
    for scale, env in (("1×", {}), ("1.5×", AT_1_5), ("2×", AT_2))
] + [
    ("995 cancelled with Escape in 元の金額 comes back nowhere when Tab moves on", [
        ("type", "995"), ("key", "Escape"), ("shot", "cancelled"), ("key", "Tab", "Tab"),
        # The amount is empty: 計算 beeps (with ９９５ back it would calculate).
        ("type", "3"), ("key", "Return"), ("key", "Return"), ("bells", 1),
        ("read", TENTHS, "3"), ("click", AMOUNT), ("type", "7"), ("key", "Return"),
        ("read", AMOUNT, "７")]),
    ("15 cancelled with Escape in the 割 field opens no box when a click moves on", [
        ("key", "Tab", "Tab"), ("type", "15"), ("key", "Escape"), ("click", AMOUNT),
        ("no_box",), ("type", "7"), ("key", "Return"), ("read", AMOUNT, "７"),
        ("click", TENTHS), ("type", "2"), ("key", "Return"), ("read", TENTHS, "2"),
        ("bells", 0)]),
    ("２．５ committed into the 割 field goes in as 2.5, whole; 1,234 at it gives ￥926 / ￥308", [
        ("captures", TENTHS, "empty"), ("type", "1234"), ("key", "Return"),
        ("key", "Tab", "Tab"), ("type", "2.5"), ("shot", "composing"), ("key", "Return"),
        ("click", AMOUNT), ("shot", "committed"), ("whole", TENTHS, "empty"),
        ("read", TENTHS, "2.5"), ("key", "Return"),
        ("read", AFTER, "￥926"), ("read", DISCOUNT, "￥308"), ("bells", 0)]),
    ("１２．５ committed into the ％ field goes in as 12.5", [
        ("type", "1000"), ("key", "Return"), ("click", "Option2"),
        ("captures", PER_CENT, "empty"), ("click", PER_CENT), ("type", "12.5"),
        ("key", "Return"), ("click", AMOUNT), ("shot", "committed"),
        ("whole", PER_CENT, "empty"), ("read", PER_CENT, "12.5"), ("key", "Return"),
        ("read", AFTER, "￥875"), ("read", DISCOUNT, "￥125"), ("bells", 0)]),
    ("mozc's 。５ in the 割 field reads as .5", [
        ("type", "1234"), ("key", "Return"), ("key", "Tab", "Tab"), ("type", ".5"),
        ("key", "Return"), ("read", TENTHS, "。5"), ("key", "Return"),
        ("read", AFTER, "￥1,172"), ("read", DISCOUNT, "￥62"), ("bells", 0)]),
    ("mozc's １、０００ in 元の金額 reads as 1,000", [
        ("type", "1"), ("key", "Return"), ("type", ","), ("key", "Return"),
        ("type", "000"), ("key", "Return"), ("read", AMOUNT, "１、０００"),
        ("key", "Tab", "Tab"), ("type", "1"), ("key", "Return"), ("key", "Return"),
        ("read", AFTER, "￥900"), ("read", DISCOUNT, "￥100"), ("bells", 0)]),
] + [
    ("the エラー box's title reads whole (%s)" % scale, [
        ("key", "Tab", "Tab"), ("type", "11"), ("key", "Return"), ("box", "エラー")], env)
    for scale, env in (("1.5×", AT_1_5), ("2×", AT_2))
] + [
    ("the 確認 box's title reads whole (%s)" % scale, [
        ("clipboard", "1234"), ("right_click_surface",), ("box", "確認"),
        ("read", AMOUNT, "1234")], env)
    for scale, env in (("1×", {}), ("1.5×", AT_1_5), ("2×", AT_2))
] + [
    ("an amount longer than its field ends with an ellipsis; the field holds all of it (%s)"
     % scale, [
         ("click", AFTER), ("captures", AMOUNT, "empty"), ("click", AMOUNT),
         ("type", LONG_AMOUNT), ("key", "Return"), ("key", "Tab", "Tab"), ("type", "1"),
         ("key", "Return"), ("key", "Return"), ("shot", "ellipsis"),
         ("ellipsis", AMOUNT, "empty"),
         ("read", AMOUNT, "￥999,999,999,999,999.999999999999999")], env)
    for scale, env in (("1×", {}), ("1.5×", AT_1_5), ("2×", AT_2))
]


def bare_surface_point(app):
    """A point of the main window's client area that no control covers, in
    the window's pixels."""
    layout = e2e.layout()["Form1"]
    client_width, client_height = layout["client"]
    rects = [c["rect"] for c in layout["controls"].values()]
    width, height = app.session.window_size(app.window)
    scale = width / client_width
    menu_bar = height - round(client_height * scale)
    for y in range(4, client_height - 4, 4):
        for x in range(4, client_width - 4, 4):
            if not any(l - 4 <= x <= l + w + 4 and t - 4 <= y <= t + h + 4
                       for l, t, w, h in rects):
                return round(x * scale), menu_bar + round(y * scale)
    raise AssertionError("the window has no bare surface")


def setUpModule():
    # A test ended from outside (a terminal's kill) still ends the daemons
    # and removes their folders; an interrupt, unlike SystemExit, is not
    # taken as one row's error but ends the whole run.
    def interrupt(number, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, interrupt)


class InputMethodTest(unittest.TestCase):
    """One test per input method daemon; each row of ROWS runs on an X
    session, an input method and a program of its own (mozc's history would
    change its conversions)."""

    def setUp(self):
        e2e.require_tools(self, "scripts/install-deps.sh")
        self.shots = os.environ.get("VELKOR_E2E_SCREENSHOTS")

    def start(self, daemon, stack, env=None):
        """The program on a fresh input method session, mozc composing in
        its focused field; returns it and its bells."""
        self.x = e2e.XSession()
        stack.callback(self.x.close)
        # The US map has no 全角/半角 key.
        self.x.run(os.environ["VELKOR_ADD_KEYSYM"], "Zenkaku_Hankaku")
        try:
            ime = InputMethodSession(self.x, daemon)
            stack.callback(ime.close)
            app = ImeVelkor(self.x, ime, extra_env=env)
            stack.callback(app.cleanup)
            app.start()
            app.focus()
            app.wait_until_composing()
        except InputMethodMissing as missing:
            self.fail(str(missing))
        bells = BellWatch(self.x)
        stack.callback(bells.close)
        return app, bells

    def run_rows(self, daemon):
        for number, (name, steps, *env) in enumerate(ROWS, 1):
            with self.subTest(row=name, input_method=daemon), contextlib.ExitStack() as stack:
                app, bells = self.start(daemon, stack, *env)
                self.captures = {}
                self.folder = tempfile.mkdtemp(prefix="captures-")
                stack.callback(shutil.rmtree, self.folder, ignore_errors=True)
                prefix = "%s-%02d" % (daemon, number)
                stack.callback(self.keep_captures, prefix)
                for step in steps:
                    self.do(app, bells, step, prefix)

    def do(self, app, bells, step, prefix):
        kind, args = step[0], step[1:]
        if kind == "type":
            app.type(args[0])
        elif kind == "key":
            app.key(*args)
        elif kind == "click":
            app.click(*args)
        elif kind == "double_click":
            app.click(args[0], double=True)
        elif kind == "read":
            field, text = args
            self.assertEqual(app.read(field), text, field)
        elif kind == "box":
            box = app.wait_window(args[0])
            self.shot(prefix, "box")
            self.check_title(app, box, args[0], prefix)
            app.focus(box)
            app.key("Return")
            self.assertTrue(e2e.wait_for(lambda: not app.windows(args[0]), timeout=5),
                            "the %s box did not close" % args[0])
            app.focus()
        elif kind == "no_box":
            shown = sorted(["Velkor"] + self.pad_title(app))
            # The wait is what a passing row takes, so it is not scaled: it
            # ends early only for a window that opens.
            e2e.wait_for(lambda: self.titles(app) != shown,
                         timeout=NO_WINDOW_WAIT / e2e.TIME_SCALE)
            self.assertEqual(self.titles(app), shown)
        elif kind == "bells":
            if args[0]:
                e2e.wait_for(lambda: bells.bells() >= args[0], timeout=5)
            self.assertEqual(bells.bells(), args[0], "beeps")
        elif kind == "open_pad":
            app.key("ctrl+s")
            app.focus(app.window_of("Form3"))
            app.key("shift+Tab", "Down")  # 金額の入力, the selector's first item
        elif kind == "right_click_surface":
            self.x.click_at(app.window, *bare_surface_point(app), button=3)
        elif kind == "clipboard":
            self.x.set_clipboard(args[0])
        elif kind == "shot":
            self.shot(prefix, args[0])
        elif kind == "captures":
            field, label = args
            self.x.steady_capture_control(app.window, field,
                                          os.path.join(self.folder, label + "-drawn.png"))
            self.captures[label] = field_captures(app, field, self.folder, label)
        elif kind == "differ":
            (a, _), (b, _) = self.captures[args[0]], self.captures[args[1]]
            differing = least_difference(self.x, a, b)
            self.measured(prefix, "%s vs %s: %d pixels differ" % (args[0], args[1], differing))
            self.assertGreaterEqual(differing, COMPOSITION_MARK_PIXELS,
                                    "%s and %s look the same" % args)
        elif kind == "ellipsis":
            self.check_end(app, *args, ellipsis=True)
        elif kind == "whole":
            self.check_end(app, *args, ellipsis=False)
        else:
            raise AssertionError("unknown step " + kind)

    def check_title(self, app, box, title, prefix):
        """The box's title bar shows the title as wide as the main window's,
        which has room for it, shows the same title."""
        shown = title_ink_width(self.x, box, title, self.folder, "box")
        whole = title_ink_width(self.x, app.window, title, self.folder, "main")
        title_ink_width(self.x, app.window, "Velkor", self.folder, "restored")
        self.measured(prefix, "%s: title %d px wide in the box, %d px whole"
                      % (title, shown, whole))
        self.assertGreater(whole, 0, "the title bar shows no title")
        self.assertGreaterEqual(shown, whole - 1, "the %s box's title is cut" % title)

    def check_end(self, app, field, empty, ellipsis):
        """How the field without the focus ends its text: nothing of it at the
        edge, and an ellipsis or else the last glyph whole."""
        path, (empty_path, *_) = os.path.join(self.folder, "long.png"), self.captures[empty][0]
        size = self.x.steady_capture_control(app.window, field, path)
        columns = ink_columns(self.x, path, empty_path, size)
        # The text room's right margin and the frame: nothing of the text.
        scale = size[1] / e2e.layout()["Form1"]["controls"][field]["rect"][3]
        edge = int(4 * scale)
        self.assertEqual(columns[-edge:], [0] * edge, "a glyph runs into the field's edge")
        inked = [i for i, c in enumerate(columns) if c]
        self.assertTrue(inked, "the field shows nothing")
        last = inked[-1]
        # The ellipsis' dots sit on the baseline: far lower than the digits.
        dots = max(columns[max(0, last - int(3 * scale)):last + 1])
        digits = max(columns)
        self.measured(prefix="", text="%s: ends in ink %d rows high, digits %d" %
                      (field, dots, digits))
        if ellipsis:
            self.assertLess(dots * 2, digits, "the text does not end with an ellipsis")
        else:
            self.assertGreaterEqual(dots * 2, digits, "the text ends with an ellipsis")

    def measured(self, prefix, text):
        # The figures the checks compared, for the record.
        print("  %s %s" % (prefix, text), file=sys.stderr)

    def keep_captures(self, prefix):
        if self.shots and os.path.isdir(self.folder):
            os.makedirs(self.shots, exist_ok=True)
            for name in os.listdir(self.folder):
                if name.endswith(".png"):
                    shutil.copy(os.path.join(self.folder, name),
                                os.path.join(self.shots, "%s-capture-%s" % (prefix, name)))

    def pad_title(self, app):
        title = e2e.layout()["Form3"]["title"]
        return [title] if app.windows(title) else []

    def titles(self, app):
        """The titles of the program's visible windows, sorted."""
        return sorted(self.x.title(wid) for wid in app.windows())

    def shot(self, prefix, name):
        if self.shots:
            os.makedirs(self.shots, exist_ok=True)
            # Once the screen shows what the last key changed (the preedit).
            path = os.path.join(self.shots, "%s-%s.png" % (prefix, name.replace(" ", "-")))
            self.x.steady_capture(self.x.screenshot, path, "the screen")

    def test_ibus(self):
        self.run_rows("ibus")

    def test_fcitx5(self):
        self.run_rows("fcitx5")


if __name__ == "__main__":
    unittest.main()
