"""No picture file makes the game take much time or memory: each file known
to have cost it seconds of CPU or gigabytes before it was refused or drawn,
put in place of one of its pictures, ends the game with status 2 in about
the CPU time and the memory of an empty picture's failure. Both are the
game's own (its CPU seconds and peak resident memory, as it ends), which a
busy machine changes little, where it would change the time it takes."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import kit
from kit.build import build
from kit.cases import WindowTest
from kit.costly import costly_pictures
from kit.facts import NO_PICTURE, PICTURES, SOURCE
from kit.starts import Command

# Beyond the floor: about a second of CPU, and 100 MB.
CPU_OVER_FLOOR_S = 1.0
PEAK_OVER_FLOOR_MB = 100


class CostlyPicturesTest(WindowTest):
    """The built game, on the runtime that the test command runs it on."""

    def ended(self, replace):
        """The game started with replace's pictures; once it has ended, its
        status, CPU seconds and peak megabytes (kit/measured_run.py)."""
        built = self.start_kind().with_pictures(replace=replace)
        self.addCleanup(shutil.rmtree, built.scratch, True)
        usage = os.path.join(built.scratch, "usage.txt")
        game = self.start(Command(
            [sys.executable, "-m", "kit.measured_run", usage, *built.argv], built.cwd,
            dict(built.env, PYTHONPATH=os.path.dirname(os.path.dirname(kit.__file__)))))
        status = game.wait()
        with open(usage) as f:
            cpu, peak = map(float, f.read().split())
        return status, cpu, peak

    def test_each_ends_with_2_as_fast_and_small_as_an_empty_picture(self):
        status, *floor = self.ended({"universe.jpg": b""})
        self.assertEqual(status, NO_PICTURE.code)
        print(f"\nan empty picture: {floor[0]:.2f} s of CPU, {floor[1]:.0f} MB", file=sys.stderr)
        for what, (picture, make) in costly_pictures().items():
            with self.subTest(what):
                status, cpu, peak = self.ended({picture: make})
                print(f"{what}: status {status}, {cpu:.2f} s of CPU, {peak:.0f} MB",
                      file=sys.stderr)
                self.assertEqual(status, NO_PICTURE.code)
                self.assertLess(cpu - floor[0], CPU_OVER_FLOOR_S)
                self.assertLess(peak - floor[1], PEAK_OVER_FLOOR_MB)


class PackedPicturesTest(unittest.TestCase):
    """The web's game does not look at its pictures: its build looks at the
    pictures it packs (cmake/look_at_pictures.cmake, the step as the web
    build runs it, here with the look built for this machine), and a
    picture that the game would refuse fails that build with the look's
    verdict."""

    STEP = os.path.join(SOURCE, "cmake", "look_at_pictures.cmake")

    def step(self, *pictures, stamp=""):
        """The step's status and what it said, its lines as CMake wraps
        them joined again."""
        run = subprocess.run(
            ["cmake", f"-DLOOK={build().look}", f"-DPICTURES={','.join(pictures)}",
             f"-DSTAMP={stamp}", "-P", self.STEP], capture_output=True, text=True, timeout=120)
        return run.returncode, " ".join(run.stderr.split())

    def test_the_games_pictures_pass_and_the_step_is_stamped(self):
        with tempfile.TemporaryDirectory(prefix="kelvora-packed-") as folder:
            stamp = os.path.join(folder, "stamp")
            status, said = self.step(
                *(os.path.join(SOURCE, "assets", p) for p in PICTURES), stamp=stamp)
            self.assertEqual(status, 0, said)
            self.assertTrue(os.path.exists(stamp))

    def test_each_picture_the_game_refuses_fails_the_step_with_the_verdict(self):
        with tempfile.TemporaryDirectory(prefix="kelvora-packed-") as folder:
            assets = [os.path.join(SOURCE, "assets", p) for p in PICTURES]
            for i, (what, (_, make)) in enumerate(costly_pictures().items()):
                with self.subTest(what):
                    path = os.path.join(folder, f"picture-{i}")
                    make(path)
                    stamp = os.path.join(folder, f"stamp-{i}")
                    status, said = self.step(*assets, path, stamp=stamp)
                    os.remove(path)
                    self.assertNotEqual(status, 0)
                    self.assertIn("a picture that the game would refuse is not packed", said)
                    # The refused file alone is named, with a verdict.
                    self.assertRegex(said, re.escape(path) + r": \w")
                    for asset in assets:
                        self.assertNotIn(asset, said)
                    self.assertFalse(os.path.exists(stamp))
            # Each verdict is the look's own.
            path = os.path.join(SOURCE, "tests", "fixtures", "rgba-16000x32000.png")
            self.assertIn(f"{path}: the picture is too large", self.step(path)[1])


if __name__ == "__main__":
    unittest.main()
