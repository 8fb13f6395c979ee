"""Plays the built game in a real X window: an Xvfb server of its own, keys
through xdotool (XTEST), screenshots read pixel by pixel, the caption read
back from the window. Every wait is bounded, and everything started here is
stopped again, whatever the test did."""
import io
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from PIL import Image
from Xlib import X, display as xdisplay, protocol

GAME = os.environ.get("KELVORA_GAME", "")
SHIM = os.environ.get("KELVORA_SHIM", "")
SOURCE = os.environ.get("KELVORA_SOURCE", os.path.abspath(os.path.join(__file__, "..", "..", "..")))
ASSETS = os.path.join(SOURCE, "assets")
PICTURES = ("universe.jpg", "board.png", "ball.png", "brick.png")
CYAN = (0, 255, 255)


def picture(name):
    return Image.open(os.path.join(ASSETS, name)).convert("RGB")


class XServer:
    """An Xvfb display of its own; -noreset keeps it up between clients."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "800x800x24", "-noreset",
             "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.time() + 20
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n") and time.time() < deadline:
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name, SDL_AUDIODRIVER="dummy")
        self.env.pop("SDL_VIDEODRIVER", None)
        while time.time() < deadline:
            if subprocess.run(["xdpyinfo"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                return
            time.sleep(0.1)
        self.stop()
        raise RuntimeError("Xvfb does not answer")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=20)


class Game:
    """One run of the game on a given X server."""

    def __init__(self, server, command=None, cwd=ASSETS, env=None, preload=False):
        self.server = server
        self.env = dict(server.env)
        if env:
            self.env.update(env)
        if preload:
            self.env["LD_PRELOAD"] = SHIM
        self.proc = subprocess.Popen(command or [GAME], cwd=cwd, env=self.env,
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
            ids = self.server.xdotool("search", "--name", "^Kelvora").stdout.split()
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
        deadline = time.time() + timeout
        text = ""
        while time.time() < deadline:
            text = self.caption()
            if re.fullmatch(pattern, text):
                return text
            time.sleep(0.1)
        raise AssertionError(f"caption {text!r} never matched {pattern!r}")

    def screenshot(self):
        png = subprocess.run(["import", "-window", self.window, "png:-"], env=self.env,
                             capture_output=True, timeout=20, check=True).stdout
        return Image.open(io.BytesIO(png)).convert("RGB")

    def key(self, *keys):
        self.server.xdotool("key", *keys)

    def keydown(self, key):
        self.server.xdotool("keydown", key)

    def keyup(self, key):
        self.server.xdotool("keyup", key)

    def close(self, timeout=30):
        """One close request, as one click on the close button; the exit
        status."""
        self.close_request()
        return self.wait(timeout)

    def close_request(self):
        """What a window manager sends when the player clicks close."""
        d = xdisplay.Display(self.server.name)
        try:
            win = d.create_resource_object("window", int(self.window))
            wm_protocols = d.intern_atom("WM_PROTOCOLS")
            wm_delete = d.intern_atom("WM_DELETE_WINDOW")
            msg = protocol.event.ClientMessage(window=win, client_type=wm_protocols,
                                               data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
            win.send_event(msg, event_mask=X.NoEventMask)
            d.sync()  # a round trip: the server has taken the request before we hang up
        finally:
            d.close()

    def signal(self, sig):
        os.kill(self.proc.pid, sig)

    def wait(self, timeout=30):
        """The exit status; a game that does not end in time is killed and fails."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("the game did not end in time")

    def output(self):
        out, err = self.proc.communicate()
        return out, err

    def kill(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except OSError:
                pass
            self.proc.kill()
            self.proc.wait()


def asset_copy(skip=None, replace=None):
    """A scratch folder with the pictures, one of them left out or replaced."""
    folder = tempfile.mkdtemp(prefix="kelvora-e2e-")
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


# Reading the picture -------------------------------------------------------

def near(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def paddle_x(shot, board=None):
    """Left edge of the paddle on its middle row, or None if not visible."""
    board = board or picture("board.png")
    left = board.getpixel((0, 10))
    right = board.getpixel((99, 10))
    for x in range(0, 381):
        if shot.getpixel((x, 590)) == left and shot.getpixel((x + 99, 590)) == right \
                and shot.getpixel((x + 50, 590)) == board.getpixel((50, 10)):
            return x
    return None


def brick_places():
    return [(80 + 80 * j, 100 + 40 * i) for i in range(3) for j in range(4)]


def bricks_standing(shot, brick=None):
    brick = brick or picture("brick.png")
    probes = [(40, 20), (0, 0), (79, 39), (10, 30)]
    return [(x, y) for x, y in brick_places()
            if all(shot.getpixel((x + px, y + py)) == brick.getpixel((px, py))
                   for px, py in probes)]


def ball_centre(shot, ball=None):
    """The ball's centre, found by the 3 by 3 pixels around the middle of its
    picture; None when they are not in view (under a brick, or gone)."""
    ball = ball or picture("ball.png")
    patch = [((dx, dy), ball.getpixel((10 + dx, 10 + dy))) for dx in (-1, 0, 1) for dy in (-1, 0, 1)]
    middle = ball.getpixel((10, 10))
    w, h = shot.size
    px = shot.load()
    for y in range(1, h - 1):
        for x in range(1, w - 1):
            if px[x, y] == middle and all(px[x + dx, y + dy] == c for (dx, dy), c in patch):
                return x, y
    return None


# Reading what the game drew ----------------------------------------------

BACKGROUND, PADDLE, BALL, BRICK, OTHER = "background", "paddle", "ball", "brick", "other"


def blit_kind(words):
    """What a blit of the draw log drew, told by the source's size and clip."""
    sw, sh, cx, cy, cw, ch = (int(w) for w in words[:6])
    if (sw, sh, cw) == (480, 640, -1):
        return BACKGROUND
    if (cx, cy, cw, ch) == (0, 0, 100, 20):
        return PADDLE
    if (sw, sh, cw) == (20, 20, -1):
        return BALL
    if (sw, sh, cw) == (80, 40, -1):
        return BRICK
    return OTHER


def read_draw_log(path):
    """The frames in the test shim's draw log (KELVORA_SHIM_DRAW_LOG), first
    the opening picture: for each SDL_Flip, the list of (kind, x, y) drawn
    onto the display since the last one, in drawing order."""
    frames, current = [], []
    with open(path) as f:
        for line in f:
            words = line.split()
            if words == ["flip"]:
                frames.append(current)
                current = []
            elif words and words[0] == "blit" and len(words) == 9:
                current.append((blit_kind(words[1:]), int(words[7]), int(words[8])))
    return frames


def replay_lines(frames):
    """The frames after the opening picture as the replay tool reads them:
    paddle x, ball centre, bricks in drawing order."""
    lines = []
    for frame in frames[1:]:
        paddle = [(x, y) for kind, x, y in frame if kind == PADDLE]
        ball = [(x + 10, y + 10) for kind, x, y in frame if kind == BALL]
        bricks = [(x, y) for kind, x, y in frame if kind == BRICK]
        if len(paddle) != 1 or len(ball) != 1:
            raise AssertionError(f"a frame without one paddle and one ball: {frame}")
        lines.append(" ".join(str(v) for v in
                              [paddle[0][0], *ball[0], len(bricks), *sum(bricks, ())]))
    return "\n".join(lines) + "\n"
