"""The Windows installer under Wine as players meet it: its Modern UI pages
up to a finish page that runs the game, an install into a folder of the
player's that a later install upgrades in place, the size it lists, an
install or uninstall beside a running game that fails, leaving what a
second run completes, and what the install leaves for Windows and its
Settings to read: the program's manifest and version, the uninstall
entry, the Start menu's shortcut."""
import os
import re
import shutil
import subprocess
import unittest
import zipfile

from kit.facts import OK, WIDTH
from kit.game import until
from kit.pixels import bricks_standing
from kit.wine import WindowsBuild, Wine, WineTest
from kit.winfiles import ASM, ASM_V3, manifest, shortcut, version_strings

BUILD = WindowsBuild()
KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora"
TITLE = f"Kelvora {BUILD.version} Setup"
# Any folder a player may pick: spaces and letters beyond ASCII.
CUSTOM = "C:\\Spiele für Jeux\\Kelvöra ñ"
DEFAULT = "C:\\Program Files\\Kelvora"


def staged():
    """The files of the release, as the zip holds them: the game's folder
    beside it is where other suites play the game, and SDL leaves its
    stdout.txt and stderr.txt there when a game is stopped."""
    with zipfile.ZipFile(BUILD.zip) as z:
        return sorted(os.path.relpath(name, "Kelvora") for name in z.namelist()
                      if not name.endswith("/"))


class InstallerCase(WineTest):
    """A prefix with the installer's paths, where each test starts with
    nothing installed."""
    NEEDS = ("setup", "zip")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # Wine reads the names on its command line in the locale's encoding.
        cls.prefix.env["LC_ALL"] = "C.UTF-8"
        cls.setup = cls.prefix.windows_path(BUILD.setup)
        cls.export = cls.prefix.windows_path(os.path.join(cls.prefix.folder, "entry.reg"))
        assert cls.setup and cls.export, "winepath gave no Windows path"

    def tearDown(self):
        super().tearDown()
        # Each test starts with nothing installed.
        for folder in (CUSTOM, DEFAULT):
            shutil.rmtree(self.unix(folder), ignore_errors=True)
        if os.path.exists(self.shortcut()):
            os.remove(self.shortcut())
        self.prefix.run(["reg", "delete", KEY, "/f"])

    def unix(self, path):
        """Where a path of drive C is in the prefix."""
        return self.prefix.drive_c(*path[3:].split("\\"))

    def run_windows(self, program, *args, timeout=180):
        """The Windows status of a program run to its end, read on the
        Windows side; arguments go unquoted, as /D= and _?= must."""
        _, out, err = self.prefix.run([BUILD.probe, "run", program, *args], timeout=timeout)
        for line in out.splitlines():
            if line.startswith("status "):
                return int(line.split()[1])
        raise AssertionError(f"{program} gave no status: {err}")

    def run_entry(self, value, *more):
        """The Windows status of a command as the uninstall entry gives it
        (its program quoted, as a folder with spaces needs, then its
        arguments), with more arguments after them."""
        command = self.entry()[value]
        quoted = re.fullmatch(r'"([^"]+)"(?: (.*))?', command)
        self.assertIsNotNone(quoted, f"{value} does not quote its program: {command}")
        program, args = quoted.groups()
        return self.run_windows(program, *(args.split(" ") if args else ()), *more)

    def damage(self, path):
        with open(path, "w") as f:
            f.write("damaged")

    def same_as_released(self, path):
        with open(path, "rb") as f, open(os.path.join(BUILD.folder, "README.txt"), "rb") as g:
            return f.read() == g.read()

    def installed(self, folder):
        top = self.unix(folder)
        return sorted(os.path.relpath(os.path.join(d, n), top)
                      for d, _, names in os.walk(top) for n in names)

    def entry(self):
        """The uninstall entry's values, or None where there is none; read
        from an export, which keeps every letter of a folder's name. On a
        busy machine Wine now and then fails to start a program at all: an
        export that neither ran nor found no entry is made again."""
        export = os.path.join(self.prefix.folder, "entry.reg")
        for _ in range(3):
            status, out, err = self.prefix.run(["reg", "export", KEY, self.export, "/y"])
            if status == 0:
                break
            if "Unable to find the specified registry key" in out + err:
                return None
        else:
            raise AssertionError(f"reg export failed: {status} {out} {err}")
        with open(export, "rb") as f:
            text = f.read().decode("utf-16")
        os.remove(export)
        values = {}
        for line in text.splitlines():
            name, _, value = line.partition("=")
            if name.startswith('"') and value.startswith('"'):
                values[name.strip('"')] = value[1:-1].replace("\\\\", "\\").replace('\\"', '"')
            elif name.startswith('"') and value.startswith("dword:"):
                values[name.strip('"')] = int(value[6:], 16)
        return values

    def shortcut(self):
        return self.prefix.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu",
                                   "Programs", "Kelvora.lnk")

    def until(self, probe, what):
        return until(probe, interval=0.3, what=what)


