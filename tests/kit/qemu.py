"""The game built for Linux on ARM (scripts/arm.sh), run here under
qemu-user: the program from the architecture's package, started from the
package's pictures as its launcher starts it, with the architecture's own
loader and libraries from Debian's multiarch. qemu is called by name, not
through binfmt_misc, which the machine need not have."""
import os
import shutil
import subprocess
import tempfile

from .cases import WindowTest, require_build
from .game import fill_pictures

# The qemu-user that runs each architecture's programs.
QEMU = {"arm64": "qemu-aarch64-static", "armhf": "qemu-arm-static"}
# What readelf says of a program of each architecture.
MACHINE = {"arm64": "AArch64", "armhf": "ARM"}
LOADER = {"arm64": "/lib/ld-linux-aarch64.so.1", "armhf": "/lib/ld-linux-armhf.so.3"}


class ArmBuild:
    """What scripts/arm.sh wrote for one architecture, in the folder that the
    test command names for the suites: the package with its .changes, and
    the test build with the tools and the test shim built for ARM."""

    def __init__(self, arch):
        self.arch = arch
        self.root = os.environ.get("KELVORA_ARM_BUILD", "")
        self.version = os.environ.get("KELVORA_VERSION", "")
        self.deb = os.path.join(self.root, f"kelvora_{self.version}_{arch}.deb")
        self.changes = os.path.join(self.root, f"kelvora_{self.version}_{arch}.changes")
        self.tests = os.path.join(self.root, f"tests-{arch}")
        self.shim = os.path.join(self.tests, "tests", "libkelvora_test_shim.so")
        self.paths = os.path.join(self.tests, "kelvora_paths")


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


class Qemu:
    """The ARM game under qemu-user, started from a folder of pictures as the
    launcher starts it, with the silent sound driver that the launcher
    gives it (the game makes no sound). preload_env() is how the test shim
    built for ARM reaches the game: qemu sets QEMU_SET_ENV's variables in
    the game's environment alone, where an LD_PRELOAD of the test's own
    would reach every program of this machine that it starts, and the
    machine's shim is of no use to an ARM program."""

    framed = False

    def __init__(self, arch, binary, cwd, shim=None):
        self.arch = arch
        self.binary = binary
        self.shim = shim
        self.argv = [QEMU[arch], binary]
        self.cwd = cwd
        self.env = {"SDL_AUDIODRIVER": "dummy"}

    def preload_env(self):
        return {"QEMU_SET_ENV": f"LD_PRELOAD={self.shim}"}

    def with_pictures(self, skip=None, replace=None):
        """The same start from a scratch folder of pictures, one left out or
        some replaced; its scratch folder is the caller's to remove."""
        folder = tempfile.mkdtemp(prefix="kelvora-arm-pictures-")
        fill_pictures(folder, self.cwd, skip, replace)
        start = Qemu(self.arch, self.binary, folder, self.shim)
        start.scratch = folder
        return start

    def without_window(self):
        return {"SDL_VIDEODRIVER": "no-such-driver"}


class ArmTest(WindowTest):
    """One X server for the class, and the architecture's package unpacked
    for it; the game started under qemu from the package's pictures."""

    ARCH = "arm64"

    @classmethod
    def setUpClass(cls):
        cls.build = ArmBuild(cls.ARCH)
        require_build("KELVORA_ARM_BUILD", cls.build.deb, cls.build.shim)
        super().setUpClass()
        cls.package = cls.enterClassContext(Unpacked(cls.build.deb))

    def start_kind(self):
        return Qemu(self.ARCH, self.package.game, self.package.pictures, self.build.shim)
