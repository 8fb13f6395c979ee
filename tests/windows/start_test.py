"""The Windows game under Wine as a player starts it from anywhere: it
finds its pictures in its own folder, tells a failure in a message box in
the launcher's words, and no picture file makes it take much more time or
memory to fail than an empty one."""
import os
import shutil
import sys
import tempfile
import time
import unittest

from kit.costly import costly_pictures
from kit.facts import NO_FRAME, NO_PICTURE, NO_WINDOW, OK
from kit.game import until
from kit.pixels import bricks_standing
from kit.wine import WindowsBuild, Wine, WineTest

BUILD = WindowsBuild()
# The program's start around a main that ends with the status it is told
# (tests/windows/status_stand_in.cpp), in the build of the Windows tests.
STAND_IN = os.path.join(BUILD.root, "tests", "kelvora_status_stand_in.exe")


class StartTest(WineTest):

    def scratch(self):
        folder = tempfile.mkdtemp(prefix="kelvora-win-")
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def game_folder(self, replace=None):
        """A copy of the game's folder, some of its pictures replaced: by the
        bytes given, or made at their path by a callable."""
        folder = self.scratch()
        shutil.copytree(self.folder, folder, dirs_exist_ok=True)
        for name, data in (replace or {}).items():
            path = os.path.join(folder, name)
            if callable(data):
                os.remove(path)
                data(path)
            else:
                with open(path, "wb") as f:
                    f.write(data)
        return folder

    def from_elsewhere(self, folder, **kwargs):
        """The game in folder, started by its full name from another folder,
        as from a console or a shortcut made by hand."""
        exe = self.prefix.windows_path(os.path.join(folder, "kelvora.exe"))
        return self.start(Wine(self.prefix, self.scratch(), exe), **kwargs)

    def test_started_from_another_folder_the_game_plays(self):
        game = self.from_elsewhere(self.folder)
        self.assertIsNotNone(game.wait_window(), "the game ended before its window appeared")
        until(lambda: len(bricks_standing(game.screenshot())) == 12, interval=0.2,
              what="twelve bricks standing")
        self.assertEqual(game.close(), OK.code)

    def test_a_failure_is_told_in_a_message_box_and_keeps_its_status(self):
        broken = self.game_folder({"universe.jpg": b""})
        cases = {
            "a picture": (broken, {}, NO_PICTURE,
                          NO_PICTURE.launcher.format(folder=self.prefix.windows_path(broken))),
            "the window": (self.folder, {"SDL_VIDEODRIVER": "no-such-driver"}, NO_WINDOW,
                           NO_WINDOW.launcher),
        }
        for what, (folder, env, status, words) in cases.items():
            with self.subTest(what):
                game = self.from_elsewhere(folder, env=env)
                self.assertEqual(game.wait(120), status.code)
                game.watcher.join(60)
                self.assertEqual(game.watcher.message, words)

    def test_each_failing_status_is_told_in_its_own_words(self):
        """The message box of every status that the game fails with, read
        from the box, status 3 too, which no picture or display can bring
        about here; a game that ends well shows none."""
        stand_in = BUILD.path("tests", os.path.basename(STAND_IN))
        folder = self.scratch()
        for path in (stand_in, os.path.join(self.folder, "SDL.dll")):
            shutil.copy(path, folder)
        here = self.prefix.windows_path(folder)
        for status in (OK, NO_WINDOW, NO_PICTURE, NO_FRAME):
            with self.subTest(status):
                game = self.start(Wine(self.prefix, folder, os.path.basename(STAND_IN)),
                                  env={"KELVORA_STAND_IN_STATUS": str(status.code)})
                self.assertEqual(game.wait(), status.code)
                game.watcher.join(60)
                words = status.launcher.format(folder=here) if status.launcher else None
                self.assertEqual(game.watcher.message, words)

    def fail_and_measure(self, replace):
        folder = self.game_folder(replace)
        usage = os.path.join(folder, "usage.txt")
        started = time.time()
        game = self.start(Wine(self.prefix, folder), env={"KELVORA_WINE_USAGE": usage})
        self.assertEqual(game.wait(300), NO_PICTURE.code)
        with open(usage) as f:
            cpu, peak = map(float, f.read().split())
        return cpu, peak, time.time() - started

    def test_costly_pictures_end_as_fast_and_small_as_an_empty_one(self):
        """Each picture file known to have cost a decoder seconds or
        gigabytes ends the game with status 2 in about the CPU time and the
        memory of an empty picture's failure in the same prefix: the game's
        own seconds, which a busy machine changes little, where it would
        change its wall-clock time."""
        floor = self.fail_and_measure({"universe.jpg": b""})
        print(f"\nempty picture: {floor[0]:.2f} s of CPU, {floor[1]:.0f} MB, "
              f"{floor[2]:.1f} s", file=sys.stderr)
        for what, (picture, make) in costly_pictures().items():
            with self.subTest(what):
                cpu, peak, wall = self.fail_and_measure({picture: make})
                print(f"{what}: {cpu:.2f} s of CPU, {peak:.0f} MB, {wall:.1f} s",
                      file=sys.stderr)
                self.assertLess(cpu - floor[0], 1.0)
                self.assertLess(peak - floor[1], 100)


if __name__ == "__main__":
    unittest.main()
