"""A private X display for the tests: an Xvfb server of its own, keys
through xdotool (XTEST), and windows of the test's own to take the focus."""
import os
import subprocess
import time

from Xlib import X, display as xdisplay, protocol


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

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=20)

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
