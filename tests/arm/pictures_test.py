"""The pictures the ARM games cannot use, under qemu-user: every missing
one, and the table of broken ones, through each architecture's own
SDL_image."""
import unittest

import kit


class Arm64PicturesTest(kit.PictureChecks, kit.ArmTest):
    ARCH = "arm64"


class ArmhfPicturesTest(Arm64PicturesTest):
    ARCH = "armhf"


if __name__ == "__main__":
    unittest.main()
