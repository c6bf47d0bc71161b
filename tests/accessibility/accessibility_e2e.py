"""The real program as a screen reader meets it: under Xvfb with openbox, a
D-Bus session and the AT-SPI registry, the fields are found by their Japanese
accessible names, filled in and calculated, and the results are read back and
heard announced over AT-SPI. The pad is driven with the keyboard alone.

Needs the Debian python3 (pyatspi is packaged for it) and dbus-daemon;
scripts/install-deps.sh installs both.
"""

import os
import shutil
import subprocess
import time
import unittest

from e2e import DIGIT_KEYS, XSession, Velkor, wait_for, accessible_name, layout
YEN = "\uffe5"  # the ja_JP currency sign


def pad_key(name):
    """What a screen reader calls the pad's control with this name."""
    return accessible_name(name, window="Form3")

# One X server and one session bus for the whole module: the AT-SPI client
# library connects once per process, to the bus it finds at first use.
_session = None
_bus = None
pyatspi = None
GLib = None


def setUpModule():
    global _session, _bus, pyatspi, GLib
    for tool in ("Xvfb", "openbox", "xdotool", "dbus-daemon"):
        if not shutil.which(tool):
            raise unittest.SkipTest(tool + " is missing: run scripts/install-deps.sh")
    _session = XSession()
    try:
        # The AT-SPI bus launcher is started by the session bus on first use
        # and learns the display from the bus's environment.
        _bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            env=_session.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = _bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon gave no address")
        _session.env["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ.update(DISPLAY=_session.display, DBUS_SESSION_BUS_ADDRESS=address,
                          XDG_RUNTIME_DIR=_session.runtime_dir)
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        import pyatspi as _pyatspi
        from gi.repository import GLib as _GLib
        pyatspi, GLib = _pyatspi, _GLib
    except BaseException:
        tearDownModule()
        raise


def tearDownModule():
    if _bus and _bus.poll() is None:
        _bus.terminate()
        _bus.wait(5)
    if _session:
        _session.close()