class InstallerTest(InstallerCase):

    def test_a_second_install_upgrades_a_custom_folder_in_place(self):
        self.assertEqual(self.run_windows(self.setup, "/S", "/D=" + CUSTOM), 0)
        self.assertEqual(self.installed(CUSTOM), sorted(staged() + ["uninstall.exe"]))
        entry = self.entry()
        self.assertEqual(entry["InstallLocation"], CUSTOM)
        # The commands that the list of installed programs runs, whole in a
        # folder with spaces in its name; the silent one in place, so that
        # its status is the uninstaller's own.
        self.assertEqual(entry["UninstallString"], f'"{CUSTOM}\\uninstall.exe"')
        self.assertEqual(entry["QuietUninstallString"], f'"{CUSTOM}\\uninstall.exe" /S _?={CUSTOM}')
        # What the list of installed programs shows: the staged files' size.
        size = sum(os.path.getsize(os.path.join(BUILD.folder, f)) for f in staged())
        self.assertGreaterEqual(entry["EstimatedSize"] * 1024, size)
        self.assertLess(entry["EstimatedSize"] * 1024, size * 1.2 + 4096)
        # A damaged file, and an install as a later version's would run.
        readme = os.path.join(self.unix(CUSTOM), "README.txt")
        self.damage(readme)
        self.assertEqual(self.run_windows(self.setup, "/S"), 0)
        self.assertFalse(os.path.exists(self.unix(DEFAULT)), "a second copy in Program Files")
        self.assertEqual(self.entry()["InstallLocation"], CUSTOM)
        self.assertTrue(self.same_as_released(readme), "the file was not upgraded in place")
        # The list's silent uninstall, as its entry gives it, removes it all.
        self.assertEqual(self.run_entry("QuietUninstallString"), 0)
        self.until(lambda: not os.path.exists(self.unix(CUSTOM)), "the folder's removal")
        self.assertIsNone(self.entry())

    def test_beside_a_running_game_install_and_uninstall_fail_and_a_second_run_completes(self):
        self.assertEqual(self.run_windows(self.setup, "/S"), 0)
        files = self.installed(DEFAULT)
        game = self.start(Wine(self.prefix, self.unix(DEFAULT)))
        self.assertIsNotNone(game.wait_window(), "the installed game ended before its window")
        uninstaller = DEFAULT + "\\uninstall.exe"
        # A damaged file, which an install would replace: one that checks
        # for the game only once it has begun leaves half an install.
        readme = os.path.join(self.unix(DEFAULT), "README.txt")
        self.damage(readme)
        self.assertNotEqual(self.run_windows(self.setup, "/S"), 0,
                            "an install over the running game succeeded")
        with open(readme) as f:
            self.assertEqual(f.read(), "damaged", "the install changed a file before it stopped")
        # Run in place (_?=), the uninstaller's own status is the one seen:
        # by hand, and as the list's silent uninstall runs it.
        self.assertNotEqual(self.run_windows(uninstaller, "/S", "_?=" + DEFAULT), 0,
                            "an uninstall beside the running game succeeded")
        self.assertNotEqual(self.run_entry("QuietUninstallString"), 0,
                            "the list's silent uninstall beside the running game succeeded")
        # Nothing half done: what was installed is all there, listed.
        self.assertEqual([f for f in self.installed(DEFAULT)
                          if f not in ("stdout.txt", "stderr.txt")], files)
        self.assertIsNotNone(self.entry(), "the uninstall entry went")
        self.assertTrue(os.path.exists(self.shortcut()), "the shortcut went")
        self.assertEqual(game.close(60), OK.code)

        self.assertEqual(self.run_windows(self.setup, "/S"), 0)
        self.assertEqual([f for f in self.installed(DEFAULT)
                          if f not in ("stdout.txt", "stderr.txt")], files)
        self.assertTrue(self.same_as_released(readme), "the second install did not mend the file")
        # What SDL leaves beside the game when it printed something, which
        # the uninstall removes with the rest, so that the folder goes.
        for name in ("stdout.txt", "stderr.txt"):
            with open(os.path.join(self.unix(DEFAULT), name), "w") as f:
                f.write("printed by the game\n")
        # As the list of installed programs runs it, silent: the uninstaller
        # hands over to a copy of itself.
        self.assertEqual(self.run_entry("UninstallString", "/S"), 0)
        self.until(lambda: not os.path.exists(self.unix(DEFAULT)), "the folder's removal")
        self.assertIsNone(self.entry())
        self.assertFalse(os.path.exists(self.shortcut()))

    def test_the_pages_end_with_a_finish_page_that_runs_the_game(self):
        setup = subprocess.Popen(["wine", self.setup], env=self.prefix.env, cwd=self.prefix.folder,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: setup.poll() is None and setup.kill())

        def page(words):
            def shown():
                texts = self.prefix.probe("texts", TITLE)
                return texts if texts and words in texts else None
            return self.until(shown, f"the page with {words!r}")
        welcome = page(f"Welcome to Kelvora {BUILD.version} Setup")
        # The game's name in the footer, not the installer's maker.
        self.assertNotIn("Nullsoft", welcome)
        self.prefix.probe("click", TITLE, "Next >")
        folder = page("Choose Install Location")
        self.assertIn(f"Kelvora {BUILD.version}", folder.splitlines())
        self.assertIn(DEFAULT, folder)
        self.prefix.probe("click", TITLE, "Install")
        page(f"Completing Kelvora {BUILD.version} Setup")
        self.assertEqual(self.prefix.probe("check", TITLE, "Run Kelvora"), "1\n")
        self.prefix.probe("click", TITLE, "Finish")
        self.assertEqual(setup.wait(120), 0)

        def game_window():
            for window in self.server.xdotool("search", "--onlyvisible", "--name",
                                              "^Kelvora").stdout.split():
                shape = self.server.xdotool("getwindowgeometry", "--shell", window).stdout
                size = dict(line.split("=", 1) for line in shape.split() if "=" in line)
                if int(size.get("WIDTH", 0)) >= WIDTH:
                    return window
            return None
        window = self.until(game_window, "the game's window")
        self.server.close_request(window)
        self.until(lambda: game_window() is None, "the game's end")


