"""What the page interfaces of the three browser drivers share."""
import json
import time

import websocket


def process_tree(*pids):
    """The processes and all of their children."""
    found, todo = [], list(pids)
    while todo:
        pid = todo.pop()
        found.append(pid)
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                todo += [int(p) for p in f.read().split()]
        except OSError:
            pass
    return found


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


class Polling:
    """wait_for over a page's own evaluate."""

    def wait_for(self, expression, timeout=30, interval=0.05):
        """Polls a JavaScript expression until it is truthy; its value."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(interval)
        raise AssertionError(f"{expression} stayed false for {timeout} s")


class WebDriverKeys:
    """Keys as WebDriver's key actions: a page that has them gives keys()."""

    KEYS = {"space": " ", "Left": "\ue012", "Right": "\ue014", "Down": "\ue015", "a": "a"}

    def keydown(self, name, repeat=False):
        # WebDriver has no key repeats: a held key is one press.
        if not repeat:
            self.keys({"type": "keyDown", "value": self.KEYS[name]})

    def keyup(self, name):
        self.keys({"type": "keyUp", "value": self.KEYS[name]})

    def key(self, name):
        self.keys({"type": "keyDown", "value": self.KEYS[name]},
                  {"type": "keyUp", "value": self.KEYS[name]})
