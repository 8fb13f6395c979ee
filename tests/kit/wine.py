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

from .facts import CAPTION, HEIGHT, WIDTH
from .cases import WindowTest, require_build
from .game import fill_pictures

# The tests' probe of windows (tests/windows/windows_probe.c), built with the
# Windows tools: it starts the game and reads its status, and reads and
# presses the windows a player sees.
PROBE = os.environ.get("KELVORA_WINDOWS_PROBE", "")
TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class WindowsBuild:
    """The Windows build that the test command names for the suites: its
    folder, the game's folder as the zip holds it, the zip, the installer."""

    def __init__(self):
        self.root = os.environ.get("KELVORA_WINDOWS_BUILD", "")
        self.version = os.environ.get("KELVORA_VERSION", "")
        self.folder = os.path.join(self.root, "Kelvora")
        self.zip = os.path.join(self.root, f"kelvora-{self.version}-windows-x86_64.zip")
        self.setup = os.path.join(self.root, f"kelvora-{self.version}-windows-x86_64-setup.exe")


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

    def drive_c(self, *parts):
        return os.path.join(self.folder, "drive_c", *parts)

    def windows_path(self, path):
        """A Unix path as Windows programs in the prefix see it."""
        _, out, _ = self.run(["winepath", "-w", path])
        return out.strip()

    def probe(self, *args, timeout=120):
        """The probe's output, or None where the window or button is not there."""
        status, out, err = self.run([PROBE, *args], timeout=timeout)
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


class Wine:
    """kelvora.exe started from its own folder, where it finds its pictures,
    in a prefix (or from any folder, given the program's path as exe); the
    window it shows has Wine's frame around the game. The status is the
    one the game ends with on the Windows side (kit/wine_run.py says why),
    and a failure's message box is read and closed whenever it shows one
    (see watch)."""

    framed = True

    def __init__(self, prefix, folder, exe="kelvora.exe"):
        self.prefix = prefix
        self.exe = exe
        self.argv = [sys.executable, "-m", "kit.wine_run", PROBE, exe] if PROBE else ["wine", exe]
        self.cwd = folder
        self.env = dict(prefix.env, PYTHONPATH=TESTS)

    def with_pictures(self, skip=None, replace=None):
        """The same start from a copy of the game's folder with one picture
        left out or some replaced; its scratch folder is the caller's to
        remove."""
        folder = tempfile.mkdtemp(prefix="kelvora-win-")
        for name in os.listdir(self.cwd):
            if os.path.isfile(os.path.join(self.cwd, name)):
                shutil.copy(os.path.join(self.cwd, name), folder)
        fill_pictures(folder, self.cwd, skip, replace)
        start = Wine(self.prefix, folder, self.exe)
        start.scratch = folder
        return start

    def without_window(self):
        """No display for Wine to open the window on."""
        return {"DISPLAY": None}

    @staticmethod
    def is_box(server, window):
        """Whether a window with the game's name is a message box: smaller
        than the game's."""
        shape = server.xdotool("getwindowgeometry", "--shell", window).stdout
        size = dict(line.split("=", 1) for line in shape.split() if "=" in line)
        return int(size.get("WIDTH", WIDTH)) < WIDTH

    def box(self, game):
        """The game's message box on screen, or None."""
        for window in game.server.xdotool("search", "--onlyvisible", "--name",
                                          f"^{CAPTION}$").stdout.split():
            if self.is_box(game.server, window):
                return window
        return None

    def watch(self, game):
        """Reads and closes the game's message box, if it shows one, as a
        player would, whatever the test waits for meanwhile: game.message
        holds its text once it is closed."""
        if not PROBE:
            return

        def answer():
            try:
                while game.proc.poll() is None and not getattr(game, "stopped", False):
                    if self.box(game):
                        text = self.prefix.probe("answer", CAPTION, "30")
                        if text is not None:
                            game.message = text.strip()
                            return
                    time.sleep(0.1)
            except Exception as e:  # the test goes on and says what it sees
                game.message = f"the box could not be read: {e}"
        game.watcher = threading.Thread(target=answer, daemon=True)
        game.watcher.start()


def client_area(shot):
    """The game's 480 by 640 pixels in a shot of a window with Wine's frame:
    borders alike on three sides, the title bar above."""
    w, h = shot.size
    side = (w - WIDTH) // 2
    return shot.crop((side, h - HEIGHT - side, side + WIDTH, h - side))


class WineTest(WindowTest):
    """One X server and one Wine prefix for the class; kelvora.exe started
    from the game's folder as the zip holds it, as a player starts it."""

    BUILD = WindowsBuild()
    # What the suite needs of the build, beyond the game's folder.
    NEEDS = ()

    @classmethod
    def setUpClass(cls):
        require_build("KELVORA_WINDOWS_BUILD", cls.BUILD.folder, PROBE,
                      *(getattr(cls.BUILD, need) for need in cls.NEEDS))
        super().setUpClass()
        cls.prefix = cls.enterClassContext(WinePrefix(cls.server))

    def start_kind(self):
        return Wine(self.prefix, self.BUILD.folder)
