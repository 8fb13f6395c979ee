"""The packages that scripts/arm.sh writes, as Debian checks them: lintian
finds no error or warning, each holds programs built for its architecture,
with every hardening, for the oldest processor its port claims and with
Debian's optimisation, names in Depends each library its game links, and
is where the command told a packager it is."""
import os
import re
import subprocess
import unittest

from kit.qemu import LOADER, MACHINE, ArmBuild, Unpacked

# What each architecture's package must be for the oldest processor that
# Debian's port of it runs on, each column read from the package:
# - cpu: the processor qemu runs its programs as, in the play tests and the
#   unit tests: arm64's a Raspberry Pi 3's Cortex-A53 (ARMv8.0-A, no
#   ARMv8.1 atomics), armhf's a Cortex-A8 (ARMv7-A, no divide instructions);
# - attributes: what readelf -A says of the game (arm64 programs carry
#   none): armhf's is ARMv7-A with Thumb-2 and VFPv3-D16, and it asks for no
#   NEON (Tag_Advanced_SIMD_arch) and no divide instructions (Tag_DIV_use),
#   which a Cortex-A8 or a Tegra 2 lacks;
# - target: the processor flags that every source of the game was compiled
#   with, as its debug file records them (DW_AT_producer): the compiler's
#   own for the port, none of the build's choosing (-march, -mcpu, -mtune);
# - optimisation: the -O that every source was compiled with: Debian's.
ARCHES = {
    "arm64": {
        "cpu": "cortex-a53",
        "attributes": {},
        "target": ["-mabi=lp64", "-mlittle-endian"],
        "optimisation": ["-O2"],
    },
    "armhf": {
        "cpu": "cortex-a8",
        "attributes": {"Tag_CPU_name": '"7-A"', "Tag_CPU_arch": "v7",
                       "Tag_CPU_arch_profile": "Application", "Tag_ARM_ISA_use": "Yes",
                       "Tag_THUMB_ISA_use": "Thumb-2", "Tag_FP_arch": "VFPv3-D16",
                       "Tag_CPU_unaligned_access": "v6"},
        "target": ["-march=armv7-a+fp", "-mfloat-abi=hard", "-mthumb", "-mtls-dialect=gnu"],
        "optimisation": ["-O2"],
    },
}
# The attributes of the processor's instructions that a program of each
# architecture may ask for, beside the ABI's (Tag_ABI_*) that say how it
# calls and rounds: any other (Tag_Advanced_SIMD_arch, Tag_DIV_use,
# Tag_MPextension_use, Tag_Virtualization_use, ...) is one the oldest
# processor may lack.
ISA_TAGS = re.compile(r"Tag_(?!ABI_)\w+")


def readelf(path, *flags):
    return subprocess.run(["readelf", "-W", *flags, path], capture_output=True, text=True,
                          check=True, timeout=60).stdout


def attributes(path):
    """What readelf -A says of a program's instructions: {tag: value}."""
    found = {}
    for line in readelf(path, "-A").splitlines():
        tag, _, value = line.strip().partition(": ")
        if ISA_TAGS.fullmatch(tag):
            found[tag] = value
    return found


def compiled_with(debug_file):
    """Each distinct set of options that the game's sources were compiled
    with, as the debug file records them."""
    info = subprocess.run(["readelf", "--debug-dump=info", debug_file], capture_output=True,
                          text=True, check=True, timeout=120).stdout
    return {re.sub(r"^.*\): ", "", line.strip()) for line in info.splitlines()
            if "DW_AT_producer" in line}


def build_id(path):
    return re.search(r"Build ID: (\w+)", readelf(path, "-n")).group(1)


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.builds = {arch: ArmBuild(arch) for arch in ARCHES}
        cls.packages = {arch: cls.enterClassContext(Unpacked(build.deb))
                        for arch, build in cls.builds.items()}
        cls.debug = {arch: cls.enterClassContext(Unpacked(build.dbgsym))
                     for arch, build in cls.builds.items()}

    def test_the_command_points_a_packager_at_the_packages(self):
        printed = self.builds["arm64"].printed
        self.assertEqual(printed, [build.deb for build in self.builds.values()])
        for path in printed:
            self.assertTrue(os.path.isfile(path), f"scripts/arm.sh printed {path}, not there")

    def test_each_game_is_for_the_oldest_processor_of_its_port_and_optimised(self):
        for arch, claims in ARCHES.items():
            with self.subTest(arch):
                game = self.packages[arch].game
                self.assertEqual(attributes(game), claims["attributes"])
                ident = build_id(game)
                debug_file = os.path.join(self.debug[arch].folder, "usr/lib/debug/.build-id",
                                          ident[:2], ident[2:] + ".debug")
                self.assertTrue(os.path.isfile(debug_file), "the game's debug file is missing")
                compiled = compiled_with(debug_file)
                self.assertTrue(compiled, "the debug file records no compilation")
                for options in compiled:
                    words = options.split()
                    self.assertEqual(sorted(w for w in words if w.startswith("-m")),
                                     sorted(claims["target"]), options)
                    self.assertEqual([w for w in words if re.fullmatch(r"-O.*", w)],
                                     claims["optimisation"], options)
                # The unit tests and the play tests run on that processor.
                self.assertEqual(self.builds[arch].cpu, claims["cpu"])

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
