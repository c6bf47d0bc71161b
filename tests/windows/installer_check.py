"""The NSIS installer under Wine, silently, as an administrator would script
it: installs for the current user without asking for rights, the Start-menu
entry names the installed program, the program starts and keeps its settings,
and the silent uninstall leaves no program file behind and the settings in
place. And as a user runs it, by hand over an installed copy: it asks
first, and its finish page starts the program. Beside that: the installer's
version information, the uninstall entry as Settings > Apps reads it, and a
reinstall and an uninstall that leave nothing behind.

    installer_check.py <Velkor-…-win64.exe>

Runs in a Wine prefix of its own (WINEPREFIX, made afresh here), on an Xvfb
of its own, so that the program's window can be waited for.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import unittest

# Run by hand, not by CTest: no byte-code next to the shared helpers.
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import e2e  # noqa: E402
WINE = [os.path.join(HERE, "wine.sh"), "wine"]
WINESERVER = [os.path.join(HERE, "wine.sh"), "wineserver"]
WINE_END = [os.path.join(HERE, "wine.sh"), "end"]
INSTALLER = None
# The Start-menu entry the installer makes (the only one: the uninstaller is
# reached from Settings > Apps), as readme-ja.txt names it.
PROGRAM_LINK = "Velkor.lnk"
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velkor"


def _unescape_reg(text):
    """A string as Wine's registry files write it: backslash escapes, and
    \\x followed by up to four hex digits for other characters."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "x":
                j = i + 2
                while j < len(text) and j < i + 6 and text[j] in "0123456789abcdefABCDEF":
                    j += 1
                out.append(chr(int(text[i + 2:j], 16)))
                i = j
                continue
            out.append({"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def user_registry(prefix):
    """The current user's registry as Wine keeps it in user.reg (written out
    when the prefix's wineserver ends): {key path: {value name: value}}.
    Strings are returned as text, DWORDs as ints, anything else as written."""
    keys, current = {}, None
    with open(os.path.join(prefix, "user.reg"), encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                current = keys.setdefault(_unescape_reg(line[1:line.rindex("]")]), {})
            elif current is not None and line.startswith(("\"", "@")):
                if line.startswith("@"):
                    name, value = "", line[2:]
                else:
                    end = 1
                    while line[end] != "\"" or line[end - 1] == "\\":
                        end += 1
                    name, value = _unescape_reg(line[1:end]), line[end + 2:]
                if value.startswith("\"") and value.endswith("\""):
                    value = _unescape_reg(value[1:-1])
                elif value.startswith("dword:"):
                    value = int(value[6:], 16)
                current[name] = value
    return keys


class InstallerTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.prefix = os.environ["WINEPREFIX"]
        cls.x = e2e.XSession(window_manager=False)
        cls.env = dict(cls.x.env, LC_ALL="ja_JP.UTF-8")
        for name in list(cls.env):
            if name.startswith(("QT_", "WINEQT_")) or name == "WINEPATH":
                del cls.env[name]
        subprocess.run(WINE_END, env=cls.env, check=False)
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
        subprocess.run(WINE_END, env=cls.env, check=False)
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
        window = e2e.wait_for(lambda: self.x.windows("Velkor"), timeout=60)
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

    def test_reinstall_by_hand_asks_then_finish_page_starts_velkor(self):
        # The installer as a user runs it over an installed copy: Enter on
        # each window it shows: the question whether to replace that copy,
        # then the pages (welcome, licence, folder, finish), whose "run
        # Velkor" box is checked, so the last Enter starts the new copy.
        self.assertEqual(self.wine(INSTALLER, "/S"), 0)
        installer = subprocess.Popen(WINE + [INSTALLER], env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: installer.poll() is None and installer.kill())

        def press_enter_on_setup():
            # One Enter at a time on the installer's window, while it is
            # there; a page that is not ready yet ignores it.
            if self.x.windows("Velkor"):
                return True
            setup = self.x.windows("Velkor セットアップ")
            if setup:
                rect = self.x.window_rect(setup[0])
                if rect:
                    heights.append(rect[3])
                self.x.run("xdotool", "windowfocus", "--sync", setup[0], check=False)
                self.x.run("xdotool", "key", "Return", check=False)
            return False

        heights = []
        started = e2e.wait_for(press_enter_on_setup, timeout=60, interval=1.0)
        self.assertTrue(started, "the finish page started no Velkor")
        # The first window was the question, a message box well below the
        # pages' height; Enter (OK) on it went on with the install.
        self.assertTrue(heights, "no installer window was seen")
        self.assertLess(heights[0], max(heights) * 0.7,
                        "the installer asked nothing about the installed copy: %s" % heights)
        self.assertTrue(os.path.isfile(os.path.join(self.install_dir, "velkor.exe")))
        # The installer ends once it has started the program; a session's end
        # asked while its window is still there is refused by it.
        self.assertTrue(e2e.wait_for(lambda: installer.poll() is not None, timeout=60),
                        "the installer did not end after its finish page")
        # End the program with the session, then leave the prefix as it was.
        subprocess.run(WINE + ["wineboot", "--end-session"], env=self.env, timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(WINESERVER + ["-w"], env=self.env, timeout=120, check=False)
        self.assertEqual(self.wine(os.path.join(self.install_dir, "Uninstall.exe"), "/S"), 0)
        self.assertFalse(os.path.exists(self.install_dir))

    def test_installer_version_information(self):
        # What Explorer shows in the installer's properties.
        resources = subprocess.run(["x86_64-w64-mingw32-windres", "-i", INSTALLER, "-O", "rc"],
                                   check=True, capture_output=True).stdout.decode("utf-8")
        for key, value in (("ProductName", "Velkor"), ("CompanyName", "Velkor developers"),
                           ("LegalCopyright", "Copyright (c) 2026 Velkor developers")):
            self.assertIn('VALUE "%s", "%s"' % (key, value), resources)
        version = re.search(r'VALUE "ProductVersion", "([^"]+)"', resources)
        self.assertTrue(version, "the installer has no ProductVersion")
        self.assertRegex(resources, r"FILEVERSION %s, 0, 0" % version.group(1).replace(".", ", "))

    def test_uninstall_entry_reinstall_and_clean_uninstall(self):
        self.assertEqual(self.wine(INSTALLER, "/S"), 0)
        entry = user_registry(self.prefix).get(UNINSTALL_KEY)
        self.assertIsNotNone(entry, "no uninstall entry in the user's registry")
        windows_dir = "C:" + self.install_dir[len(os.path.join(self.prefix, "drive_c")):]
        windows_dir = windows_dir.replace("/", "\\")
        self.assertEqual(entry.get("InstallLocation"), windows_dir)
        self.assertEqual(entry.get("DisplayName"), "Velkor")
        self.assertEqual(entry.get("Publisher"), "Velkor developers")
        self.assertEqual(entry.get("UninstallString"), '"%s\\Uninstall.exe"' % windows_dir)
        self.assertEqual(entry.get("QuietUninstallString"), '"%s\\Uninstall.exe" /S' % windows_dir)
        # DWORDs, as Settings > Apps reads them.
        self.assertEqual(entry.get("NoModify"), 1)
        self.assertEqual(entry.get("NoRepair"), 1)
        installed = sum(os.path.getsize(os.path.join(folder, name))
                        for folder, _, files in os.walk(self.install_dir) for name in files)
        self.assertIsInstance(entry.get("EstimatedSize"), int)
        self.assertAlmostEqual(entry["EstimatedSize"], installed / 1024, delta=installed / 1024 / 10)

        # The licences are installed, and the readme names the Start-menu
        # entries as they are.
        for name in ("LICENSE.txt", "THIRD-PARTY-NOTICES.txt"):
            self.assertTrue(os.path.isfile(os.path.join(self.install_dir, name)), name)
        self.assertEqual(os.listdir(self.start_menu), [PROGRAM_LINK])
        with open(os.path.join(self.install_dir, "readme-ja.txt"), encoding="utf-8") as f:
            readme = f.read()
        # Every 「…」 the readme names in the Start menu is there.
        named = set(re.findall(r"スタート\s*メニューの「([^」]+)」", readme.replace("\r\n", "")))
        self.assertEqual(named, {PROGRAM_LINK[:-len(".lnk")]}, readme)

        # Installing again removes the installed copy first (silently: the
        # prompt's default) and leaves one working install.
        self.assertEqual(self.wine(INSTALLER, "/S"), 0)
        self.assertTrue(os.path.isfile(os.path.join(self.install_dir, "velkor.exe")))
        self.assertTrue(os.path.isfile(os.path.join(self.install_dir, "Uninstall.exe")))
        self.assertIn(UNINSTALL_KEY, user_registry(self.prefix))

        # The uninstall leaves no key behind that mentions Velkor.
        self.assertEqual(self.wine(os.path.join(self.install_dir, "Uninstall.exe"), "/S"), 0)
        left = [key for key in user_registry(self.prefix) if "velkor" in key.lower()]
        self.assertEqual(left, [], "the uninstall left registry keys behind")
        self.assertFalse(os.path.exists(self.install_dir), "the install folder stayed")
        self.assertFalse(os.path.exists(self.start_menu), "the Start-menu folder stayed")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    INSTALLER = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