def pump_events(seconds=0.0):
    """Delivers the AT-SPI events that have arrived (and waits for more)."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.02)


def descendants(root):
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        try:
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        except Exception:  # an object that went away while we walked
            continue


def interfaces(accessible):
    try:
        return accessible.get_interfaces()
    except Exception:
        return []


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


class AccessibilityTest(unittest.TestCase):

    def setUp(self):
        self.events = []
        self.listener = lambda event: self.events.append(
            (event.type, event.source.name if event.source else "", event.any_data))
        pyatspi.Registry.registerEventListener(self.listener, "object:text-changed:insert")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, self.listener,
                        "object:text-changed:insert")

        self.app = Velkor(_session, extra_env={
            "DBUS_SESSION_BUS_ADDRESS": _session.env["DBUS_SESSION_BUS_ADDRESS"],
            # Expose the accessible tree even though no screen reader has
            # switched accessibility on in the desktop settings.
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        self.addCleanup(self.app.cleanup)
        self.app.start()
        self.accessible_app = self.wait_for_application()
        main = self.window("Velkor")
        amount = accessible_name("Text1")
        if not wait_for(lambda: any(n.name == amount and "EditableText" in interfaces(n)
                                     for n in descendants(main)), timeout=5):
            self.fail("the main window's fields have no accessible names: Form1's "
                      "constructor must end with describeForAccessibility(*this)")

    # -- finding things -----------------------------------------------------

    def wait_for_application(self):
        pid = self.app.process.pid

        def find():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                candidate = desktop.getChildAtIndex(i)
                try:
                    if candidate is not None and candidate.get_process_id() == pid \
                            and candidate.childCount > 0:
                        return candidate
                except Exception:
                    continue
            return None

        application = wait_for(find, timeout=20)
        self.assertIsNotNone(application, "velkor never appeared on the AT-SPI bus")
        return application

    def window(self, title):
        def find():
            for i in range(self.accessible_app.childCount):
                window = self.accessible_app.getChildAtIndex(i)
                if window is not None and window.name == title:
                    return window
            return None

        window = wait_for(find)
        self.assertIsNotNone(window, "no accessible window named %r" % title)
        return window

    def find(self, root, name, interface=None, role=None):
        """The one object under root with this accessible name (and interface
        or role, where a label and its field share a name)."""
        def matches(node):
            return (node.name == name
                    and (interface is None or interface in interfaces(node))
                    and (role is None or node.getRole() == role))

        found = wait_for(lambda: next((n for n in descendants(root) if matches(n)), None),
                          timeout=5)
        self.assertIsNotNone(found, "nothing named %r under %r" % (name, root.name))
        return found

    def focused(self, root):
        """The control with the keyboard focus, as (name, role). A drop-down
        list's items keep their own focus flag for the item last current,
        so they are not controls here."""
        for node in descendants(root):
            try:
                role = node.getRoleName()
                if role in ("list item", "list"):
                    continue
                if node.getState().contains(pyatspi.STATE_FOCUSED):
                    return node.name, role
            except Exception:
                continue
        return None, None

    def wait_text(self, accessible, expected):
        wait_for(lambda: text_of(accessible) == expected, timeout=5)
        self.assertEqual(text_of(accessible), expected)

    def assert_announced(self, name, expected):
        """A text change carrying the expected text reached the bus from the
        object with that name."""
        def heard():
            pump_events()
            return any(kind.startswith("object:text-changed:insert") and source == name
                       and expected in str(data) for kind, source, data in self.events)

        self.assertTrue(wait_for(heard, timeout=5),
                        "%r was not announced for %s; heard %r" % (expected, name, self.events))

    # -- keyboard -----------------------------------------------------------

    def tab_to(self, window, name=None, role="push button", limit=20):
        """Presses Tab until the control with this accessible name and role
        has the focus, as a keyboard user listening to a screen reader would."""
        def arrived():
            focused_name, focused_role = self.focused(window)
            return focused_role == role and (name is None or focused_name == name)

        for _ in range(limit):
            if arrived():
                return
            self.app.key("Tab")
            wait_for(lambda: self.focused(window)[0] is not None, timeout=2)
        self.assertTrue(arrived(), "Tab never reached %r; the focus is on %r"
                        % (name, self.focused(window)))

    # -- the tests ----------------------------------------------------------

    def test_fields_are_found_by_name_and_the_results_read_back(self):
        main = self.window("Velkor")
        amount = self.find(main, accessible_name("Text1"), interface="EditableText")
        rate = self.find(main, accessible_name("Text2"), interface="EditableText")
        after = self.find(main, accessible_name("Text4"), interface="Text")
        discount = self.find(main, accessible_name("Text5"), interface="Text")
        self.assertTrue(amount.description)

        self.app.focus()
        # Each step is seen to land before the next, so that a failure names
        # the step that went wrong.
        for field, typed in ((amount, "995"), (rate, "3")):
            field.queryComponent().grabFocus()
            self.assertTrue(wait_for(lambda: self.focused(main)[0] == field.name, timeout=5),
                            "grabFocus left the focus on %r" % (self.focused(main),))
            self.app.type(typed)
            self.wait_text(field, typed)
        self.app.key("Return")

        self.wait_text(after, YEN + "697")
        self.wait_text(discount, YEN + "298")
        self.wait_text(amount, YEN + "995")
        self.assert_announced(accessible_name("Text4"), YEN + "697")
        self.assert_announced(accessible_name("Text5"), YEN + "298")

    def test_everything_can_be_done_through_the_accessible_interfaces(self):
        main = self.window("Velkor")
        self.find(main, accessible_name("Text1"), interface="EditableText") \
            .queryEditableText().setTextContents("1000")
        per_cent = self.find(main, accessible_name("Option2"), role=pyatspi.ROLE_RADIO_BUTTON)
        per_cent.queryAction().doAction(0)
        wait_for(lambda: per_cent.getState().contains(pyatspi.STATE_CHECKED), timeout=5)
        rate = self.find(main, accessible_name("Text3"), interface="EditableText")
        self.assertTrue(wait_for(lambda: rate.getState().contains(pyatspi.STATE_ENABLED),
                                  timeout=5), "picking per cent left its rate field disabled")
        rate.queryEditableText().setTextContents("15")
        calculate = self.find(main, accessible_name("Command1"), role=pyatspi.ROLE_PUSH_BUTTON)
        calculate.queryAction().doAction(0)

        self.wait_text(self.find(main, accessible_name("Text4"), interface="Text"), YEN + "850")
        self.wait_text(self.find(main, accessible_name("Text5"), interface="Text"), YEN + "150")

    def test_a_figure_longer_than_its_field_is_described_whole(self):
        main = self.window("Velkor")
        amount = self.find(main, accessible_name("Text1"), interface="EditableText")
        discount = self.find(main, accessible_name("Text5"), interface="Text")
        calculate = self.find(main, accessible_name("Command1"), role=pyatspi.ROLE_PUSH_BUTTON)
        rate = self.find(main, accessible_name("Text2"), interface="EditableText")
        rate.queryEditableText().setTextContents("10")
        # 15 + 15 digits at 10 tenths: all of it is the discount.
        amount.queryEditableText().setTextContents("999999999999999.999999999999999")
        calculate.queryAction().doAction(0)
        whole = YEN + "999,999,999,999,999.999999999999999"
        self.wait_text(discount, whole)
        self.assertTrue(wait_for(lambda: whole in discount.description, timeout=5),
                        discount.description)

        amount.queryEditableText().setTextContents("995")
        calculate.queryAction().doAction(0)
        self.wait_text(discount, YEN + "995")
        self.assertTrue(wait_for(lambda: YEN not in discount.description, timeout=5),
                        discount.description)

    def test_an_option_button_picked_by_its_action_runs_the_pick_rules(self):
        main = self.window("Velkor")
        tenths = self.find(main, accessible_name("Option1"), role=pyatspi.ROLE_RADIO_BUTTON)
        per_cent = self.find(main, accessible_name("Option2"), role=pyatspi.ROLE_RADIO_BUTTON)
        tenths_rate = self.find(main, accessible_name("Text2"), interface="EditableText")
        per_cent_rate = self.find(main, accessible_name("Text3"), interface="EditableText")

        def enabled(accessible):
            return accessible.getState().contains(pyatspi.STATE_ENABLED)

        # (button, action, whether per cent is then the method); each action
        # is asked for by the name the bridge gives it ("press" or "click").
        rows = [
            (per_cent, "toggle", True),
            (tenths, "toggle", False),
            (per_cent, "click", True),
        ]
        for button, action_name, is_per_cent in rows:
            with self.subTest(button=button.name, action=action_name):
                actions = button.queryAction()
                names = [actions.getName(i).lower() for i in range(actions.nActions)]
                wanted = [i for i, name in enumerate(names)
                          if name == action_name or (action_name == "click" and name == "press")]
                self.assertTrue(wanted, names)
                actions.doAction(wanted[0])
                self.assertTrue(wait_for(lambda: enabled(per_cent_rate) == is_per_cent
                                          and enabled(tenths_rate) != is_per_cent, timeout=5),
                                "the rate fields did not follow the pick")
                self.assertTrue(button.getState().contains(pyatspi.STATE_CHECKED))
                stored = "Per" if is_per_cent else "Wari"
                self.assertTrue(wait_for(lambda: ("Henhou=" + stored) in self.stored_text(),
                                          timeout=5), self.stored_text())

    def stored_text(self):
        try:
            with open(self.app.settings_file, encoding="utf-8") as f:
                return f.read()
        except OSError:
            return ""

    def test_the_pad_works_from_the_keyboard_alone(self):
        self.app.focus()
        self.app.key("ctrl+s")
        pad = self.window(layout()["Form3"]["title"])
        self.assertTrue(wait_for(lambda: self.focused(pad)[0] == pad_key("Command2"), timeout=10),
                        "the pad opened without the focus on its calculate key")

        # Amount 995: pick the amount entry, then the keys 9, 9, 5. Once an
        # entry is picked, AT-SPI names a drop-down list by the entry it shows
        # (its label is a relation there), so the selector is found by role.
        self.tab_to(pad, role="combo box")
        self.app.key("Down")
        for key in ("9", "9", "5"):
            self.tab_to(pad, pad_key(DIGIT_KEYS[key]))
            self.app.key("space")
        # Rate 2.5 tenths: picking the rate entry brings the decimal point key.
        self.tab_to(pad, role="combo box")
        self.app.key("Down")
        for key in ("Command7_1", "Command8", "Command7_4"):
            self.tab_to(pad, pad_key(key))
            self.app.key("space")
        self.app.key("Return")

        main = self.window("Velkor")
        # 995 - 99.5 x 2.5 = 746.25, rounded half up.
        self.wait_text(self.find(main, accessible_name("Text4"), interface="Text"), YEN + "746")
        self.wait_text(self.find(main, accessible_name("Text5"), interface="Text"), YEN + "249")
        self.wait_text(self.find(main, accessible_name("Text2"), interface="Text"), "2.5")


if __name__ == "__main__":
    unittest.main()
