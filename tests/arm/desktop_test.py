"""The ARM games under qemu-user held against the desktop build in the same
run: the opening window the same, pixel for pixel but for the background
picture, which each architecture's JPEG decoder may round a step apart."""
import sys
import unittest

from kit.checks import JPEG_TOLERANCE
from kit.facts import OK
from kit.pixels import differing, near
from kit.qemu import ArmTest
from kit.starts import Built


def off(shot, expected, tolerance):
    """The pixels of shot further than tolerance from expected's, in any
    channel: the first few, and how many."""
    w, h = shot.size
    a, b = shot.load(), expected.load()
    found = [(x, y) for y in range(h) for x in range(w) if not near(a[x, y], b[x, y], tolerance)]
    return found[:10], len(found)


class Arm64DesktopTest(ArmTest):
    ARCH = "arm64"

    def test_opening_window_is_the_desktop_builds(self):
        desktop = self.start_window(Built())
        expected = desktop.screenshot()
        self.assertEqual(desktop.close(), OK.code)
        game = self.start_window()
        shot = game.screenshot()
        first, count = off(shot, expected, JPEG_TOLERANCE)
        _, exact = differing(shot, expected)
        print(f"\n{self.ARCH}: {exact} pixels not exactly the desktop's, {count} further than "
              f"{JPEG_TOLERANCE}", file=sys.stderr)
        self.assertEqual(first, [], f"{count} pixels are off the desktop build's")
        self.assertEqual(game.close(), OK.code)


class ArmhfDesktopTest(Arm64DesktopTest):
    ARCH = "armhf"


if __name__ == "__main__":
    unittest.main()
