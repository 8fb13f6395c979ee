"""The packages that scripts/arm.sh writes, as Debian checks them: lintian
finds no error or warning, each holds programs built for its architecture,
with every hardening, and names in Depends each library its game links."""
import subprocess
import unittest

from kit.qemu import LOADER, MACHINE, ArmBuild, Unpacked

ARCHES = ("arm64", "armhf")


def readelf(path, *flags):
    return subprocess.run(["readelf", "-W", *flags, path], capture_output=True, text=True,
                          check=True, timeout=60).stdout


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.builds = {arch: ArmBuild(arch) for arch in ARCHES}
        cls.packages = {arch: cls.enterClassContext(Unpacked(build.deb))
                        for arch, build in cls.builds.items()}

    def test_lintian_finds_no_error_and_no_warning(self):
        for arch, build in self.builds.items():
            with self.subTest(arch):
                result = subprocess.run(["lintian", "--pedantic", "--fail-on", "error,warning",
                                         build.changes], capture_output=True, text=True,
                                        timeout=600)
                report = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
                self.assertEqual(report, [], result.stdout)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_package_is_of_its_architecture_and_holds_its_programs(self):
        for arch, build in self.builds.items():
            with self.subTest(arch):
                field = subprocess.run(["dpkg-deb", "-f", build.deb, "Architecture"],
                                       capture_output=True, text=True, check=True).stdout
                self.assertEqual(field.strip(), arch)
                game = self.packages[arch].game
                header = readelf(game, "-h")
                self.assertRegex(header, rf"Machine:\s+{MACHINE[arch]}\b")
                self.assertIn(f"[Requesting program interpreter: {LOADER[arch]}]",
                              readelf(game, "-l"))
                if arch == "armhf":
                    # Debian's armhf: the hard-float calling convention.
                    self.assertIn("hard-float ABI", header)
                # Everything else it holds is the same for every machine.
                launcher = self.packages[arch].launcher
                with open(launcher, "rb") as f:
                    self.assertEqual(f.read(2), b"#!")

    def test_the_game_is_built_with_every_hardening(self):
        for arch in ARCHES:
            with self.subTest(arch):
                game = self.packages[arch].game
                header, dynamic = readelf(game, "-h"), readelf(game, "-d")
                segments, symbols = readelf(game, "-l"), readelf(game, "--dyn-syms")
                self.assertRegex(header, r"Type:\s+DYN", "not a position-independent executable")
                self.assertRegex(dynamic, r"\(FLAGS(_1)?\)\s+Flags:.*\bNOW\b",
                                 "no immediate binding")
                self.assertIn("GNU_RELRO", segments, "no read-only relocations")
                self.assertNotRegex(segments, r"GNU_STACK.*RWE", "an executable stack")
                self.assertIn("__stack_chk_fail", symbols, "no stack protector")

    def test_depends_names_every_library_the_game_links(self):
        for arch, build in self.builds.items():
            with self.subTest(arch):
                needed = {line.split("[", 1)[1].rstrip("]") for line in
                          readelf(self.packages[arch].game, "-d").splitlines()
                          if "(NEEDED)" in line}
                # Each library's package, as the architecture's dpkg knows it.
                owners = set()
                for library in needed:
                    found = subprocess.run(["dpkg-query", "-S", f"*/{library}"],
                                           capture_output=True, text=True).stdout
                    owners |= {line.split(":")[0] for line in found.splitlines()
                               if line.split(":")[1:2] == [arch]}
                depends = subprocess.run(["dpkg-deb", "-f", build.deb, "Depends"],
                                         capture_output=True, text=True, check=True).stdout
                listed = {alt.strip().split()[0] for dep in depends.split(",")
                          for alt in dep.split("|")}
                self.assertTrue({"libsdl1.2debian", "libsdl-image1.2"} <= owners, owners)
                self.assertEqual(sorted(owners - listed), [], depends)


if __name__ == "__main__":
    unittest.main()
