"""The pictures the ARM games cannot use, under qemu-user: every missing
one, and the table of broken ones, through each architecture's own
SDL_image."""
import unittest

from kit.checks import PictureChecks
from kit.qemu import ArmTest


class Arm64PicturesTest(PictureChecks, ArmTest):
    ARCH = "arm64"


class ArmhfPicturesTest(Arm64PicturesTest):
    ARCH = "armhf"


if __name__ == "__main__":
    unittest.main()
