"""The leftovers check tells this run's X servers, Wine servers and folders
from what anything else starts in /tmp meanwhile: only its own fail it."""

import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

import leftovers


class LeftoversTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="leftovers-")
        self.addCleanup(shutil.rmtree, self.root)
        self.tmp = os.path.join(self.root, "tmp")
        os.mkdir(self.tmp)
        self.state = os.path.join(self.root, "state.json")
        self.patch(leftovers, "TMP", self.tmp)
        os.environ[leftovers.LOG_VARIABLE] = self.state + ".started"
        self.addCleanup(os.environ.pop, leftovers.LOG_VARIABLE)

    def patch(self, owner, name, value):
        old = getattr(owner, name)
        setattr(owner, name, value)
        self.addCleanup(setattr, owner, name, old)

    def run_check(self, mode):
        self.patch(sys, "argv", ["leftovers.py", mode, self.state])
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = leftovers.main()
        return status, out.getvalue()

    def make(self, *parts):
        path = os.path.join(self.tmp, *parts)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        open(path, "w").close()

    def test_only_what_this_run_started_fails_the_check(self):
        self.make(".X5-lock")                       # there before the run
        self.assertEqual(self.run_check("record")[0], 0)
        # This run's: an X server on :902, a Wine server for its prefix, a folder.
        self.make(".X902-lock")
        self.make(".X11-unix", "X902")
        leftovers.started("display", "902")
        # A display this run used and ended, whose number another server took.
        self.make(".X11-unix", "X905")
        leftovers.started("display", "905")
        os.remove(os.path.join(self.tmp, ".X11-unix", "X905"))
        self.make(".X11-unix", "X905")
        prefix = os.path.join(self.root, "prefix")
        leftovers.started("wine", prefix)
        info = os.stat(prefix)
        self.make("wine-AbC123", "server-%x-%x" % (info.st_dev, info.st_ino))
        leftovers.started("folder", os.path.join(self.tmp, "velkor-test-Q1w2e3"))
        os.mkdir(os.path.join(self.tmp, "velkor-test-Q1w2e3"))
        # Anything else's, meanwhile: another X server, another prefix's server,
        # another run's folder.
        self.make(".X903-lock")
        self.make(".X11-unix", "X903")
        self.make("wine-zZz999", "server-fe00-1")
        os.mkdir(os.path.join(self.tmp, "velkor-test-other"))

        status, out = self.run_check("check")
        self.assertEqual(status, 1, out)
        for name in (".X902-lock", ".X11-unix/X902", "wine-AbC123", "velkor-test-Q1w2e3"):
            self.assertIn("left in %s: %s\n" % (self.tmp, name), out)
        for name in (".X903-lock", ".X11-unix/X903", ".X11-unix/X905", "wine-zZz999",
                     "velkor-test-other"):
            self.assertIn("not counted, not started by this run: %s\n"
                          % os.path.join(self.tmp, name), out)
        self.assertNotIn(".X5-lock", out)

        # Once this run's are gone, the others alone never fail it.
        os.remove(os.path.join(self.tmp, ".X902-lock"))
        os.remove(os.path.join(self.tmp, ".X11-unix", "X902"))
        shutil.rmtree(os.path.join(self.tmp, "wine-AbC123"))
        os.rmdir(os.path.join(self.tmp, "velkor-test-Q1w2e3"))
        status, out = self.run_check("check")
        self.assertEqual(status, 0, out)
        self.assertNotIn("left in %s" % self.tmp, out)

    def test_a_new_record_forgets_the_last_runs_servers(self):
        self.run_check("record")
        self.make(".X904-lock")
        leftovers.started("display", "904")
        os.remove(os.path.join(self.tmp, ".X904-lock"))
        self.run_check("record")
        self.make(".X904-lock")
        status, out = self.run_check("check")
        self.assertEqual(status, 0, out)


if __name__ == "__main__":
    unittest.main()
