"""The library built for ARM, run under qemu-user, plays the games the
desktop build plays, over many random games."""
import os
import subprocess
import unittest

import kit
from kit import paths

NATIVE_PATHS = os.environ.get("KELVORA_PATHS", "")


def runner(command):
    return lambda args: subprocess.run(command + args, capture_output=True, text=True,
                                       timeout=900, check=True).stdout


class Arm64PathsTest(unittest.TestCase):
    ARCH = "arm64"

    def test_the_arm_build_plays_the_same_games(self):
        build = kit.ArmBuild(self.ARCH)
        kit.require_build("KELVORA_ARM_BUILD", NATIVE_PATHS, build.paths)
        paths.assert_same_games(self, runner([NATIVE_PATHS]),
                                runner([kit.qemu.QEMU[self.ARCH], build.paths]),
                                f"the {self.ARCH} build")


class ArmhfPathsTest(Arm64PathsTest):
    ARCH = "armhf"


if __name__ == "__main__":
    unittest.main()
