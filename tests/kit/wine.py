"""Windows programs under Wine for the tests: a Wine prefix of the test's
own, made once and thrown away after, and the game started from a folder
of its own as a player starts kelvora.exe."""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from .build import MissingBuild, build
from .cases import WindowTest
from .facts import CAPTION, HEIGHT, WIDTH
from .starts import StartBase, fill_pictures

TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class WindowsBuild:
    """The Windows build that the desktop build names for the suites
    (scripts/windows.sh --with-tests writes it): its folder, the game's
    folder as the zip holds it, the zip, the installer, the build of its
    tools and unit tests and, in it, the tests' probe of windows
    (tests/windows/windows_probe.c), which starts the game and reads its
    status, and reads and presses the windows a player sees. Each is
    looked for as it is asked for: one that is not there fails."""

    def __init__(self, root=None):
        self.root = os.path.abspath(root) if root else build().windows_build
        self.version = build().version

    def path(self, *parts):
        path = os.path.join(self.root, *parts)
        if not os.path.exists(path):
            raise MissingBuild(f"the Windows build has no {path}: build it with "
                               f"KELVORA_WIN_BUILD_DIR={self.root} bash scripts/windows.sh "
                               "--with-tests")
        return path

    @property
    def folder(self):
        return self.path("Kelvora")

    @property
    def zip(self):
        return self.path(f"kelvora-{self.version}-windows-x86_64.zip")

    @property
    def setup(self):
        return self.path(f"kelvora-{self.version}-windows-x86_64-setup.exe")

    @property
    def tests(self):
        return self.path("tests")

    @property
    def probe(self):
        return self.path("tests", "kelvora_windows_probe.exe")


class WinePrefix:
    """A fresh Wine prefix for a display. Wine draws the windows' frames
    itself (no window manager to ask for), so that they go at once when a
    program ends."""

    def __init__(self, server):
        self.folder = tempfile.mkdtemp(prefix="kelvora-wine-")
        self.env = dict(server.env, WINEPREFIX=self.folder, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        try:
            self.run(["wineboot", "--init"], timeout=180)
            self.run(["reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                      "/d", "N", "/f"])
            # Until the prefix's own start-up is over, a program waits.
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=180)
        except Exception:
            self.stop()
            raise

    def run(self, argv, cwd=None, timeout=120, env=None):
        """A Windows command run to its end: status, output, errors.

        The output goes to files, not pipes: the first program that runs
        in a prefix starts its services (services.exe, explorer.exe,
        rpcss.exe, ...), which keep that program's output open for as long
        as any program runs there. Read through a pipe, a probe of an
        installer's window that happened to start them never came back."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            status = subprocess.run(["wine", *argv], cwd=cwd or self.folder,
                                    env=dict(self.env, **(env or {})), stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=err, timeout=timeout).returncode
            texts = []
            for f in (out, err):
                f.seek(0)
                texts.append(f.read().decode(errors="replace"))
        return status, *texts

    def wait_idle(self):
        """Waits until Wine's session in the prefix has ended, as it does by
        itself once no program of the test's runs there."""
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=180)

    def drive_c(self, *parts):
        return os.path.join(self.folder, "drive_c", *parts)

    def windows_path(self, path):
        """A Unix path as Windows programs in the prefix see it, or "" when
        winepath gives none.

        Now and then, with many programs starting at once on a busy
        machine, Wine ends one with status 1 before it has run a line of its
        own, as cmake/platform/wine-run.sh says: winepath, which always
        prints, is then asked again, twice at most."""
        for _ in range(3):
            _, out, err = self.run(["winepath", "-w", path])
            if out.strip() or err.strip():
                break
        return out.strip()

    def probe(self, *args, timeout=120):
        """The probe's output, or None where the window or button is not there."""
        status, out, err = self.run([WindowsBuild().probe, *args], timeout=timeout)
        if status not in (0, 1):
            raise AssertionError(f"windows_probe {args}: {status} {err}")
        return out.replace("\r", "") if status == 0 else None

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=60)
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def is_box(server, window):
    """Whether a window with the game's name is a message box: smaller than
    the game's."""
    shape = server.xdotool("getwindowgeometry", "--shell", window).stdout
    size = dict(line.split("=", 1) for line in shape.split() if "=" in line)
    return int(size.get("WIDTH", WIDTH)) < WIDTH


