"""The NSIS installer under Wine, silently, as an administrator would script
it: installs for the current user without asking for rights, the Start-menu
entry names the installed program, the program starts and keeps its settings,
and the silent uninstall leaves no program file behind and the settings in
place.

    installer_check.py <Velkor-…-win64.exe>

Runs in a Wine prefix of its own (WINEPREFIX, made afresh here), on an Xvfb
of its own, so that the program's window can be waited for.
"""

import glob
import os
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import e2e  # noqa: E402
WINE = [os.path.join(HERE, "wine.sh"), "wine"]
WINESERVER = [os.path.join(HERE, "wine.sh"), "wineserver"]
INSTALLER = None


class InstallerTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.prefix = os.environ["WINEPREFIX"]
        cls.x = e2e.XSession(window_manager=False)
        cls.env = dict(cls.x.env, LC_ALL="ja_JP.UTF-8")
        for name in list(cls.env):
            if name.startswith(("QT_", "WINEQT_")) or name == "WINEPATH":
                del cls.env[name]
        subprocess.run(WINESERVER + ["-k"], env=cls.env, check=False)
        shutil.rmtree(cls.prefix, ignore_errors=True)
        subprocess.run([os.path.join(HERE, "wine-prefix.sh")], env=cls.env, check=True)
        users = [u for u in glob.glob(os.path.join(cls.prefix, "drive_c", "users", "*"))
                 if os.path.basename(u) != "Public"]
        assert len(users) == 1, users
        cls.user = users[0]
        cls.install_dir = os.path.join(cls.user, "AppData", "Local", "Programs", "Velkor")
        cls.start_menu = os.path.join(cls.user, "AppData", "Roaming", "Microsoft", "Windows",
                                      "Start Menu", "Programs", "Velkor")
        cls.settings = os.path.join(cls.user, "AppData", "Local", "Velkor", "Velkor.conf")

    @classmethod
    def tearDownClass(cls):
        subprocess.run(WINESERVER + ["-k"], env=cls.env, check=False)
        subprocess.run(WINESERVER + ["-w"], env=cls.env, check=False)
        cls.x.close()

    def wine(self, *args, timeout=300):
        result = subprocess.run(WINE + list(args), env=self.env, timeout=timeout,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The uninstaller runs a copy of itself and returns at once: wait for
        # every process of the prefix.
        subprocess.run(WINESERVER + ["-w"], env=self.env, timeout=timeout, check=False)
        return result.returncode

    def test_silent_install_start_and_uninstall(self):
        self.assertEqual(self.wine(INSTALLER, "/S"), 0)
        exe = os.path.join(self.install_dir, "velkor.exe")
        self.assertTrue(os.path.isfile(exe), "nothing installed in %s" % self.install_dir)
        self.assertTrue(os.path.isfile(os.path.join(self.install_dir, "platforms",
                                                    "qwindows.dll")))

        # The Start-menu entry, in the user's own menu, points at it.
        link = os.path.join(self.start_menu, "Velkor.lnk")
        self.assertTrue(os.path.isfile(link), "no Start-menu entry in %s" % self.start_menu)
        with open(link, "rb") as f:
            # "$INSTDIR\.\velkor.exe" as CPack writes it
            target = f.read().replace(b"\\.\\", b"\\").replace(
                "\\.\\".encode("utf-16-le"), "\\".encode("utf-16-le"))
        self.assertTrue(b"Programs\\Velkor\\velkor.exe" in target
                        or "Programs\\Velkor\\velkor.exe".encode("utf-16-le") in target,
                        "the Start-menu entry names another program")
        self.assertTrue(os.path.isfile(os.path.join(self.start_menu, "Uninstall.lnk")))
        # Nothing for all users.
        self.assertEqual(glob.glob(os.path.join(self.prefix, "drive_c", "ProgramData",
                                                "Microsoft", "Windows", "Start Menu",
                                                "Programs", "Velkor*")), [])

        # The installed program starts and runs, on nothing but what the
        # package holds (no WINEPATH), and its settings land in the user's
        # folder: the end of the session makes it save its position.
        program = subprocess.Popen(WINE + [exe], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        window = e2e.wait_for(lambda: self.x.run("xdotool", "search", "--onlyvisible", "--name",
                                                  "^Velkor$", check=False).stdout.split(),
                               timeout=60)
        self.assertTrue(window, "the installed program showed no window")
        self.assertIsNone(program.poll(), "the installed program ended at once")
        subprocess.run(WINE + ["wineboot", "--end-session"], env=self.env, timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ended = e2e.wait_for(lambda: program.poll() is not None, timeout=60)
        self.assertTrue(ended, "the program did not end with the session")
        self.assertEqual(program.returncode, 0)
        self.assertTrue(os.path.isfile(self.settings), "no settings saved at the session's end")
        with open(self.settings, "rb") as f:
            self.assertRegex(f.read().decode("utf-8"), r"\A\[Setting\]\nTp=-?\d+\nLf=-?\d+\n\Z")

        uninstaller = os.path.join(self.install_dir, "Uninstall.exe")
        self.assertTrue(os.path.isfile(uninstaller))
        self.assertEqual(self.wine(uninstaller, "/S"), 0)
        left = []
        for folder, _, files in os.walk(self.install_dir):
            left += [os.path.join(folder, name) for name in files]
        self.assertEqual(left, [], "the uninstall left program files behind")
        self.assertFalse(os.path.exists(self.start_menu), "the Start-menu entry stayed")
        self.assertTrue(os.path.isfile(self.settings), "the uninstall removed the settings")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    INSTALLER = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
