"""One run of the game on a private display, however it is started (a
start kind of kit.starts). Every wait is bounded, and everything started
here is stopped again."""
import contextlib
import os
import shutil
import signal
import subprocess
import time


from .display import WindowGone, XServer
from .drawlog import new_log, read_captions, read_draw_log
from .facts import CAPTION
from .pixels import bricks_standing, paddle_x
from .procs import process_tree
from .starts import Built
# How long a test waits for what the game does at once on an idle machine:
# a bound for a machine that is slow or busy, never a measure of speed.
PATIENCE = 120


def until(probe, holds=bool, *, timeout=PATIENCE, interval=0.05, what="it", said=None):
    """Calls probe until holds(its value) is true (the value itself is true,
    unless holds is given), and gives that value; fails after timeout
    seconds, with what said() tells of the state then, if given."""
    deadline = time.time() + timeout
    while True:
        value = probe()
        if holds(value):
            return value
        if time.time() > deadline:
            raise AssertionError(f"waited {timeout} s for {what}"
                                 + (f": {said()!r}" if said else ""))
        time.sleep(interval)


class Game:
    """One run of the game on a given X server, started as start (a
    kit.starts.StartKind: the built game unless another is given). With
    preload, the test shim is in the game, for the KELVORA_SHIM_* settings
    in env; with frames too, the game's frames are logged for frames()
    and captions(), the game's own account of what it drew."""

    def __init__(self, server, start=None, env=None, preload=False, frames=False):
        self.server = server
        given = start or Built()
        self.start = given.under_shim() if preload or frames else given
        # A start made here for the shim (a copy of the game's folder under
        # Wine) goes with the game.
        self.own_scratch = self.start.scratch if self.start.scratch != given.scratch else None
        self.log = new_log("kelvora-frames-") if frames else None
        self.env = dict(server.env)
        self.env.update(self.start.env)
        if self.log:
            self.env["KELVORA_SHIM_DRAW_LOG"] = self.start.host_path(self.log)
        for name, value in (env or {}).items():
            if value is None:
                self.env.pop(name, None)  # left unset
            else:
                self.env[name] = value
        self.stopped = False
        self.window = None
        self.proc = subprocess.Popen(self.start.argv, cwd=self.start.cwd, env=self.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                     start_new_session=True)
        # What the start shows the player beside the game (a message box on
        # Windows), watched while the game runs; None where it shows nothing.
        self.watcher = self.start.watch(self)

    def find_window(self):
        """The game's window if it is on screen now, else None."""
        # Its caption finds it, on screen (Wine names a hidden one of its own
        # too), and the process that owns it is this game's: a window of a
        # game that just ended may linger a moment, and its id be taken by
        # the next window.
        ids = self.server.xdotool("search", "--onlyvisible", "--name",
                                  "^" + CAPTION).stdout.split()
        ours = process_tree(self.proc.pid)
        ids = [i for i in ids if self.server.window_pid(i) in ours]
        # Nor is a message box that the start shows beside it (Windows').
        ids = [i for i in ids if self.start.is_game_window(self.server, i)]
        if not ids:
            return None
        self.window = ids[0]
        # Keys go where the pointer is: there is no window manager.
        self.server.xdotool("mousemove", "240", "320")
        return self.window

    def wait_window(self, timeout=PATIENCE):
        """Waits for the game's window; None if the game ended first."""
        found = until(lambda: "ended" if self.proc.poll() is not None else self.find_window(),
                      timeout=timeout, interval=0.1, what="the game's window")
        return None if found == "ended" else found

    def drawn(self):
        """Whether the window shows a frame of the game yet: the caption is
        set before the first flip, so the window may be there before its
        picture is. The paddle, or a brick, in its place tells."""
        try:
            shot = self.screenshot()
        except WindowGone:
            return False  # the window went as the game ended, or as it was read
        return paddle_x(shot) is not None or bool(bricks_standing(shot))

    def wait_drawn(self, timeout=PATIENCE):
        """Waits until the window shows the game's picture, or the game ends."""
        until(lambda: self.proc.poll() is not None or self.drawn(), timeout=timeout,
              interval=0.1, what="the game's picture")

    def wait_drawn_or_end(self, timeout=PATIENCE):
        """True once the game shows its opening picture, False if it ends
        first."""
        def shown():
            if self.proc.poll() is not None:
                return "ended"
            if (self.window or self.find_window()) and self.drawn():
                return "drawn"
            return None
        return until(shown, timeout=timeout, interval=0.1,
                     what="the game's picture or its end") == "drawn"

    def caption(self):
        return self.server.xdotool("getwindowname", self.window).stdout.strip()

    def wait_caption(self, pattern, timeout=PATIENCE):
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
        one (Wine's). kit.WindowGone when the window is not there."""
        return self.start.game_area(self.server.window_image(self.window))

    def frames(self):
        """The frames the game has shown so far, as it drew them (a game
        started with frames): for each, the list of (kind, x, y) it drew,
        the opening picture first (kit.drawlog)."""
        return read_draw_log(self.log)

    def captions(self):
        """The captions the game has set so far, in order (a game started
        with frames)."""
        return read_captions(self.log)

    def key(self, *keys):
        self.server.xdotool("key", *keys)

    def keydown(self, key):
        self.server.xdotool("keydown", key)

    def keyup(self, key):
        self.server.xdotool("keyup", key)

    def focus(self):
        """Gives the game's window the keyboard focus."""
        self.server.set_focus(self.window)

    def close(self, timeout=PATIENCE):
        """One close request, as one click on the close button; the exit
        status."""
        self.close_request()
        return self.wait(timeout)

    def close_request(self):
        self.server.close_request(self.window)

    def signal(self, sig):
        os.kill(self.proc.pid, sig)

    def wait(self, timeout=PATIENCE):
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
        self.stopped = True
        self.kill_group()
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for pipe in (self.proc.stdout, self.proc.stderr):
            if pipe is not None and not pipe.closed:
                pipe.close()
        if self.watcher is not None:
            self.watcher.join(30)
        for path in (self.log,):
            if path and os.path.exists(path):
                os.remove(path)
        if self.own_scratch:
            shutil.rmtree(self.own_scratch, ignore_errors=True)


@contextlib.contextmanager
def running(start=None, server=None, env=None, preload=False, frames=False, window=True,
            timeout=PATIENCE):
    """The game started on a display, its window open unless window is
    false; a private display unless one is given. Both are stopped at the
    end of the with block, whatever happened in it."""
    own = server is None
    server = server or XServer()
    try:
        game = Game(server, start, env=env, preload=preload, frames=frames)
        try:
            if window:
                if game.wait_window(timeout) is None:
                    raise AssertionError("the game ended before its window appeared: "
                                         + repr(game.output()))
                game.wait_drawn(timeout)
            yield game
        finally:
            game.kill()
    finally:
        if own:
            server.stop()


def held_left_game(server, start, clock, count):
    """One repeatable game, the game's own account of it: started as start
    under the test shim with its clock fixed at clock (which fixes the
    launch angle), the left arrow pressed to launch the ball and held, so
    that the paddle slides to the left edge and stays there; ended once it
    has drawn count frames after the opening one, with the arrow still held
    (a release would move the paddle). Gives its exit status and every
    frame it drew."""
    game = Game(server, start, frames=True, env={"KELVORA_SHIM_TIME": clock})
    try:
        if game.wait_window() is None:
            raise AssertionError(f"the game ended before its window appeared: {game.output()}")
        game.wait_drawn()
        game.keydown("Left")
        until(lambda: len(game.frames()) > count, interval=0.2, what=f"{count} frames drawn")
        game.signal(signal.SIGTERM)
        status = game.wait()
        game.keyup("Left")
        return status, game.frames()
    finally:
        game.kill()
