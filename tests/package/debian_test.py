"""The Debian package, as a distribution builds, checks, installs and
removes it: built with dpkg-buildpackage from a clean copy of the tree,
passed through lintian, its metadata through the desktop and AppStream
validators and composer, installed with apt-get, played in a real window,
and purged without a trace. Installing needs root (or sudo without a
password), as it does for a packager."""
import contextlib
import fcntl
import glob
import gzip
import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

from kit.build import build
from kit.cases import WindowTest
from kit.checks import EndingChecks, PlayChecks, WindowIconChecks
from kit.facts import APP_ID, CAPTION, NO_PICTURE, PICTURES, SOURCE, WM_CLASS
from kit.game import running
from kit.pixels import bricks_standing
from kit.procs import offline
from kit.starts import Installed

VERSION = build().version
# The packages' own: the game's version and Debian's revision.
PACKAGE_VERSION = build().package_version


def as_root(*command):
    prefix = [] if os.geteuid() == 0 else ["sudo", "-n"]
    return subprocess.run(prefix + list(command), capture_output=True, text=True, timeout=300,
                          env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


class Package:
    """The package, built as a maintainer builds it from the release's
    files (scripts/release.sh --source: the source tarball as the orig, the
    Debian source package of the tracked files as they are), with no
    network: unpacked with dpkg-source, built with dpkg-buildpackage, its
    unit tests run. Built once for all the classes here, which may run side
    by side: kept in the build folder for the tree as it is, and built again
    when a tracked file changes."""

    work = tree = deb = changes = dsc = unpacked = None


def tracked_files():
    return [name for name in subprocess.run(
        ["git", "-C", SOURCE, "ls-files", "-z"], check=True,
        capture_output=True).stdout.decode().split("\0") if name]


def build_package(work):
    def run(*command, cwd=work, timeout=300):
        done = subprocess.run(command, cwd=cwd, capture_output=True, text=True,
                              timeout=timeout)
        if done.returncode != 0:
            raise AssertionError(f"{' '.join(command)} failed:\n" + done.stdout[-3000:] +
                                 done.stderr[-3000:])

    run("bash", os.path.join(SOURCE, "scripts", "release.sh"), "--source", work)
    run("dpkg-source", "-x", f"kelvora_{PACKAGE_VERSION}.dsc", f"kelvora-{VERSION}")
    run(*offline("dpkg-buildpackage", "-us", "-uc"),
        cwd=os.path.join(work, f"kelvora-{VERSION}"), timeout=900)


def setUpModule():
    digest = hashlib.sha256()
    for name in tracked_files():
        digest.update(name.encode() + b"\0")
        with open(os.path.join(SOURCE, name), "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    cache = os.path.join(build().folder, "package")
    os.makedirs(cache, exist_ok=True)
    Package.work = os.path.join(cache, digest.hexdigest()[:16])
    with open(cache + ".lock", "w") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        if not os.path.exists(os.path.join(Package.work, "complete")):
            for old in os.listdir(cache):
                shutil.rmtree(os.path.join(cache, old), ignore_errors=True)
            os.makedirs(Package.work)
            build_package(Package.work)
            open(os.path.join(Package.work, "complete"), "w").close()
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True).stdout.strip()
    Package.deb = os.path.join(Package.work, f"kelvora_{PACKAGE_VERSION}_{arch}.deb")
    Package.changes = os.path.join(Package.work, f"kelvora_{PACKAGE_VERSION}_{arch}.changes")
    Package.dsc = os.path.join(Package.work, f"kelvora_{PACKAGE_VERSION}.dsc")
    Package.tree = os.path.join(Package.work, f"kelvora-{VERSION}")
    Package.unpacked = tempfile.mkdtemp(prefix="kelvora-deb-unpacked-")
    unittest.addModuleCleanup(shutil.rmtree, Package.unpacked, True)
    subprocess.run(["dpkg-deb", "-x", Package.deb, Package.unpacked], check=True)


@contextlib.contextmanager
def the_system():
    """The one system there is, held from before the package goes in until
    it has been purged again: another class, or the test command of another
    clone on this machine, waits here meanwhile, and this one for it."""
    lock = os.open(os.path.join(tempfile.gettempdir(), "kelvora-system-package.lock"),
                   os.O_RDONLY | os.O_CREAT, 0o666)
    try:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield
    finally:
        os.close(lock)


def install():
    installed = as_root("apt-get", "-o", "DPkg::Lock::Timeout=300", "install", "-y",
                        "--no-install-recommends", Package.deb)
    if installed.returncode != 0:
        raise AssertionError(installed.stdout + installed.stderr)


def purge():
    return as_root("apt-get", "-o", "DPkg::Lock::Timeout=300", "purge", "-y", "kelvora")


class DebianPackageTest(unittest.TestCase):
    COST = 200
    @classmethod
    def setUpClass(cls):
        cls.work, cls.deb = Package.work, Package.deb
        cls.changes, cls.unpacked, cls.dsc = Package.changes, Package.unpacked, Package.dsc

    def test_lintian_finds_no_error_and_no_warning(self):
        # The upload as a whole, and each of its parts on its own: the
        # source package, the Debian package.
        with open(self.changes) as f:
            listed = [line.split()[-1] for line in f.read().split("\nFiles:\n")[1].splitlines()
                      if line.startswith(" ")]
        for part in (self.dsc, self.deb):
            self.assertIn(os.path.basename(part), listed)
        for checked in (self.changes, self.dsc, self.deb):
            with self.subTest(os.path.basename(checked)):
                result = subprocess.run(["lintian", "--pedantic", "--fail-on", "error,warning",
                                         checked], capture_output=True, text=True, timeout=600)
                report = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
                self.assertEqual(report, [], result.stdout)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_the_game_is_built_with_every_hardening(self):
        game = os.path.join(self.unpacked, "usr/libexec/kelvora/kelvora")

        def readelf(*flags):
            return subprocess.run(["readelf", "-W", *flags, game], capture_output=True,
                                  text=True, check=True).stdout

        header, dynamic, segments = readelf("-h"), readelf("-d"), readelf("-l")
        symbols = readelf("--dyn-syms")
        self.assertRegex(header, r"Type:\s+DYN", "not a position-independent executable")
        self.assertRegex(dynamic, r"\(FLAGS(_1)?\)\s+Flags:.*\bNOW\b", "no immediate binding")
        self.assertIn("GNU_RELRO", segments, "no read-only relocations")
        self.assertNotRegex(segments, r"GNU_STACK.*RWE", "an executable stack")
        self.assertIn("__stack_chk_fail", symbols, "no stack protector")

    def test_depends_names_every_library_the_game_links(self):
        # What dpkg-shlibdeps finds for the packaged binary, against the
        # package's Depends: each must be there, whatever a hand wrote.
        tree = Package.tree
        found = subprocess.run(["dpkg-shlibdeps", "-O", "-e",
                                os.path.join(self.unpacked, "usr/libexec/kelvora/kelvora")],
                               cwd=tree, capture_output=True, text=True, check=True).stdout
        needed = {alt.split()[0] for dep in found.split("=", 1)[1].split(",")
                  for alt in dep.split("|")[:1] if alt.strip()}
        depends = subprocess.run(["dpkg-deb", "-f", self.deb, "Depends"], capture_output=True,
                                 text=True, check=True).stdout
        listed = {alt.strip().split()[0] for dep in depends.split(",") for alt in dep.split("|")}
        self.assertTrue({"libsdl1.2debian", "libsdl-image1.2"} <= needed, needed)
        self.assertEqual(sorted(needed - listed), [], depends)

    def test_games_layout(self):
        for path in ["usr/games/kelvora", "usr/libexec/kelvora/kelvora",
                     f"usr/share/applications/{APP_ID}.desktop",
                     f"usr/share/metainfo/{APP_ID}.metainfo.xml",
                     "usr/share/man/man6/kelvora.6.gz",
                     f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
                     "usr/share/doc/kelvora/copyright"] + \
                [f"usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in (48, 64, 128, 256)] + \
                ["usr/share/games/kelvora/" + p for p in PICTURES]:
            self.assertTrue(os.path.isfile(os.path.join(self.unpacked, path)), path)
        # The manual page names the files where the package puts them.
        with gzip.open(os.path.join(self.unpacked, "usr/share/man/man6/kelvora.6.gz"), "rt") as f:
            page = f.read()
        for path in ("/usr/games/kelvora", "/usr/libexec/kelvora/kelvora",
                     "/usr/share/games/kelvora"):
            self.assertIn(f"\n.I {path}\n", page)

    def test_desktop_entry_and_metainfo_validate(self):
        share = os.path.join(self.unpacked, "usr", "share")
        desktop = subprocess.run(["desktop-file-validate",
                                  os.path.join(share, "applications", APP_ID + ".desktop")],
                                 capture_output=True, text=True)
        self.assertEqual((desktop.returncode, desktop.stdout + desktop.stderr), (0, ""))
        meta = subprocess.run(["appstreamcli", "validate", "--no-net", "--no-color",
                               os.path.join(share, "metainfo", APP_ID + ".metainfo.xml")],
                              capture_output=True, text=True)
        self.assertEqual(meta.returncode, 0, meta.stdout)
        problems = [line for line in meta.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(problems, [], meta.stdout)

    def test_software_catalogue_lists_the_game_with_its_icon(self):
        out = tempfile.mkdtemp(prefix="kelvora-catalogue-")
        self.addCleanup(shutil.rmtree, out, True)
        result = subprocess.run(["appstreamcli", "compose", "--no-net", "--no-color",
                                 "--origin=kelvora", "--print-report=full",
                                 f"--result-root={out}", self.unpacked],
                                capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn("icon-not-found", result.stdout)
        [catalogue] = glob.glob(os.path.join(out, "**", "kelvora.xml.gz"), recursive=True)
        with gzip.open(catalogue, "rt") as f:
            xml = f.read()
        self.assertIn(f"<id>{APP_ID}</id>", xml)
        self.assertIn('<icon type="cached" width="64" height="64">', xml)
        self.assertIn("<binary>kelvora</binary>", xml)
        icons = glob.glob(os.path.join(out, "**", "64x64", APP_ID + ".png"), recursive=True)
        self.assertEqual(len(icons), 1, "the catalogue has no 64 pixel icon")

    def test_installs_plays_and_purges_without_a_trace(self):
        with the_system():
            self.install_play_and_purge()

    def install_play_and_purge(self):
        install()
        try:
            files = subprocess.run(["dpkg-query", "-L", "kelvora"], capture_output=True,
                                   text=True, check=True).stdout.split("\n")
            version = subprocess.run(["kelvora", "--version"], capture_output=True, text=True,
                                     env=dict(os.environ, PATH="/usr/games:/usr/bin:/bin"))
            self.assertEqual(version.stdout, f"kelvora {VERSION}\n")
            with running(Installed("/usr/games/kelvora")) as game:
                self.assertEqual(game.caption(), CAPTION)
                self.assertEqual(len(bricks_standing(game.screenshot())), 12)
                # The desktop entry's StartupWMClass matches the window.
                wm_class = subprocess.run(["xprop", "-id", game.window, "WM_CLASS"],
                                          env=game.env, capture_output=True, text=True)
                self.assertIn(f'"{WM_CLASS}"', wm_class.stdout)
                self.assertEqual(game.close(), 0)
        finally:
            purged = purge()
        self.assertEqual(purged.returncode, 0, purged.stdout + purged.stderr)
        left = [f for f in files if f and os.path.exists(f) and not os.path.isdir(f)]
        self.assertEqual(left, [])
        for folder in ("/usr/share/games/kelvora", "/usr/libexec/kelvora", "/usr/share/doc/kelvora"):
            self.assertFalse(os.path.exists(folder), folder)
        status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "kelvora"],
                                capture_output=True, text=True)
        self.assertNotIn("installed", status.stdout.replace("not-installed", ""))


class PackagedGameTest(PlayChecks, EndingChecks, WindowIconChecks, WindowTest):
    """The game the package installs, started as a player starts it: the
    checks every platform's game passes."""

    COST = 200

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.enterClassContext(the_system())
        install()
        cls.addClassCleanup(purge)

    def start_kind(self):
        return Installed("/usr/games/kelvora")


class AutopkgtestSmokeTest(unittest.TestCase):
    """The package's own test (debian/tests/), as autopkgtest runs it from
    the unpacked source against the installed package: it passes on the
    package as built, and fails, saying so, on an installed package that
    lacks a picture."""

    COST = 40

    @classmethod
    def setUpClass(cls):
        with open(os.path.join(Package.tree, "debian", "tests", "control")) as f:
            fields = dict(line.split(":", 1) for line in f.read().splitlines()
                          if line and not line.startswith((" ", "#")))
        cls.command = fields["Test-Command"].strip()
        cls.enterClassContext(the_system())
        install()
        cls.addClassCleanup(purge)

    def smoke(self):
        return subprocess.run(["sh", "-c", self.command], cwd=Package.tree, capture_output=True,
                              text=True, timeout=300)

    def test_passes_on_the_installed_package(self):
        result = self.smoke()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("a close request ended it with status 0", result.stdout)
        for picture in PICTURES:
            self.assertIn(f"without {picture}: status 2", result.stdout)

    def test_fails_on_an_installed_package_without_a_picture(self):
        picture = os.path.join("/usr/share/games/kelvora", PICTURES[1])
        moved = as_root("mv", picture, picture + ".aside")
        self.assertEqual(moved.returncode, 0, moved.stderr)
        try:
            result = self.smoke()
        finally:
            back = as_root("mv", picture + ".aside", picture)
        self.assertEqual(back.returncode, 0, back.stderr)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("FAIL: the game ended with status 2 before its window opened", result.stdout)
        self.assertIn(NO_PICTURE.launcher.format(folder="/usr/share/games/kelvora"), result.stdout)


if __name__ == "__main__":
    unittest.main()
