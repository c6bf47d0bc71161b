"""The program under a real X session manager: a small one on libSM's manager
side (xsmp_manager.cpp), speaking XSMP to the real binary on Xvfb with
openbox. A checkpoint saves the window's position and the program goes on; a
logout saves it, and the program closes through its closing path when the
manager says Die; a cancelled logout goes on; a manager that is killed,
vanishes in the middle of a save or ends the connection with an error costs
neither the position nor the program."""

import os
import queue
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import e2e
from main_window_e2e import MainWindowTestCase


class Manager:
    """The test session manager, its commands and the events it reports."""

    def __init__(self, env):
        self.process = subprocess.Popen(
            [os.environ["VELKOR_XSMP_MANAGER"]], env=env, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True, bufsize=1)
        self.events = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()
        self.address = self.expect("listening").split(" ", 1)[1]

    def _read(self):
        for line in self.process.stdout:
            self.events.put(line.rstrip("\n"))
        self.events.put(None)

    def expect(self, prefix, timeout=30):
        """The next event that starts with prefix; fails on the manager's end."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                event = self.events.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError("no %r from the manager; seen %r" % (prefix, self.seen))
            if event is None:
                raise AssertionError("the manager ended before %r; seen %r" % (prefix, self.seen))
            self.seen.append(event)
            if event.startswith("error"):
                raise AssertionError(event)
            if event.startswith(prefix):
                return event

    def send(self, command, answered=True):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        if answered:
            self.expect("ok " + command.split()[0])

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait(10)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(10)
        # A killed manager leaves its socket behind.
        for entry in self.address.split(","):
            path = entry.split(":", 1)[-1].lstrip("@")
            if path.startswith("/tmp/.ICE-unix/") and os.path.exists(path):
                os.unlink(path)


class SessionManagerTest(MainWindowTestCase):

    def setUp(self):
        super().setUp()
        self.manager = Manager(self.x.env)
        self.addCleanup(self.manager.close)
        folder = tempfile.mkdtemp(prefix="velkor-ice-")
        self.addCleanup(shutil.rmtree, folder, True)
        # No authority file: the manager takes local connections without one,
        # and nothing reads or writes the user's own.
        self.app = self.launch_main(extra_env={
            "SESSION_MANAGER": self.manager.address,
            "ICEAUTHORITY": os.path.join(folder, "ICEauthority")})
        self.manager.expect("registered")
        # The first local save every new client gets.
        self.manager.expect("save-yourself-done 1")

    def move(self, x, y):
        """Moves the window; returns the frame's new top-left corner, the
        position the program saves."""
        before = self.app.frame()
        self.app.session.xdotool("windowmove", self.app.window, x, y)
        e2e.wait_for(lambda: self.app.frame() != before, timeout=30)
        return self.app.settled_frame()[:2]

    def stored_position(self):
        stored = self.app.settings()
        if "Lf" not in stored or "Tp" not in stored:
            return None
        return int(stored["Lf"]) // 15, int(stored["Tp"]) // 15

    def assertRunning(self):
        self.assertIsNone(self.app.process.poll(), "the program ended")
        self.assertTrue(self.app.windows("Velkor"), "the main window is gone")

    def assertSavedSoon(self, position):
        e2e.wait_for(lambda: self.stored_position() == position, timeout=30)
        self.assertEqual(self.stored_position(), position)

    def assertIdle(self):
        """A broken connection must not leave the event loop spinning on it."""
        ticks = os.sysconf("SC_CLK_TCK")

        def cpu():
            with open("/proc/%d/stat" % self.app.process.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / ticks

        before, start = cpu(), time.monotonic()
        time.sleep(2)
        used, elapsed = cpu() - before, time.monotonic() - start
        self.assertLess(used, elapsed / 2, "busy while idle")

    def closeByHand(self, position):
        self.app.focus()
        self.app.key("ctrl+e")
        self.assertEndedCleanly(self.app)
        self.assertEqual(self.stored_position(), position)

    def test_every_checkpoint_saves_and_the_program_goes_on(self):
        saves = [
            ("a global save", "save global 0 none 0"),
            ("a save of both kinds", "save both 0 none 0"),
            ("a local save", "save local 0 none 0"),
            ("a save that allows interaction", "save both 0 any 0"),
            ("a fast save that allows error dialogs", "save both 0 errors 1"),
        ]
        for number, (name, command) in enumerate(saves):
            with self.subTest(name):
                position = self.move(100 + 60 * number, 80 + 40 * number)
                self.manager.send(command)
                self.manager.expect("save-yourself-done 1")
                self.assertEqual(self.stored_position(), position)
                self.assertRunning()
        self.closeByHand(self.move(700, 500))

    def test_logout_saves_and_die_closes_through_the_closing_path(self):
        position = self.move(320, 240)
        self.manager.send("save both 1 any 0")
        self.manager.expect("save-yourself-done 1")
        self.assertEqual(self.stored_position(), position)
        # Saved, and waiting: the logout may still be cancelled.
        self.assertRunning()

        # Moved once more before the end: the closing path saves again.
        position = self.move(360, 260)
        self.manager.send("die")
        self.manager.expect("closed")
        self.assertEndedCleanly(self.app)
        self.assertEqual(self.stored_position(), position)

    def test_a_cancelled_logout_goes_on(self):
        self.move(200, 150)
        self.manager.send("save both 1 any 0")
        self.manager.expect("save-yourself-done 1")
        self.manager.send("cancel")
        self.assertRunning()

        position = self.move(250, 180)
        self.manager.send("save both 0 none 0")
        self.manager.expect("save-yourself-done 1")
        self.assertEqual(self.stored_position(), position)
        self.closeByHand(self.move(260, 190))

    def test_a_killed_manager_costs_neither_the_position_nor_the_program(self):
        position = self.move(410, 330)
        self.manager.kill()
        self.assertSavedSoon(position)
        self.assertRunning()
        self.assertIdle()
        self.closeByHand(self.move(430, 350))

    def test_a_manager_gone_in_the_middle_of_a_save(self):
        position = self.move(150, 420)
        # The request arrives, but the answers to it meet a closed socket.
        self.manager.send("vanish-after-save both 0 none 0", answered=False)
        self.manager.process.wait(10)
        self.assertSavedSoon(position)
        self.assertRunning()
        self.assertIdle()
        self.closeByHand(self.move(170, 440))

    def test_a_manager_that_ends_the_connection_with_an_error(self):
        position = self.move(380, 120)
        self.manager.send("fatal-error")
        self.assertSavedSoon(position)
        self.assertRunning()
        self.assertIdle()
        self.closeByHand(self.move(390, 140))
