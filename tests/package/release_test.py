"""The release command and its source tarball. The command makes a release
only of a clean tree whose version places agree, and says why it makes
none. The tarball, as one who downloads it has it, unpacked where no git
repository is, with no network, configures as the README says, builds the
game and its unit tests, and passes them."""
import hashlib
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
ARCH = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                      check=True).stdout.strip()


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


class ReleaseRefusalTest(unittest.TestCase):
    """A clone of this one, spoilt in one way each: the release command
    ends with status 1 at once, saying why, and writes nothing."""

    COST = 10
    CASES = [
        # (what is done to the clone, committed?, what the command says)
        ("a tracked file changed", "CONTRIBUTING.md", False, "changes that are not committed"),
        ("a file git does not know", "notes.txt", False, "changes that are not committed"),
        ("debian/changelog of another version", "debian/changelog", True,
         "debian/changelog's top entry, less its Debian revision says 9.9.9"),
    ]

    def test_refuses_and_says_why(self):
        for what, name, commit, said in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory(prefix="kelvora-rel-") as clone:
                subprocess.run(["git", "clone", "-q", SOURCE, clone], check=True,
                               capture_output=True)
                path = os.path.join(clone, name)
                if name == "debian/changelog":
                    with open(path) as f:
                        text = f.read()
                    with open(path, "w") as f:
                        f.write(text.replace(f"kelvora ({VERSION}-", "kelvora (9.9.9-", 1))
                else:
                    with open(path, "a") as f:
                        f.write("one more line\n")
                if commit:
                    subprocess.run(["git", "-C", clone, "-c", "user.name=t", "-c",
                                    "user.email=t@example.org", "commit", "-qam", what],
                                   check=True, capture_output=True)
                done = subprocess.run(["bash", os.path.join(clone, "scripts", "release.sh")],
                                      capture_output=True, text=True, timeout=120)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn("release.sh: no release: ", done.stderr)
                self.assertIn(said, done.stderr)
                self.assertFalse(os.path.exists(os.path.join(clone, "dist")))


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class ReproducibleSourceTest(unittest.TestCase):
    """Two clones of this one's commit at two paths: the release's source
    files come out the same, byte for byte, and so does the Debian package
    built from them in two folders of different names."""

    COST = 40

    def test_two_clones_give_the_same_files(self):
        scratch = tempfile.mkdtemp(prefix="kelvora-reproducible-")
        self.addCleanup(shutil.rmtree, scratch, True)
        made = {}
        for clone in ("a", "another-clone"):
            path = os.path.join(scratch, clone)
            subprocess.run(["git", "clone", "-q", SOURCE, path], check=True,
                           capture_output=True)
            out = os.path.join(path, "build", "source")
            done = subprocess.run(["bash", os.path.join(path, "scripts", "release.sh"),
                                   "--source", out], capture_output=True, text=True,
                                  timeout=300)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            dsc = [name for name in os.listdir(out) if name.endswith(".dsc")]
            self.assertEqual(len(dsc), 1, os.listdir(out))
            tree = os.path.join(out, "unpacked-in-" + clone)
            unpacked = subprocess.run(["dpkg-source", "-x", dsc[0], tree], cwd=out,
                                      capture_output=True, text=True, timeout=120)
            self.assertEqual(unpacked.returncode, 0, unpacked.stdout + unpacked.stderr)
            built = subprocess.run(["dpkg-buildpackage", "-us", "-uc", "-b", "-Pnocheck"],
                                   cwd=tree, capture_output=True, text=True, timeout=900,
                                   env=dict(os.environ, DEB_BUILD_OPTIONS="nocheck parallel=4"))
            self.assertEqual(built.returncode, 0, built.stdout[-3000:] + built.stderr[-3000:])
            made[clone] = {name: digest(os.path.join(out, name)) for name in os.listdir(out)
                           if name.endswith((".tar.gz", ".dsc", ".tar.xz", ".deb"))}
        names = sorted(made["a"])
        self.assertEqual([n for n in names if n.endswith(".deb") and "dbgsym" not in n],
                         [f"kelvora_{build().package_version}_{ARCH}.deb"])
        self.assertEqual(len(names), 6, names)  # tarball, orig, dsc, debian.tar.xz, two debs
        self.assertEqual(sorted(made["another-clone"]), names)
        differing = [n for n in names if made["a"][n] != made["another-clone"][n]]
        self.assertEqual(differing, [], "not the same from the two clones")


if __name__ == "__main__":
    unittest.main()
