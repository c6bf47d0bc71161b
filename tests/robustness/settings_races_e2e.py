"""The settings file under concurrent and interrupted saves.

Two instances sharing one settings folder pick choices and close at the same
moment; the program is killed with SIGKILL at random moments while it saves.
Afterwards the file must parse with an independent INI reader and every entry
must hold a value that was there before or one that was written, never a mix
of both.

VELKOR_KILL_ROUNDS (default 50) and VELKOR_RACE_ROUNDS (default 4) set the
number of rounds; VELKOR_RACE_SEED replays a run."""

import os
import random
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from e2e import E2ETestCase, Velkor, wait_for
from settings_e2e_support import (OPTION_VALUES, click_control, frame_position, move_to_control,
                                  parse_settings, sanitizer_report, settled_geometry, window_of)

KEYS = ("Henhou", "Shosho", "Tp", "Lf")
INITIAL = b"[Setting]\nHenhou=Wari\nShosho=4sha5nyu\nTp=1200\nLf=3000\n"


def is_clean_round(round_number):
    return round_number % 5 == 4


def seed():
    value = int(os.environ.get("VELKOR_RACE_SEED", random.SystemRandom().randrange(1 << 31)))
    print("VELKOR_RACE_SEED=%d" % value, flush=True)
    return value


