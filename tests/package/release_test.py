"""The release's source tarball, as one who downloads it has it: unpacked
where no git repository is, with no network, it configures as the README
says, builds the game and its unit tests, and passes them."""
import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest

from kit.build import build
from kit.facts import SOURCE
from kit.procs import offline

VERSION = build().version


class SourceTarballTest(unittest.TestCase):
    COST = 120

    def setUp(self):
        scratch = tempfile.mkdtemp(prefix="kelvora-tarball-")
        self.addCleanup(shutil.rmtree, scratch, True)
        self.scratch = scratch
        made = subprocess.run(["bash", os.path.join(SOURCE, "scripts", "release.sh"),
                               "--source", scratch], capture_output=True, text=True, timeout=300)
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        with tarfile.open(os.path.join(scratch, f"kelvora-{VERSION}.tar.gz")) as tarball:
            self.names = tarball.getnames()
            tarball.extractall(scratch)
        self.tree = os.path.join(scratch, f"kelvora-{VERSION}")

    def offline(self, *command, timeout=900):
        """command in the unpacked tree, with no network and no git
        repository around it to find."""
        env = dict(os.environ, GIT_CEILING_DIRECTORIES=self.scratch)
        env.pop("KELVORA_BUILD", None)
        return subprocess.run(offline(*command), cwd=self.tree, env=env, capture_output=True,
                              text=True, timeout=timeout)

    def test_builds_and_passes_its_unit_tests_offline_without_git(self):
        top = {name.split("/")[0] for name in self.names}
        self.assertEqual(top, {f"kelvora-{VERSION}"})
        self.assertNotIn(f"kelvora-{VERSION}/.git", self.names)
        self.assertIn(f"kelvora-{VERSION}/CMakeLists.txt", self.names)
        # The Debian source package brings debian/ as its own part.
        self.assertFalse(any(n.startswith(f"kelvora-{VERSION}/debian/") for n in self.names))

        seen = self.offline("/usr/bin/python3", "-c",
                            "import socket; print(*[n for _, n in socket.if_nameindex()])")
        self.assertEqual((seen.returncode, seen.stdout), (0, "lo\n"), seen.stderr)
        self.assertNotEqual(self.offline("git", "rev-parse", "--git-dir").returncode, 0)

        steps = [("cmake", "-S", ".", "-B", "build", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"),
                 ("cmake", "--build", "build", "-j", "4", "--target", "kelvora",
                  "kelvora_unit_tests", "frame_timer_tests", "picture_file_tests"),
                 ("ctest", "--test-dir", "build", "--output-on-failure", "-j", "4", "-L", "unit")]
        for step in steps:
            done = self.offline(*step)
            self.assertEqual(done.returncode, 0,
                             " ".join(step) + "\n" + done.stdout[-4000:] + done.stderr[-4000:])
        self.assertRegex(done.stdout, r"100% tests passed, 0 tests failed out of [1-9]")


if __name__ == "__main__":
    unittest.main()
