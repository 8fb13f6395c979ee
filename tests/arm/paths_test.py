"""The library built for ARM, run under qemu-user, plays the games the
desktop build plays, over many random games."""
import subprocess
import unittest

from kit import paths
from kit.build import build
from kit.qemu import ArmBuild

# qemu is slow: the random games go to this many qemu processes at once,
# each a share of them. The class tells ctest half as many (PROCESSORS),
# since on a small machine, where the test command runs a few tests at
# once, a class that asked for most of them would wait for the others to
# end and then run alone, last.
SHARES = 4


def runner(command):
    return lambda args: subprocess.run(command + args, capture_output=True, text=True,
                                       timeout=900, check=True).stdout


def shared_runner(command, shares=SHARES):
    """As runner, with the games of a listing (GAMES FRAMES) shared among
    processes that run at once, each from its first seed on, their lines
    put together in order; a dump of one game as it is."""
    def run(args):
        if args[0] == "--dump":
            return runner(command)(args)
        games, frames = int(args[0]), args[1]
        sizes = [games // shares + (1 if n < games % shares else 0) for n in range(shares)]
        firsts = [1 + sum(sizes[:n]) for n in range(shares)]
        procs = []
        try:
            for size, first in zip(sizes, firsts):
                procs.append(subprocess.Popen(command + [str(size), frames, str(first)],
                                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                              text=True))
            listed = []
            for proc in procs:
                out, err = proc.communicate(timeout=900)
                if proc.returncode != 0:
                    raise subprocess.CalledProcessError(proc.returncode, proc.args, out, err)
                listed.append(out)
            return "".join(listed)
        finally:
            for proc in procs:
                if proc.poll() is None:
                    proc.kill()
                    proc.communicate()
    return run


class Arm64PathsTest(unittest.TestCase):
    ARCH = "arm64"
    PROCESSORS = SHARES // 2
    # Half a minute or two over the games on cores of their own, and several
    # times that on cores that the other suites share: started among the
    # first.
    TIMEOUT = 1800
    COST = 250

    def test_the_arm_build_plays_the_same_games(self):

        arm = ArmBuild(self.ARCH)
        paths.assert_same_games(self, runner([build().paths]),
                                shared_runner([*arm.emulator, arm.paths]),
                                f"the {self.ARCH} build")


class ArmhfPathsTest(Arm64PathsTest):
    ARCH = "armhf"


if __name__ == "__main__":
    unittest.main()
