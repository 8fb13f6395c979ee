"""One run of the game on a private display, however it is started: the
built binary, the installed launcher, a command such as the README's. Every
wait is bounded, and everything started here is stopped again."""
import contextlib
import io
import os
import shutil
import signal
import subprocess
import tempfile
import time

from PIL import Image

from .display import XServer
from .facts import ASSETS, CAPTION, PICTURES

GAME = os.environ.get("KELVORA_GAME", "")
SHIM = os.environ.get("KELVORA_SHIM", "")


class Built:
    """The built game, started from a folder of pictures (the game's own by
    default), under a wrapper such as valgrind if one is given."""

    def __init__(self, binary=None, cwd=ASSETS, wrap=()):
        self.argv = [*wrap, binary or GAME]
        self.cwd = cwd
        self.env = {}


class Installed:
    """An installed launcher, started from any folder, as a player starts it."""

    def __init__(self, launcher, cwd="/", args=()):
        self.argv = [launcher, *args]
        self.cwd = cwd
        self.env = {}


class Command:
    """Any command that ends up running the game, such as the README's."""

    def __init__(self, argv, cwd="/", env=None):
        self.argv = list(argv)
        self.cwd = cwd
        self.env = dict(env or {})


class Game:
    """One run of the game on a given X server."""

    def __init__(self, server, start=None, env=None, preload=False):
        self.server = server
        self.start = start or Built()
        self.env = dict(server.env)
        self.env.update(self.start.env)
        for name, value in (env or {}).items():
            if value is None:
                self.env.pop(name, None)  # left unset
            else:
                self.env[name] = value
        if preload:
            self.env["LD_PRELOAD"] = SHIM
        self.proc = subprocess.Popen(self.start.argv, cwd=self.start.cwd, env=self.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                     start_new_session=True)
        self.window = None

    def wait_window(self, timeout=60):
        """Waits for the game's window; None if the game ended first."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.proc.poll() is not None:
                return None
            # One game at a time on a server: its caption finds it.
            # Only a window on screen: Wine names a hidden one of its own too.
            ids = self.server.xdotool("search", "--onlyvisible", "--name",
                                      "^" + CAPTION).stdout.split()
            if ids:
                self.window = ids[0]
                # Keys go where the pointer is: there is no window manager.
                self.server.xdotool("mousemove", "240", "320")
                return self.window
            time.sleep(0.1)
        raise AssertionError("the game's window did not appear")

    def caption(self):
        return self.server.xdotool("getwindowname", self.window).stdout.strip()

    def wait_caption(self, pattern, timeout):
        """The caption once it matches pattern (a compiled regex)."""
        deadline = time.time() + timeout
        text = ""
        while time.time() < deadline:
            text = self.caption()
            if pattern.fullmatch(text):
                return text
            time.sleep(0.1)
        raise AssertionError(f"caption {text!r} never matched {pattern.pattern!r}")

    def screenshot(self):
        """The game's window as shown; within its frame where the start draws
        one (Wine's)."""
        png = subprocess.run(["import", "-window", self.window, "png:-"], env=self.env,
                             capture_output=True, timeout=20, check=True).stdout
        shot = Image.open(io.BytesIO(png)).convert("RGB")
        if getattr(self.start, "framed", False):
            from .wine import client_area
            shot = client_area(shot)
        return shot

    def key(self, *keys):
        self.server.xdotool("key", *keys)

    def keydown(self, key):
        self.server.xdotool("keydown", key)

    def keyup(self, key):
        self.server.xdotool("keyup", key)

    def focus(self):
        """Gives the game's window the keyboard focus."""
        self.server.set_focus(self.window)

    def close(self, timeout=30):
        """One close request, as one click on the close button; the exit
        status."""
        self.close_request()
        return self.wait(timeout)

    def close_request(self):
        self.server.close_request(self.window)

    def signal(self, sig):
        os.kill(self.proc.pid, sig)

    def wait(self, timeout=30):
        """The exit status; a game that does not end in time is killed and fails."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("the game did not end in time")

    def output(self, timeout=30):
        """What the game printed, once it has ended. Whatever it left running
        with its output still open is stopped after timeout."""
        try:
            return self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill_group()
            return self.proc.communicate()

    def kill_group(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except OSError:
            pass

    def kill(self):
        """The game and all that it started, stopped, and its output closed
        (what it has not said by now is not read)."""
        self.kill_group()
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for pipe in (self.proc.stdout, self.proc.stderr):
            if pipe is not None and not pipe.closed:
                pipe.close()


@contextlib.contextmanager
def running(start=None, server=None, env=None, preload=False, window=True, timeout=60):
    """The game started on a display, its window open unless window is
    false; a private display unless one is given. Both are stopped at the
    end of the with block, whatever happened in it."""
    own = server is None
    server = server or XServer()
    try:
        game = Game(server, start, env=env, preload=preload)
        try:
            if window:
                if game.wait_window(timeout) is None:
                    raise AssertionError("the game ended before its window appeared: "
                                         + repr(game.output()))
                # The opening picture is shown right after the caption is
                # set: give the first flip a moment.
                time.sleep(0.5)
            yield game
        finally:
            game.kill()
    finally:
        if own:
            server.stop()


def asset_copy(skip=None, replace=None):
    """A scratch folder with the pictures, one of them left out or replaced."""
    folder = tempfile.mkdtemp(prefix="kelvora-pictures-")
    for name in PICTURES:
        if name == skip:
            continue
        target = os.path.join(folder, name)
        if replace and name in replace:
            with open(target, "wb") as f:
                f.write(replace[name])
        else:
            shutil.copy(os.path.join(ASSETS, name), target)
    return folder