class SettingsRaceTest(E2ETestCase):

    def setUp(self):
        super().setUp()
        self.config_home = tempfile.mkdtemp(prefix="velkor-race-")
        self.addCleanup(shutil.rmtree, self.config_home, True)
        os.makedirs(os.path.join(self.config_home, "Velkor"))
        with open(self.settings_file(), "wb") as f:
            f.write(INITIAL)

    def settings_file(self):
        return os.path.join(self.config_home, "Velkor", "Velkor.conf")

    def file_contents(self):
        with open(self.settings_file(), "rb") as f:
            return f.read()

    def entries_now(self):
        """The entries as they are now, or {} while the file does not parse."""
        try:
            return parse_settings(self.file_contents()).get("Setting", {})
        except Exception:
            return {}

    def read_entries(self, context):
        data = self.file_contents()
        try:
            sections = parse_settings(data)
        except Exception as error:  # any parse failure is the fault we look for
            self.fail("%s: the file does not parse (%s):\n%r" % (context, error, data))
        self.assertEqual(list(sections), ["Setting"], "%s: %r" % (context, data))
        entries = sections["Setting"]
        self.assertEqual(sorted(entries), sorted(KEYS), "%s: %r" % (context, data))
        return entries

    def start(self):
        app = Velkor(self.x, config_home=self.config_home)
        app.process = subprocess.Popen([app.binary], env=app.env,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        app.window = window_of(self.x, app.process)
        if not app.window:
            status = app.process.poll()
            _, stderr = app.stop()
            self.fail("the window did not appear (%s); stderr:\n%s" % (
                "still running" if status is None else "exit status %r" % status,
                stderr.decode("utf-8", "replace") if stderr else ""))
        # Clicks are aimed at where the controls are once the window manager
        # has placed the window.
        settled_geometry(self.x, app.window)
        return app

    def test_killed_while_saving_leaves_old_or_new_values(self):
        rng = random.Random(seed())
        rounds = int(os.environ.get("VELKOR_KILL_ROUNDS", "50"))
        outcomes = {"old": 0, "new": 0, "unchanged": 0}
        for round_number in range(rounds):
            context = "round %d" % round_number
            old = self.read_entries(context + ", before")
            app = self.start()
            try:
                new = {}
                # Always a change: the button of the value not stored now.
                action = rng.choice([
                    "Option2" if old["Henhou"] == "Wari" else "Option1",
                    "Option4" if old["Shosho"] == "4sha5nyu" else "Option3",
                    "close",
                ])
                if action == "close":
                    # Somewhere else first, so that the saved position differs.
                    target = (rng.randrange(0, 1500), rng.randrange(0, 700))
                    self.x.xdotool("windowmove", "--sync", app.window, *target)
                    time.sleep(0.1)
                    left, top = frame_position(self.x, app.window)
                    new = {"Lf": str(left * 15), "Tp": str(top * 15)}
                    app.focus()
                    trigger = ["key", "ctrl+e"]
                else:
                    key, value = OPTION_VALUES[action]
                    new = {key: value}
                    move_to_control(self.x, app.window, action)
                    trigger = ["click", "1"]
                # The click or key goes out without waiting for it, so that
                # the kill can come before, during or after the save.
                sender = subprocess.Popen(["xdotool"] + trigger, env=self.x.env)
                if is_clean_round(round_number):
                    # Every fifth save is left to finish: whatever earlier
                    # kills left behind (a lock, a temporary file) must not
                    # keep it from landing, nor hold it up for the lock's
                    # 5 s timeout.
                    landed = wait_for(lambda: all(
                        self.entries_now().get(key) == value for key, value in new.items()),
                        timeout=4)
                    self.assertTrue(landed, "%s (%s): the save was lost; folder holds %r" % (
                        context, action, os.listdir(os.path.dirname(self.settings_file()))))
                else:
                    time.sleep(rng.uniform(0.0, 0.06 if rng.random() < 0.8 else 0.3))
                app.process.send_signal(signal.SIGKILL)
                app.process.wait()
                sender.wait()
            finally:
                app.stop()

            entries = self.read_entries(context + " (%s)" % action)
            for key in KEYS:
                allowed = {old[key], new.get(key, old[key])}
                self.assertIn(entries[key], allowed, "%s (%s): %s torn" % (context, action, key))
            # The two edges are one save: a kill leaves both or neither.
            changed = [key for key in new if new[key] != old[key]]
            landed = [key for key in changed if entries[key] == new[key]]
            self.assertIn(landed, ([], changed), "%s (%s): one edge saved without the other: %r"
                          % (context, action, entries))
            outcome = ("unchanged" if not changed else "new" if landed == changed else "old")
            folder = os.path.dirname(self.settings_file())
            if is_clean_round(round_number):
                outcome = "saved without a kill"
                outcomes.setdefault(outcome, 0)
                # A save that finished leaves nothing an earlier kill left.
                self.assertEqual(sorted(os.listdir(folder)), ["Velkor.conf", "Velkor.conf.lock"],
                                 "%s (%s): left in the settings folder" % (context, action))
            elif set(os.listdir(folder)) - {"Velkor.conf", "Velkor.conf.lock"}:
                outcomes.setdefault("temporary file left", 0)
                outcomes["temporary file left"] += 1
            outcomes[outcome] += 1
            if os.path.exists(os.path.join(os.path.dirname(self.settings_file()),
                                           "Velkor.conf.lock")):
                outcomes.setdefault("lock left behind", 0)
                outcomes["lock left behind"] += 1
        print("kill rounds: %r" % outcomes, flush=True)

        # After all the kills, a whole run: both picks changed, then a close.
        old = self.read_entries("after the kills")
        picks = ["Option2" if old["Henhou"] == "Wari" else "Option1",
                 "Option4" if old["Shosho"] == "4sha5nyu" else "Option3"]
        app = self.start()
        for option in picks:
            click_control(self.x, app.window, option)
        expected = dict(OPTION_VALUES[option] for option in picks)
        wait_for(lambda: all(self.entries_now().get(k) == v for k, v in expected.items()),
                  timeout=10)
        app.focus()
        self.x.xdotool("key", "ctrl+e")
        status = app.wait_exit(timeout=30)
        _, stderr = app.stop()
        self.assertEqual(status, 0, stderr)
        self.assertIsNone(sanitizer_report(stderr), stderr)
        entries = self.read_entries("after the kills")
        self.assertEqual({key: entries[key] for key in expected}, expected)
        leftovers = sorted(set(os.listdir(os.path.dirname(self.settings_file()))) -
                           {"Velkor.conf"})
        print("left in the settings folder: %r" % leftovers, flush=True)
        self.assertEqual(leftovers, ["Velkor.conf.lock"])

    def test_two_instances_picking_and_closing_at_once(self):
        rng = random.Random(seed())
        rounds = int(os.environ.get("VELKOR_RACE_ROUNDS", "4"))
        for round_number in range(rounds):
            context = "round %d" % round_number
            old = self.read_entries(context + ", before")
            apps = [self.start(), self.start()]
            try:
                for app, place in zip(apps, [(100, 100), (900, 500)]):
                    self.x.xdotool("windowmove", "--sync", app.window, *place)
                time.sleep(0.2)
                written = {key: set() for key in KEYS}
                positions = {(old["Tp"], old["Lf"])}
                for app in apps:
                    left, top = frame_position(self.x, app.window)
                    written["Lf"].add(str(left * 15))
                    written["Tp"].add(str(top * 15))
                    positions.add((str(top * 15), str(left * 15)))
                for _ in range(8):
                    app = rng.choice(apps)
                    option = rng.choice(list(OPTION_VALUES))
                    click_control(self.x, app.window, option)
                    key, value = OPTION_VALUES[option]
                    written[key].add(value)
                time.sleep(rng.uniform(0.0, 0.1))
                # Both close through their normal closing path, together.
                for app in apps:
                    app.process.send_signal(signal.SIGTERM)
                for app in apps:
                    status = app.wait_exit(timeout=30)
                    self.assertEqual(status, 0, "%s: exit status %r" % (context, status))
            finally:
                stderrs = [app.stop()[1] for app in apps]
            for stderr in stderrs:
                self.assertIsNone(sanitizer_report(stderr), stderr)

            entries = self.read_entries(context)
            for key in KEYS:
                allowed = written[key] or {old[key]}
                self.assertIn(entries[key], allowed, "%s: %s" % (context, key))
            # Both edges come from the same instance.
            self.assertIn((entries["Tp"], entries["Lf"]), positions,
                          "%s: a mixed position" % context)


if __name__ == "__main__":
    unittest.main()
