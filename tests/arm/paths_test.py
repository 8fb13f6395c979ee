"""The library built for ARM, run under qemu-user, plays the games the
desktop build plays, over many random games."""
import subprocess
import unittest

import kit
from kit import paths


def runner(command):
    return lambda args: subprocess.run(command + args, capture_output=True, text=True,
                                       timeout=900, check=True).stdout


class Arm64PathsTest(unittest.TestCase):
    ARCH = "arm64"
    # qemu takes a minute or two over the games on a core of its own, and
    # several times that on a core that the other suites share.
    TIMEOUT = 1800
    COST = 100

    def test_the_arm_build_plays_the_same_games(self):
        arm = kit.ArmBuild(self.ARCH)
        paths.assert_same_games(self, runner([kit.build().paths]),
                                runner([kit.qemu.QEMU[self.ARCH], arm.paths]),
                                f"the {self.ARCH} build")


class ArmhfPathsTest(Arm64PathsTest):
    ARCH = "armhf"


if __name__ == "__main__":
    unittest.main()
