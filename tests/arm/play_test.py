"""The ARM games, from their Debian packages, played under qemu-user in a
private Xvfb: the checks every platform's game passes. qemu is slow, and
none of them bounds the frame rate from below."""
import unittest

from kit.checks import EndingChecks, PlayChecks, WindowIconChecks
from kit.qemu import ArmTest


class Arm64PlayTest(PlayChecks, EndingChecks, WindowIconChecks, ArmTest):
    ARCH = "arm64"


class ArmhfPlayTest(Arm64PlayTest):
    ARCH = "armhf"


if __name__ == "__main__":
    unittest.main()
