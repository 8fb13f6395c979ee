"""WebKitGTK's MiniBrowser driven through classic W3C WebDriver
(WebKitWebDriver), in an Xvfb display of its own, with a page interface
like the Chromium one's.

Compositing is off: through Mesa's software GL it costs a core and a half
and now and then loses the page. Without it WebDriver's screenshots hang, so
a shot is the canvas read back; and the console is not reachable through
the driver, so a suite serves a copy of the page with CONSOLE_HOOK in it."""
import base64
import glob
import io
import json
import os
import socket
import subprocess
import time
import urllib.request

from PIL import Image

from .display import XServer
from .pages import EngineBase, PageBase, WebDriverKeys
from .procs import process_tree


def find_minibrowser():
    """MiniBrowser from the KELVORA_MINIBROWSER setting, or where Debian puts
    it for the machine's architecture."""
    wanted = os.environ.get("KELVORA_MINIBROWSER")
    if wanted:
        return wanted
    found = sorted(glob.glob("/usr/lib/*/webkit2gtk-4.*/MiniBrowser"))
    if not found:
        raise RuntimeError("no MiniBrowser found: install webkit2gtk-driver or set "
                           "KELVORA_MINIBROWSER")
    return found[-1]

# Keeps what the page says in its console, and its errors, for console().
CONSOLE_HOOK = """<script>
  window.__kelvoraConsole = [];
  ["log", "info", "warn", "error", "debug"].forEach(function (level) {
    var original = console[level];
    console[level] = function () {
      window.__kelvoraConsole.push(level + ": " + Array.prototype.join.call(arguments, " "));
      return original.apply(console, arguments);
    };
  });
  window.addEventListener("error", function (e) {
    window.__kelvoraConsole.push("error: " + (e.message || (e.target && (e.target.src || e.target.href))));
  }, true);
  window.addEventListener("unhandledrejection", function (e) {
    window.__kelvoraConsole.push("unhandled rejection: " + e.reason);
  });
</script>
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebKit(EngineBase):
    """One MiniBrowser under automation, and the driver that speaks to it."""

    NAME = "webkit"
    # WebDriver's touch actions are not in WebKitWebDriver.
    TOUCH = False

    # WebAssembly runs as players have it, with WebKit's compilers on. (The
    # game's wasm no longer holds the look at a picture, whose loops
    # WebKitGTK 2.50's optimising compiler now and then ran with a value no
    # path through the code gives: the web build looks at the pictures it
    # packs instead.)

    def __init__(self):
        self.server = XServer()
        self.procs = []
        try:
            inspector, driver = free_port(), free_port()
            env = dict(self.server.env, WEBKIT_INSPECTOR_SERVER=f"127.0.0.1:{inspector}",
                       WEBKIT_DISABLE_COMPOSITING_MODE="1")
            self.procs.append(subprocess.Popen(
                [find_minibrowser(), "--automation"], env=env, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, start_new_session=True))
            self.base = f"http://127.0.0.1:{driver}"
            self.procs.append(subprocess.Popen(
                ["WebKitWebDriver", f"--port={driver}", "--host=127.0.0.1",
                 f"--target=127.0.0.1:{inspector}"], env=env, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, start_new_session=True))
            # The driver up first; then one session, which may take a while
            # on a busy machine (a second request would be refused).
            deadline = time.time() + 120
            while True:
                try:
                    self.request("GET", "/status", timeout=10)
                    break
                except OSError:
                    if time.time() > deadline:
                        raise RuntimeError("WebKitWebDriver did not answer")
                    time.sleep(0.2)
            self.session = self.request("POST", "/session", {"capabilities": {
                "alwaysMatch": {"browserName": "MiniBrowser"}}}, timeout=120)["sessionId"]
        except Exception:
            self.stop()
            raise

    def request(self, method, path, body=None, timeout=60):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=timeout) as f:
            return json.loads(f.read())["value"]

    def call(self, method, path, body=None):
        return self.request(method, f"/session/{self.session}{path}", body)

    def new_page(self):
        # MiniBrowser under automation has one window: each page takes it over.
        return WebKitPage(self)

    def pids(self):
        return process_tree(*(p.pid for p in self.procs))

    def stop(self):
        try:
            if getattr(self, "session", None):
                self.request("DELETE", f"/session/{self.session}", timeout=10)
        except OSError:
            pass
        for proc in self.procs:
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, 15)
                    proc.wait(10)
                except (OSError, subprocess.TimeoutExpired):
                    os.killpg(proc.pid, 9)
                    proc.wait()
        self.server.stop()


class WebKitPage(PageBase, WebDriverKeys):
    def __init__(self, browser):
        self.browser = browser

    def viewport(self, width, height):
        # The window's size: the page's is that less MiniBrowser's bar.
        self.browser.call("POST", "/window/rect", {"width": width, "height": height})

    def navigate(self, url):
        self.browser.call("POST", "/url", {"url": url})

    def evaluate(self, expression):
        return self.browser.call("POST", "/execute/sync",
                                 {"script": f"return ({expression});", "args": []})

    def screenshot(self, clip=None):
        """The game's canvas as drawn, read back from it: the clip is where
        the canvas stands, and a shot of it is all the tests take."""
        url = self.evaluate("document.getElementById('canvas').toDataURL('image/png')")
        return Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))).convert("RGB")

    def shown(self, clip):
        """What the page shows within clip (x, y, w, h), as the player sees
        it: what is over the canvas too. In RGB."""
        png = base64.b64decode(self.browser.call("GET", "/screenshot"))
        x, y, w, h = clip
        return Image.open(io.BytesIO(png)).convert("RGB").crop((x, y, x + w, y + h))

    def keys(self, *actions):
        self.browser.call("POST", "/actions", {"actions": [
            {"type": "key", "id": "keyboard", "actions": list(actions)}]})

    def console(self):
        return self.evaluate("window.__kelvoraConsole || ['no console hook in the page']")

    def close(self):
        self.navigate("about:blank")
