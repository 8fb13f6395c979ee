"""Headless Firefox ESR driven through WebDriver BiDi, which it speaks
itself, with a page interface like the Chromium one's.

Firefox calls out to the internet on its own. It is started with a profile
that sends every request it would make beyond loopback to a proxy of the
test's own on loopback, which takes nothing and counts each connection, so
that a test can fail on any; its remote settings are switched to the local
ones, and updates, telemetry, safe browsing and the like are off."""
import base64
import io
import json
import os
import shutil
import socket
import subprocess
import tempfile
import threading

from PIL import Image

from .pages import EngineBase, JsonSocket, PageBase, WebDriverKeys
from .procs import process_tree, stop_process


class ConnectionTrap:
    """A loopback listener that accepts, counts and drops every connection."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(64)
        self.port = self.sock.getsockname()[1]
        self.seen = []
        self.running = True
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while self.running:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            conn.settimeout(0.5)
            try:
                first = conn.recv(200).split(b"\r\n", 1)[0].decode(errors="replace")
            except OSError:
                first = ""
            # Counted before it is dropped: Firefox learns of the drop (and
            # a fetch that it ends settles) only once it is counted.
            if self.running:
                self.seen.append(first)
            conn.close()

    def stop(self):
        self.running = False
        self.sock.close()


def preferences(trap_port):
    """The profile's settings: nothing leaves loopback."""
    prefs = {
        # Everything that would go out goes to the trap instead.
        "network.proxy.type": 1,
        "network.proxy.http": "127.0.0.1", "network.proxy.http_port": trap_port,
        "network.proxy.ssl": "127.0.0.1", "network.proxy.ssl_port": trap_port,
        "network.proxy.socks": "127.0.0.1", "network.proxy.socks_port": trap_port,
        "network.proxy.no_proxies_on": "", "network.proxy.allow_hijacking_localhost": False,
        "network.proxy.socks_remote_dns": True,
        "network.dns.disablePrefetch": True, "network.prefetch-next": False,
        "network.http.speculative-parallel-limit": 0,
        "network.captive-portal-service.enabled": False,
        "network.connectivity-service.enabled": False,
        "app.update.disabledForTesting": True, "app.update.auto": False,
        "app.normandy.enabled": False, "app.shield.optoutstudies.enabled": False,
        "toolkit.telemetry.enabled": False, "toolkit.telemetry.unified": False,
        "toolkit.telemetry.server": "", "datareporting.healthreport.uploadEnabled": False,
        "datareporting.policy.dataSubmissionEnabled": False,
        "browser.ping-centre.telemetry": False,
        "browser.safebrowsing.malware.enabled": False,
        "browser.safebrowsing.phishing.enabled": False,
        "browser.safebrowsing.downloads.enabled": False,
        "browser.safebrowsing.blockedURIs.enabled": False,
        "browser.safebrowsing.provider.mozilla.updateURL": "",
        "browser.safebrowsing.provider.google4.updateURL": "",
        "extensions.update.enabled": False, "extensions.getAddons.cache.enabled": False,
        "extensions.blocklist.enabled": False,
        # The media plug-ins, fetched from their makers' servers.
        "media.gmp-manager.url": "", "media.gmp-manager.updateEnabled": False,
        "media.gmp-provider.enabled": False, "media.gmp-gmpopenh264.enabled": False,
        "media.gmp-widevinecdm.enabled": False, "media.gmp-widevinecdm.visible": False,
        "media.eme.enabled": False,
        "browser.newtabpage.enabled": False, "browser.startup.page": 0,
        "browser.startup.homepage_override.mstone": "ignore",
        "browser.shell.checkDefaultBrowser": False, "geo.enabled": False,
        "browser.region.network.url": "", "browser.search.update": False,
        "identity.fxaccounts.enabled": False,
    }
    return "".join(f"user_pref({json.dumps(k)}, {json.dumps(v)});\n" for k, v in prefs.items())


def unwrap(remote):
    """A BiDi remote value as the Python value it stands for."""
    kind = remote.get("type")
    if kind in ("undefined", "null"):
        return None
    if kind in ("string", "boolean"):
        return remote["value"]
    if kind == "number":
        value = remote["value"]
        return value if isinstance(value, (int, float)) else float(value)
    if kind == "array":
        return [unwrap(v) for v in remote.get("value", [])]
    if kind == "object":
        return {k if isinstance(k, str) else unwrap(k): unwrap(v)
                for k, v in remote.get("value", [])}
    return remote.get("value")