class BoxWatcher:
    """Reads and closes the game's message box, if it shows one, as a
    player would, whatever the test waits for meanwhile; message holds its
    text once it is closed."""

    def __init__(self, prefix, game):
        self.prefix = prefix
        self.game = game
        self.message = None
        self.thread = threading.Thread(target=self.answer, daemon=True)
        self.thread.start()

    def box(self):
        """The game's message box on screen, or None."""
        server = self.game.server
        for window in server.xdotool("search", "--onlyvisible", "--name",
                                     f"^{CAPTION}$").stdout.split():
            if is_box(server, window):
                return window
        return None

    def answer(self):
        try:
            while self.game.proc.poll() is None and not self.game.stopped:
                if self.box():
                    text = self.prefix.probe("answer", CAPTION, "30")
                    if text is not None:
                        self.message = text.strip()
                        return
                time.sleep(0.1)
        except Exception as e:  # the test goes on and says what it sees
            self.message = f"the box could not be read: {e}"

    def join(self, timeout):
        self.thread.join(timeout)


class Wine(StartBase):
    """kelvora.exe started from its own folder, where it finds its pictures,
    in a prefix (or from any folder, given the program's path as exe); the
    window it shows has Wine's frame around the game. The status is the
    one the game ends with on the Windows side (kit/wine_run.py says why),
    and a failure's message box is read and closed whenever it shows one
    (BoxWatcher)."""

    def __init__(self, prefix, folder, exe="kelvora.exe", windows=None):
        self.prefix = prefix
        self.exe = exe
        # The Windows build whose probe starts the game: the one the build
        # under test names, unless another is given.
        self.windows = windows or WindowsBuild()
        self.argv = [sys.executable, "-m", "kit.wine_run", self.windows.probe, exe]
        self.cwd = folder
        self.env = dict(prefix.env, PYTHONPATH=TESTS)

    def copied(self, prefix):
        """The same start from a scratch copy of the game's folder (the
        files beside the program; not the folders)."""
        folder = tempfile.mkdtemp(prefix=prefix)
        for name in os.listdir(self.cwd):
            if os.path.isfile(os.path.join(self.cwd, name)):
                shutil.copy(os.path.join(self.cwd, name), folder)
        return self.copy(cwd=folder, scratch=folder)

    def with_pictures(self, skip=None, replace=None):
        start = self.copied("kelvora-win-")
        fill_pictures(start.cwd, self.cwd, skip, replace)
        return start

    def under_shim(self):
        """From a copy of the game's folder whose SDL.dll is the test shim's
        stand-in (tests/shim/windows_shim.c), which hands every call on to
        SDL's own DLL beside it."""
        start = self.copied("kelvora-win-shim-")
        tests = self.windows.tests
        os.replace(os.path.join(start.cwd, "SDL.dll"), os.path.join(start.cwd, SDL_BESIDE_SHIM))
        shutil.copy(os.path.join(tests, "shim", "SDL.dll"), os.path.join(start.cwd, "SDL.dll"))
        return start

    def host_path(self, path):
        # Wine's drive Z: is the Unix root.
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def without_window(self):
        """No display for Wine to open the window on."""
        return {"DISPLAY": None}

    def is_game_window(self, server, window):
        return not is_box(server, window)

    def game_area(self, shot):
        """Within Wine's frame: borders alike on three sides, the title bar
        above."""
        w, h = shot.size
        side = (w - WIDTH) // 2
        return shot.crop((side, h - HEIGHT - side, side + WIDTH, h - side))

    def watch(self, game):
        return BoxWatcher(self.prefix, game)


# SDL's own DLL, renamed beside the shim's stand-in that takes its name.
SDL_BESIDE_SHIM = "kelvora_sdl.dll"


class WineTest(WindowTest):
    """One X server and one Wine prefix for the class; kelvora.exe started
    from the game's folder as the zip holds it, as a player starts it."""

    # What the suite needs of the build, beyond the game's folder and the
    # probe: attributes of WindowsBuild.
    NEEDS = ()

    @classmethod
    def setUpClass(cls):
        cls.build = WindowsBuild()
        for need in ("folder", "probe", *cls.NEEDS):
            getattr(cls.build, need)  # fails, saying what is missing
        super().setUpClass()
        cls.prefix = cls.enterClassContext(WinePrefix(cls.server))
        # The game's folder as the zip holds it, copied for the class: SDL
        # leaves its stdout.txt and stderr.txt where a game stopped from
        # outside ran, and the build's own folder is what other classes,
        # running beside this one, hold the release to.
        cls.folder = tempfile.mkdtemp(prefix="kelvora-win-game-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, True)
        shutil.copytree(cls.build.folder, cls.folder, dirs_exist_ok=True)

    def start_kind(self):
        return Wine(self.prefix, self.folder)

    def tearDown(self):
        displayless = any("DISPLAY" not in game.env for game in self.games)
        super().tearDown()
        # Wine's session in the prefix (its desktop, its services) is made by
        # the first program and kept by the next: after a game started with
        # no display, it has none, and the next test's game could not open
        # its window (status 1) until the session ended by itself, a few
        # seconds later, or longer on a busy machine.
        if displayless:
            self.prefix.wait_idle()