class InstalledTest(InstallerCase):
    """What a silent install leaves, as Windows and its Settings read it."""

    def from_the_start_menu(self):
        """The bricks standing in the window of what the Start menu's
        shortcut starts, started as the shortcut says, and the status it
        ends with once closed."""
        link = shortcut(self.shortcut())
        start = Wine(self.prefix, self.unix(link.folder), link.target)
        game = self.start(start.copy(argv=[*start.argv, *link.arguments.split()]))
        if game.wait_window() is None:
            return "no window", game.wait()
        game.wait_drawn()
        return len(bricks_standing(game.screenshot())), game.close()

    def test_what_the_installer_and_the_program_carry(self):
        self.assertEqual(self.run_windows(self.setup, "/S"), 0)
        program = os.path.join(self.unix(DEFAULT), "kelvora.exe")
        carried = manifest(program)
        self.assertIsNotNone(carried, "the installed kelvora.exe has no manifest")
        strings = version_strings(program)
        entry = self.entry() or {}
        uninstaller = DEFAULT + "\\uninstall.exe"
        program_path = DEFAULT + "\\kelvora.exe"
        # What the list of installed programs shows and does: Settings
        # offers Modify and Repair unless told there are none.
        values = {
            "DisplayName": "Kelvora",
            "DisplayVersion": BUILD.version,
            "Publisher": "The Kelvora developers",
            "DisplayIcon": program_path + ",0",
            "InstallLocation": DEFAULT,
            "UninstallString": f'"{uninstaller}"',
            "QuietUninstallString": f'"{uninstaller}" /S _?={DEFAULT}',
            "NoModify": 1,
            "NoRepair": 1,
        }
        cases = {
            # Windows refuses to start an unsigned program that asks for UI
            # access; Wine starts it all the same.
            "the rights the manifest asks": (
                lambda: [e.attrib for e in carried.iter(ASM_V3 + "requestedExecutionLevel")],
                [{"level": "asInvoker", "uiAccess": "false"}]),
            # A side-by-side identity of another processor is a
            # configuration error on Windows; Wine starts it all the same.
            "the processor the manifest names": (
                lambda: carried.find(ASM + "assemblyIdentity").get("processorArchitecture"),
                "amd64"),
            # Explorer's properties show the strings.
            "the version Explorer shows": (
                lambda: (strings.get("FileVersion"), strings.get("ProductVersion")),
                (BUILD.version, BUILD.version)),
            "the names of the uninstall entry's values": (
                lambda: sorted(entry), sorted([*values, "EstimatedSize"])),
            **{f"the uninstall entry's {name}": ((lambda name=name: entry.get(name)), value)
               for name, value in values.items()},
            # The player who opens the game from the Start menu.
            "what the Start menu's shortcut starts": (
                lambda: shortcut(self.shortcut()), (program_path, DEFAULT, "", program_path)),
            "the game the Start menu's shortcut opens": (self.from_the_start_menu,
                                                         (12, OK.code)),
        }
        for what, (read, expected) in cases.items():
            with self.subTest(what):
                self.assertEqual(read(), expected)


if __name__ == "__main__":
    unittest.main()
