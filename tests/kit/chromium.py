"""Headless Chromium driven through the DevTools protocol: the engine
interface of kit.pages, and what only the DevTools protocol can do (phones,
touch, key repeats, installability). Every wait is bounded, and everything
started here is stopped again."""
import base64
import http.client
import io
import json
import os
import shutil
import subprocess
import tempfile
import time

from PIL import Image

from .pages import EngineBase, JsonSocket, PageBase
from .procs import process_tree, stop_process


def find_chromium():
    """Chromium from the KELVORA_CHROMIUM setting, or the first on PATH."""
    wanted = os.environ.get("KELVORA_CHROMIUM")
    if wanted:
        return wanted
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise RuntimeError("no Chromium found: install chromium or set KELVORA_CHROMIUM")


class Chromium(EngineBase):
    """One headless Chromium with a profile of its own."""

    NAME = "chromium"
    TOUCH = True

    def __init__(self, width=800, height=800):
        self.profile = tempfile.mkdtemp(prefix="kelvora-chromium-")
        args = [find_chromium(), "--headless", "--disable-gpu", "--disable-quic",
                "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-extensions",
                # It still looks up its makers' hosts on its own: no name but
                # loopback resolves, so that it sends nothing off this machine.
                "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1", "--no-pings",
                "--force-color-profile=srgb", "--force-device-scale-factor=1",
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                f"--window-size={width},{height}", "--remote-debugging-address=127.0.0.1",
                "--remote-debugging-port=0", f"--user-data-dir={self.profile}", "about:blank"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses to start as root otherwise
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 60
        self.port = None
        while time.time() < deadline and self.proc.poll() is None:
            try:
                with open(port_file) as f:
                    self.port = int(f.readline())
                break
            except (OSError, ValueError):
                time.sleep(0.1)
        if self.port is None:
            self.stop()
            raise RuntimeError("Chromium did not start")

    def http(self, method, path):
        """The DevTools endpoint's answer: JSON, or the text of a plain one."""
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            conn.request(method, path)
            body = conn.getresponse().read().decode()
        finally:
            conn.close()
        try:
            return json.loads(body)
        except ValueError:
            return body

    def new_page(self):
        target = self.http("PUT", "/json/new?about:blank")
        return ChromiumPage(self, target)

    def pids(self):
        return process_tree(self.proc.pid)

    def stop(self):
        stop_process(self.proc, group=True)
        shutil.rmtree(self.profile, ignore_errors=True)


class ChromiumPage(PageBase):
    """One tab, spoken to over its DevTools websocket."""

    def __init__(self, browser, target):
        self.browser = browser
        self.target = target
        self.socket = JsonSocket(target["webSocketDebuggerUrl"], timeout=30)
        self.send("Page.enable")
        self.send("Runtime.enable")
        self.send("Log.enable")

    def send(self, method, **params):
        return self.socket.command(method, **params)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def navigate(self, url):
        self.send("Page.navigate", url=url)

    def viewport(self, width, height):
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=False)

    def phone(self, width=390, height=844):
        """The tab as a phone's screen: mobile, three device pixels to a CSS
        pixel, and touch in place of a mouse."""
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=3, mobile=True)
        self.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def touch(self, kind, *points):
        """A touch event: kind is touchStart, touchMove, touchEnd or
        touchCancel; each point (x, y, finger) in CSS pixels."""
        self.send("Input.dispatchTouchEvent", type=kind,
                  touchPoints=[{"x": x, "y": y, "id": finger} for x, y, finger in points])

    def canvas(self, selector="#canvas"):
        """The game's canvas at its own size, whatever size it is shown at."""
        url = self.evaluate(f"document.querySelector('{selector}').toDataURL('image/png')")
        png = base64.b64decode(url.split(",", 1)[1])
        return Image.open(io.BytesIO(png)).convert("RGB")

    def screenshot(self, clip=None):
        """What the page shows, as the player sees it, in RGB."""
        params = {"format": "png"}
        if clip:
            x, y, w, h = clip
            params["clip"] = {"x": x, "y": y, "width": w, "height": h, "scale": 1}
        data = self.send("Page.captureScreenshot", **params)["data"]
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")

    # Keys as a keyboard gives them: DOM key, code and the legacy keyCode
    # that SDL reads.
    KEYS = {"space": (" ", "Space", 32), "Left": ("ArrowLeft", "ArrowLeft", 37),
            "Right": ("ArrowRight", "ArrowRight", 39), "Down": ("ArrowDown", "ArrowDown", 40),
            "a": ("a", "KeyA", 65), "Tab": ("Tab", "Tab", 9), "Enter": ("Enter", "Enter", 13)}
    # What a key types, where it is not the key's name.
    TEXTS = {"Enter": "\r"}

    def key_event(self, kind, name, repeat=False):
        key, code, key_code = self.KEYS[name]
        params = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": key_code,
                  "nativeVirtualKeyCode": key_code, "autoRepeat": repeat}
        if kind == "keyDown" and (len(key) == 1 or key in self.TEXTS):
            params["text"] = self.TEXTS.get(key, key)
        self.send("Input.dispatchKeyEvent", **params)

    def keydown(self, name, repeat=False):
        self.key_event("keyDown", name, repeat)

    def keyup(self, name):
        self.key_event("keyUp", name)

    def key(self, name):
        self.keydown(name)
        self.keyup(name)

    def console(self):
        """Every console message, error and browser warning the tab logged
        so far."""
        self.evaluate("0")  # takes in what came meanwhile
        return [e["params"] for e in self.socket.events
                if e.get("method") in ("Runtime.consoleAPICalled", "Runtime.exceptionThrown",
                                       "Log.entryAdded")]

    def close(self):
        try:
            self.socket.close()
        finally:
            self.browser.http("GET", f"/json/close/{self.target['id']}")
