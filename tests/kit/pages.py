"""What the three browser engines' drivers share: the interface that each
of them implements (Chromium's through the DevTools protocol, Firefox's
through WebDriver BiDi, WebKit's through WebDriver), a loopback web server
for the built page, and the helpers the drivers have in common."""
import functools
import http.server
import json
import threading
import time
import typing

import websocket

from .drawlog import blit_kind


class EnginePage(typing.Protocol):
    """One tab of an engine, as the page tests speak to it."""

    def viewport(self, width: int, height: int) -> None:
        """The size the page is laid out in, in CSS pixels."""

    def navigate(self, url: str) -> None: ...

    def evaluate(self, expression: str):
        """The value of a JavaScript expression, a promise's once settled."""

    def wait_for(self, expression: str, timeout: float = 30, interval: float = 0.05): ...

    def screenshot(self, clip=None):
        """What the page shows, in RGB; clip (x, y, w, h) is where the game's
        canvas stands, and a shot of it is all the tests take."""

    def key(self, name: str) -> None: ...

    def keydown(self, name: str, repeat: bool = False) -> None: ...

    def keyup(self, name: str) -> None: ...

    def title(self) -> str:
        """The page's title as the game set it, its runs of spaces kept."""

    def console(self) -> list:
        """What the page said in its console, its errors included."""

    def close(self) -> None: ...


class Engine(typing.Protocol):
    """One browser engine under automation, with a profile of its own.
    TOUCH says whether its pages take touch(kind, *points): touchStart,
    touchMove, touchEnd or touchCancel, each point (x, y, finger) in CSS
    pixels."""

    NAME: str
    TOUCH: bool

    def new_page(self) -> EnginePage: ...

    def pids(self) -> list:
        """Every process the engine started that still runs."""

    def stop(self) -> None:
        """The engine and all it started, gone."""

    def __enter__(self): ...

    def __exit__(self, *exc): ...


class EngineBase:
    """What every engine's class has the same way: a with block stops it."""

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class PageBase:
    """What every engine's page has the same way."""

    def wait_for(self, expression, timeout=30, interval=0.05):
        """Polls a JavaScript expression until it is truthy; its value."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(interval)
        raise AssertionError(f"{expression} stayed false for {timeout} s")

    def title(self):
        # document.title folds runs of spaces; the title element keeps them.
        return self.evaluate("document.querySelector('title').textContent")


class WebDriverKeys:
    """Keys as WebDriver's key actions: a page that has them gives keys()."""

    KEYS = {"space": " ", "Left": "\ue012", "Right": "\ue014", "Down": "\ue015", "a": "a",
            "Tab": "\ue004", "Enter": "\ue007"}

    def keydown(self, name, repeat=False):
        # WebDriver has no key repeats: a held key is one press.
        if not repeat:
            self.keys({"type": "keyDown", "value": self.KEYS[name]})

    def keyup(self, name):
        self.keys({"type": "keyUp", "value": self.KEYS[name]})

    def key(self, name):
        self.keys({"type": "keyDown", "value": self.KEYS[name]},
                  {"type": "keyUp", "value": self.KEYS[name]})


class JsonSocket:
    """Commands over a websocket as the DevTools protocol and WebDriver BiDi
    both have them: each numbered, its answer found by its number, and the
    events that come in between kept in order."""

    def __init__(self, url, timeout):
        self.ws = websocket.create_connection(url, timeout=timeout, suppress_origin=True)
        self.next_id = 0
        self.events = []

    def command(self, method, **params):
        self.next_id += 1
        ident = self.next_id
        self.ws.send(json.dumps({"id": ident, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == ident:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']} {message.get('message', '')}")
                return message.get("result", {})
            self.events.append(message)

    def close(self):
        self.ws.close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Site:
    """Serves a folder on 127.0.0.1 from a thread: at a free port, or at the
    port given, for a site that comes back where it was. A with block stops
    it."""

    def __init__(self, folder, port=0):
        handler = functools.partial(QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.port = self.httpd.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


# The game's script has run main: the opening picture follows at once.
RUNNING = "typeof Module === 'object' && Module.calledRun === true"
# What a page that does not show what it should is doing, for a failure to
# tell: where it is, whether its game runs, whether a worker serves it,
# whether the browser shows it, and its line.
PAGE_STATE = """({url: location.href, running: RUNNING, hidden: document.hidden,
  kept: !!(navigator.serviceWorker && navigator.serviceWorker.controller),
  place: document.getElementById('place').className,
  line: document.getElementById('how').textContent})""".replace("RUNNING", RUNNING)


class DrawLog:
    """What the game in a tab drew, frame by frame, from the log that a
    test's page brings (tests/web/draw_log.js, window.kelvoraDrawLog), begun
    when this is made: first the frame on screen then (none before the
    opening picture is shown). frame() and keys() are the game's own
    answer to what a test did, read however late the test looks."""

    def __init__(self, page, view="window"):
        self.page = page
        self.view = view
        page.evaluate(f"{view}.kelvoraDrawLog.start(), true")
        self.logged, self.taken, self.set = [], [], []

    def read(self):
        text = self.page.evaluate(f"{self.view}.kelvoraDrawLog.read("
                                  f"{len(self.logged)}, {len(self.taken)}, {len(self.set)})")
        new = json.loads(text)
        for blits in new["frames"]:
            self.logged.append([(blit_kind(blits[i:i + 6]), blits[i + 6], blits[i + 7])
                                for i in range(0, len(blits), 8)])
        self.taken.extend(tuple(key) for key in new["keys"])
        self.set.extend(new["captions"])

    def frames(self):
        """Each frame shown, as kit.read_draw_log gives it: the list of
        (kind, x, y) drawn onto the window, kind one of kit.drawlog's."""
        self.read()
        return list(self.logged)

    def keys(self):
        """The key events the game took: (the number of frames shown before
        it, "keydown" or "keyup", the key's name, such as "ArrowRight")."""
        self.read()
        return list(self.taken)

    def captions(self):
        """The captions the game set, the one it showed when the log began
        first, as kit.read_captions gives them."""
        self.read()
        return list(self.set)


class PageGame:
    """The game in a tab, as the checks every platform's game passes play
    it: the canvas for the window, the page's title for the caption, and
    the frames it drew (frames())."""

    def __init__(self, page):
        self.page = page
        rect = page.evaluate("(() => { const r = document.getElementById('canvas')"
                             ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")
        # Off whole pixels, or at another size, a shot would be resampled.
        if rect[2:] != [480, 640] or not all(float(v).is_integer() for v in rect):
            raise AssertionError(f"the canvas is not at 480 by 640 on whole pixels: {rect}")
        self.canvas = tuple(int(v) for v in rect)
        self.log = DrawLog(page)

    def screenshot(self):
        return self.page.screenshot(self.canvas)

    def key(self, name):
        self.page.key(name)

    def keydown(self, name):
        self.page.keydown(name)

    def keyup(self, name):
        self.page.keyup(name)

    def caption(self):
        return self.page.title()

    def frames(self):
        """The frames shown since the game's tab was taken up here, first
        the one on screen then (DrawLog.frames)."""
        return self.log.frames()

    def keys(self):
        return self.log.keys()

    def captions(self):
        """The captions the game set since its tab was taken up here, first
        the one it showed then (DrawLog.captions)."""
        return self.log.captions()
