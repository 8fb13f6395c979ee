"""The ARM games under qemu-user held against the desktop build in the same
run: the opening window the same, pixel for pixel but for the background
picture, which each architecture's JPEG decoder may round a step apart."""
import sys
import unittest

import kit


def off(shot, expected, tolerance):
    """The pixels of shot further than tolerance from expected's, in any
    channel: the first few, and how many."""
    w, h = shot.size
    a, b = shot.load(), expected.load()
    found = [(x, y) for y in range(h) for x in range(w) if not kit.near(a[x, y], b[x, y], tolerance)]
    return found[:10], len(found)


class Arm64DesktopTest(kit.ArmTest):
    ARCH = "arm64"

    def test_opening_window_is_the_desktop_builds(self):
        desktop = self.start_window(kit.Built())
        expected = desktop.screenshot()
        self.assertEqual(desktop.close(), kit.OK.code)
        game = self.start_window()
        shot = game.screenshot()
        first, count = off(shot, expected, kit.JPEG_TOLERANCE)
        _, exact = kit.differing(shot, expected)
        print(f"\n{self.ARCH}: {exact} pixels not exactly the desktop's, {count} further than "
              f"{kit.JPEG_TOLERANCE}", file=sys.stderr)
        self.assertEqual(first, [], f"{count} pixels are off the desktop build's")
        self.assertEqual(game.close(), kit.OK.code)


class ArmhfDesktopTest(Arm64DesktopTest):
    ARCH = "armhf"


if __name__ == "__main__":
    unittest.main()
