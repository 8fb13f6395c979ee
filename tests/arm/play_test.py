"""The ARM games, from their Debian packages, played under qemu-user in a
private Xvfb: the checks every platform's game passes. qemu is slow, and
none of them bounds the frame rate from below."""
import unittest

import kit


class Arm64PlayTest(kit.PlayChecks, kit.EndingChecks, kit.WindowIconChecks, kit.ArmTest):
    ARCH = "arm64"


class ArmhfPlayTest(Arm64PlayTest):
    ARCH = "armhf"


if __name__ == "__main__":
    unittest.main()