class Firefox(EngineBase):
    """One headless Firefox ESR with a profile of its own."""

    NAME = "firefox"
    # Headless Firefox has no touch screen to emulate through BiDi.
    TOUCH = False

    def __init__(self):
        self.trap = ConnectionTrap()
        self.profile = tempfile.mkdtemp(prefix="kelvora-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            f.write(preferences(self.trap.port))
        env = dict(os.environ, MOZ_REMOTE_SETTINGS_DEVTOOLS="1", MOZ_CRASHREPORTER_DISABLE="1")
        env.pop("DISPLAY", None)
        self.proc = subprocess.Popen(
            ["firefox-esr", "--headless", "--no-remote", "--profile", self.profile,
             "--remote-debugging-port=0", "--remote-allow-hosts", "127.0.0.1"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env,
            start_new_session=True)
        self.url = None
        self.socket = None
        ready = threading.Event()

        def read():
            # To its end, so that Firefox never blocks on a full pipe.
            for line in self.proc.stderr:
                if "WebDriver BiDi listening on " in line and not self.url:
                    self.url = line.split("listening on ", 1)[1].strip()
                    ready.set()
        self.reader = threading.Thread(target=read, daemon=True)
        self.reader.start()
        try:
            if not ready.wait(60):
                raise RuntimeError("Firefox did not start its WebDriver BiDi server")
            # By the address it allows: it may name itself localhost.
            port = self.url.rsplit(":", 1)[1].strip("/")
            self.socket = JsonSocket(f"ws://127.0.0.1:{port}/session", timeout=60)
            self.call("session.new", capabilities={})
            self.call("session.subscribe", events=["log.entryAdded"])
        except Exception:
            self.stop()
            raise

    def call(self, method, **params):
        return self.socket.command(method, **params)

    def new_page(self):
        return FirefoxPage(self, self.call("browsingContext.create", type="tab")["context"])

    def pids(self):
        return process_tree(self.proc.pid)

    def connections(self):
        """What tried to leave loopback so far: the first line of each."""
        return list(self.trap.seen)

    def stop(self):
        try:
            if self.socket is not None:
                try:
                    self.call("session.end")
                except Exception:
                    pass
                self.socket.close()
        finally:
            # Its content processes too, which hold its error output open.
            stop_process(self.proc, group=True)
            self.reader.join(15)
            if not self.reader.is_alive():
                self.proc.stderr.close()
            self.trap.stop()
            shutil.rmtree(self.profile, ignore_errors=True)


class FirefoxPage(PageBase, WebDriverKeys):
    """One tab: the calls the page tests make, as WebDriver BiDi has them."""

    def __init__(self, browser, context):
        self.browser = browser
        self.context = context

    def viewport(self, width, height):
        self.browser.call("browsingContext.setViewport", context=self.context,
                          viewport={"width": width, "height": height})

    def navigate(self, url):
        self.browser.call("browsingContext.navigate", context=self.context, url=url,
                          wait="complete")

    def evaluate(self, expression):
        result = self.browser.call("script.evaluate", expression=expression,
                                   target={"context": self.context}, awaitPromise=True)
        if result.get("type") == "exception":
            raise RuntimeError(f"{expression}: {result.get('exceptionDetails')}")
        return unwrap(result["result"])

    def screenshot(self, clip=None):
        params = {"context": self.context}
        if clip:
            x, y, w, h = clip
            params["clip"] = {"type": "box", "x": x, "y": y, "width": w, "height": h}
        data = self.browser.call("browsingContext.captureScreenshot", **params)["data"]
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")

    def keys(self, *actions):
        self.browser.call("input.performActions", context=self.context, actions=[
            {"type": "key", "id": "keyboard", "actions": list(actions)}])

    def console(self):
        """Every console message and error the tab logged so far."""
        self.evaluate("0")  # takes in what came meanwhile
        return [e["params"] for e in self.browser.socket.events
                if e.get("method") == "log.entryAdded"
                and e["params"].get("source", {}).get("context") == self.context]

    def close(self):
        self.browser.call("browsingContext.close", context=self.context)
