"""Windows programs under Wine for the tests: a Wine prefix of the test's
own, made once and thrown away after, and the game started from a folder
of its own as a player starts kelvora.exe."""
import os
import shutil
import subprocess
import tempfile

from .facts import HEIGHT, WIDTH
from .game import fill_pictures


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
        """A Windows command run to its end: status, output, errors."""
        result = subprocess.run(["wine", *argv], cwd=cwd or self.folder,
                                env=dict(self.env, **(env or {})), capture_output=True,
                                text=True, errors="replace", timeout=timeout)
        return result.returncode, result.stdout, result.stderr

    def drive_c(self, *parts):
        return os.path.join(self.folder, "drive_c", *parts)

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=60)
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class Wine:
    """kelvora.exe started from its own folder, where it finds its pictures,
    in a prefix; the window it shows has Wine's frame around the game."""

    framed = True

    def __init__(self, prefix, folder, exe="kelvora.exe"):
        self.prefix = prefix
        self.exe = exe
        self.argv = ["wine", exe]
        self.cwd = folder
        self.env = dict(prefix.env)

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


def client_area(shot):
    """The game's 480 by 640 pixels in a shot of a window with Wine's frame:
    borders alike on three sides, the title bar above."""
    w, h = shot.size
    side = (w - WIDTH) // 2
    return shot.crop((side, h - HEIGHT - side, side + WIDTH, h - side))
