"""A private X display for the tests: an Xvfb server of its own, keys
through xdotool (XTEST), and windows of the test's own to take the focus."""
import os
import subprocess
import tempfile
import time

from PIL import Image
from Xlib import X, XK, display as xdisplay, error as xerror, protocol
from Xlib.ext import xtest

from .procs import stop_process


class WindowGone(Exception):
    """A window that could not be read: it went, or it is not on screen."""


class XServer:
    """An Xvfb display of its own; -noreset keeps it up between clients."""

    # Bounds for a machine that is slow or busy; a server that misses them
    # is started once more before the tests give up on it.
    START_TIMEOUT = 60
    TRIES = 2

    def __init__(self):
        for attempt in range(self.TRIES):
            try:
                self.start()
                return
            except RuntimeError:
                if attempt == self.TRIES - 1:
                    raise

    def start(self):
        self.reader = None
        self.log = tempfile.TemporaryFile()
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "800x800x24", "-noreset",
             "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=self.log)
        os.close(write_fd)
        number = b""
        deadline = time.time() + self.START_TIMEOUT
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n") and time.time() < deadline:
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.fail("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name, SDL_AUDIODRIVER="dummy")
        self.env.pop("SDL_VIDEODRIVER", None)
        answer = None
        while time.time() < deadline and self.proc.poll() is None:
            answer = subprocess.run(["xdpyinfo"], env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, text=True)
            if answer.returncode == 0:
                return
            time.sleep(0.1)
        self.fail(f"Xvfb on {self.name} does not answer"
                  + (f" ({answer.stderr.strip()})" if answer else ""))

    def fail(self, why):
        """Stops the server and says why it cannot be used, with what it said."""
        self.log.seek(0)
        said = self.log.read().decode(errors="replace").strip().splitlines()[-5:]
        self.stop()
        raise RuntimeError(why + (": " + " | ".join(said) if said else ""))

    def stop(self):
        if self.reader is not None:
            self.reader.close()
            self.reader = None
        stop_process(self.proc)
        self.log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=60)

    def window_image(self, window):
        """A window's pixels as the server shows them, its children's with
        them, in RGB; WindowGone if it is not there to read. Read over one
        connection kept for it: a program started for each look (ImageMagick's
        import) cost half a second of a core, which the tests that look
        often took from the game they watched."""
        if self.reader is None:
            self.reader = xdisplay.Display(self.name)
        try:
            win = self.reader.create_resource_object("window", int(window))
            geometry = win.get_geometry()
            image = win.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xffffffff)
        except (xerror.BadWindow, xerror.BadMatch, xerror.BadDrawable) as gone:
            raise WindowGone(f"window {window}: {gone}") from None
        size = (geometry.width, geometry.height)
        # A true-colour window of 24 or 32 bits, each pixel four bytes in the
        # server's order: blue, green, red, then unused or alpha.
        if image.depth not in (24, 32) or len(image.data) != 4 * size[0] * size[1]:
            raise AssertionError(f"window {window}: pixels of depth {image.depth}, "
                                 f"{len(image.data)} bytes for {size}, not four bytes each")
        raw = "BGRX" if self.reader.display.info.image_byte_order == X.LSBFirst else "XRGB"
        return Image.frombytes("RGB", size, image.data, "raw", raw)

    def close_request(self, window):
        """What a window manager sends when the player clicks close."""
        d = xdisplay.Display(self.name)
        try:
            win = d.create_resource_object("window", int(window))
            wm_protocols = d.intern_atom("WM_PROTOCOLS")
            wm_delete = d.intern_atom("WM_DELETE_WINDOW")
            msg = protocol.event.ClientMessage(window=win, client_type=wm_protocols,
                                               data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
            win.send_event(msg, event_mask=X.NoEventMask)
            d.sync()  # a round trip: the server has taken the request before we hang up
        finally:
            d.close()

    def window_pid(self, window):
        """The process that says it owns a window (_NET_WM_PID), or None."""
        d = xdisplay.Display(self.name)
        try:
            prop = d.create_resource_object("window", int(window)).get_full_property(
                d.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
            return int(prop.value[0]) if prop and len(prop.value) else None
        except Exception:  # the window is gone
            return None
        finally:
            d.close()

    def set_focus(self, window):
        """Gives a window the keyboard focus, as a window manager does on a click."""
        d = xdisplay.Display(self.name)
        try:
            d.create_resource_object("window", int(window)).set_input_focus(
                X.RevertToPointerRoot, X.CurrentTime)
            d.sync()
        finally:
            d.close()


class OtherWindow:
    """A window of the test's own beside the game's, to take the focus from
    it; gone again at the end of the with block."""

    def __init__(self, server):
        self.server = server

    def __enter__(self):
        self.display = xdisplay.Display(self.server.name)
        screen = self.display.screen()
        self.window = screen.root.create_window(
            560, 40, 200, 200, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
            background_pixel=screen.white_pixel, event_mask=X.KeyPressMask | X.FocusChangeMask)
        self.window.set_wm_name("another window")
        self.window.map()
        self.display.sync()
        return self

    def focus(self):
        self.server.set_focus(self.window.id)

    def __exit__(self, *exc):
        self.window.destroy()
        self.display.close()


class TimedKeys:
    """Key presses and releases through XTEST, as xdotool sends them, over a
    connection of its own, each returning the time.monotonic_ns() at which
    it was sent: the clock in which the test shim times the frames
    (KELVORA_SHIM_CLOCK)."""

    def __init__(self, server):
        self.display = xdisplay.Display(server.name)

    def pointer_to(self, x, y):
        """The pointer moved to (x, y): keys go to the window under it."""
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        self.display.sync()

    def send(self, key, down):
        code = self.display.keysym_to_keycode(XK.string_to_keysym(key))
        sent = time.monotonic_ns()
        xtest.fake_input(self.display, X.KeyPress if down else X.KeyRelease, code)
        self.display.sync()  # a round trip: the server has taken the key
        return sent

    def close(self):
        self.display.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
