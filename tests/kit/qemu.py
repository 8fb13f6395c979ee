"""The game built for Linux on ARM (scripts/arm.sh), run here under
qemu-user: the program from the architecture's package, started from the
package's pictures as its launcher starts it, with the architecture's own
loader and libraries from Debian's multiarch, on the oldest processor the
package claims (the one the architecture's toolchain names for its unit
tests). qemu is called by name, not through binfmt_misc, which the machine
need not have."""
import os
import shutil
import subprocess
import tempfile

from .build import MissingBuild, build
from .cases import WindowTest
from .starts import NO_WINDOW_ENV, StartBase, fill_pictures

# The qemu-user that runs each architecture's programs.
QEMU = {"arm64": "qemu-aarch64-static", "armhf": "qemu-arm-static"}
# What readelf says of a program of each architecture, and the loader it asks for.
MACHINE = {"arm64": "AArch64", "armhf": "ARM"}
LOADER = {"arm64": "/lib/ld-linux-aarch64.so.1", "armhf": "/lib/ld-linux-armhf.so.3"}


class ArmBuild:
    """What scripts/arm.sh --with-tests wrote for one architecture, in the
    folder that the build under test names: the package with its .changes,
    and the test build with the tools and the test shim built for ARM. Each
    is looked for as it is asked for: one that is not there fails."""

    def __init__(self, arch, root=None):
        self.arch = arch
        self.root = os.path.abspath(root) if root else build().arm_build
        # Debian's version, the game's with the package's revision.
        self.version = build().package_version

    def path(self, *parts):
        path = os.path.join(self.root, *parts)
        if not os.path.exists(path):
            raise MissingBuild(f"the ARM builds have no {path}: build them with "
                               f"KELVORA_ARM_BUILD_DIR={self.root} bash scripts/arm.sh --with-tests")
        return path

    @property
    def deb(self):
        return self.path(f"kelvora_{self.version}_{self.arch}.deb")

    @property
    def changes(self):
        return self.path(f"kelvora_{self.version}_{self.arch}.changes")

    @property
    def shim(self):
        return self.path(f"tests-{self.arch}", "tests", "libkelvora_test_shim.so")

    @property
    def paths(self):
        return self.path(f"tests-{self.arch}", "kelvora_paths")

    @property
    def dbgsym(self):
        """The package of the game's debug file, which records how each of
        its sources was compiled."""
        return self.path(f"kelvora-dbgsym_{self.version}_{self.arch}.deb")

    @property
    def printed(self):
        """The paths that scripts/arm.sh printed for players, as it wrote
        them beside the packages."""
        with open(self.path("packages.txt")) as f:
            return f.read().splitlines()

    @property
    def cpu(self):
        """The processor that qemu runs the architecture's programs as: the
        oldest the package claims, as its toolchain names it in the test
        build's cache."""
        with open(self.path(f"tests-{self.arch}", "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("KELVORA_QEMU_CPU:"):
                    return line.split("=", 1)[1].strip()
        raise MissingBuild(f"the {self.arch} test build names no processor for qemu: build it "
                           f"again with KELVORA_ARM_BUILD_DIR={self.root} bash scripts/arm.sh "
                           "--with-tests")

    @property
    def emulator(self):
        """qemu-user as it runs the architecture's programs here."""
        return [QEMU[self.arch], "-cpu", self.cpu]


class Unpacked:
    """The package's files unpacked into a scratch folder, as dpkg would put
    them under /: the game in usr/libexec/kelvora, its pictures in
    usr/share/games/kelvora (Debian's games layout)."""

    def __init__(self, deb):
        self.folder = tempfile.mkdtemp(prefix="kelvora-arm-")
        try:
            subprocess.run(["dpkg-deb", "-x", deb, self.folder], check=True, capture_output=True,
                           timeout=120)
        except BaseException:
            self.stop()
            raise
        self.game = os.path.join(self.folder, "usr/libexec/kelvora/kelvora")
        self.pictures = os.path.join(self.folder, "usr/share/games/kelvora")
        self.launcher = os.path.join(self.folder, "usr/games/kelvora")

    def stop(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class Qemu(StartBase):
    """The ARM game under qemu-user (the emulator, as ArmBuild.emulator
    names it), started from a folder of pictures as the launcher starts it,
    with the silent sound driver that the launcher gives it (the game makes
    no sound)."""

    def __init__(self, arch, emulator, binary, cwd, shim=None):
        self.arch = arch
        self.binary = binary
        self.shim = shim
        self.argv = [*emulator, binary]
        self.cwd = cwd
        self.env = {"SDL_AUDIODRIVER": "dummy"}

    def under_shim(self):
        """The test shim built for ARM in the game: qemu sets QEMU_SET_ENV's
        variables in the game's environment alone, where an LD_PRELOAD of
        the test's own would reach every program of this machine started
        with it, and this machine's shim is of no use to an ARM program."""
        if not self.shim:
            raise MissingBuild(f"no test shim is named for the {self.arch} game")
        start = self.copy()
        start.env["QEMU_SET_ENV"] = f"LD_PRELOAD={self.shim}"
        return start

    def with_pictures(self, skip=None, replace=None):
        folder = tempfile.mkdtemp(prefix="kelvora-arm-pictures-")
        fill_pictures(folder, self.cwd, skip, replace)
        return self.copy(cwd=folder, scratch=folder)

    def without_window(self):
        return dict(NO_WINDOW_ENV)


class ArmTest(WindowTest):
    """One X server for the class, and the architecture's package unpacked
    for it; the game started under qemu from the package's pictures."""

    ARCH = "arm64"

    @classmethod
    def setUpClass(cls):
        cls.arm = ArmBuild(cls.ARCH)
        # Each fails, saying what is missing.
        deb, cls.shim, cls.emulator = cls.arm.deb, cls.arm.shim, cls.arm.emulator
        super().setUpClass()
        cls.package = cls.enterClassContext(Unpacked(deb))

    def start_kind(self):
        return Qemu(self.ARCH, self.emulator, self.package.game, self.package.pictures,
                    self.shim)
