"""A copy of the built site served from loopback as a web host serves it,
which a test may redeploy, break, slow down and listen to: every request is
logged, an answer can be held back until the test lets it go (whole, or
after a share of it), a file can trickle in, and a file can be answered
with anything (an error page, a 404)."""
import functools
import hashlib
import http.server
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

from webbuild import SITE, WEB_BUILD

# The log of what the game draws, which a test's page brings in its head,
# ahead of the page's own scripts (a player's page has none).
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "draw_log.js")) as f:
    DRAW_LOG = "<script>\n" + f.read() + "</script>\n"


def inline_scripts(html):
    """The bodies of the inline scripts in some HTML."""
    return re.findall(r"<script>(.*?)</script>", html, re.S)


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        # The headers a host sets on every answer (a security policy, say),
        # and those it sets on some files alone.
        site = self.server.site
        path = self.path.split("?", 1)[0]
        for name, value in {**site.headers, **site.file_headers.get(path, {})}.items():
            self.send_header(name, value)
        super().end_headers()

    def do_HEAD(self):
        # Asked for a file's headers alone: logged apart from the fetches.
        site = self.server.site
        with site.lock:
            site.heads.append(self.path.split("?", 1)[0])
        return super().do_HEAD()

    def do_POST(self):
        # What a browser reports (a security policy's reports): logged with
        # its body, and answered with nothing.
        site = self.server.site
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        with site.lock:
            site.posts.append((self.path, body))
        self.send_response(204)
        self.end_headers()

    def do_GET(self):
        site = self.server.site
        path = self.path.split("?", 1)[0]
        with site.lock:
            site.requests.append(path)
            held = site.held.get(path)
            answer = site.answers.get(path)
            paced = site.paced.get(path)
        if paced is not None and answer is None:
            return self.send_paced(path, paced)
        if held is not None:
            held.wait(120)
        if answer is None:
            # Always the file as it is now: a file rewritten within the
            # second of its last answer would be "not modified" by its date.
            del self.headers["If-Modified-Since"]
            return super().do_GET()
        status, kind, body = answer
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


    def send_paced(self, path, paced):
        """The file in pieces, as a slow network brings it: each piece is sent
        once its event is set, or its pause has passed."""
        with open(os.path.join(self.directory, path.lstrip("/") or "index.html"), "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        at = 0
        try:
            for size, wait in paced(len(body)):
                self.wfile.write(body[at:at + size])
                self.wfile.flush()
                at += size
                wait()
            self.wfile.write(body[at:])
        except (BrokenPipeError, ConnectionResetError):
            pass


class Site:
    """A copy of the site in a folder of its own, served at a free port (or
    at the port given, for a site that comes back where it was)."""

    def __init__(self, hook="", port=0, headers=None, draw_log=True):
        """hook: what an engine needs in the page's head, written in as the
        first thing there, after the draw log unless draw_log is False (the
        site's worker is written again for them); headers: sent with every
        answer."""
        self.folder = tempfile.mkdtemp(prefix="kelvora-site-")
        for each in os.listdir(SITE):
            shutil.copy(os.path.join(SITE, each), self.folder)
        self.hook = hook = (DRAW_LOG if draw_log else "") + hook
        if hook:
            page = self.read("index.html").decode().replace("<head>", "<head>\n" + hook, 1)
            self.write("index.html", page.encode())
            self.write_worker()
        self.lock = threading.Lock()
        self.headers = dict(headers or {})
        self.file_headers = {}
        self.heads = []
        self.posts = []
        self.requests = []
        self.held = {}
        self.paced = {}
        self.answers = {}
        self.httpd = None
        self.port = port
        self.start()

    def start(self):
        """Serves the folder (again, after stop(): at the same address)."""
        handler = functools.partial(Handler, directory=self.folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", self.port), handler)
        self.httpd.daemon_threads = True
        self.httpd.site = self
        self.port = self.httpd.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}/"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        """The network gone: nothing answers at the address."""
        if self.httpd:
            for event in self.held.values():
                event.set()
            self.httpd.shutdown()
            self.httpd.server_close()
            self.httpd = None

    def close(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def path(self, name):
        return os.path.join(self.folder, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def digest(self, name):
        return hashlib.sha256(self.read(name)).hexdigest()

    def headed(self, name):
        """How many times a file's headers alone were asked for (HEAD)."""
        with self.lock:
            return self.heads.count("/" + name)

    def asked(self, name):
        """How many times a file was asked for; the page by its folder, ""."""
        with self.lock:
            return self.requests.count("/" + name)

    def log(self):
        with self.lock:
            return list(self.requests)

    def forget(self):
        """A fresh log, from now on."""
        with self.lock:
            self.requests.clear()

    def worker_files(self):
        """What the site's worker keeps: each file's name and digest."""
        with open(self.path("service-worker.js")) as f:
            listed = re.search(r"var FILES = (\{.*?\});", f.read(), re.S).group(1)
        return json.loads(listed)

    def kept_whole(self):
        """The kept build as it should be, by address: every file the worker
        keeps, as it is on the site, the page by its folder."""
        return {"/" if name == "index.html" else "/" + name: self.digest(name)
                for name in self.worker_files()}

    def hold(self, name):
        """Holds the answers for a file back until the event returned is set."""
        event = threading.Event()
        with self.lock:
            self.held["/" + name] = event
        return event

    def hold_after(self, name, share):
        """Sends that share of a file at once, and holds the rest back until
        the event returned is set."""
        event = threading.Event()
        with self.lock:
            self.paced["/" + name] = lambda size: [(int(size * share), lambda: event.wait(120))]
            self.held["/" + name] = event
        return event

    def trickle(self, name, pieces, pause):
        """Sends a file in pieces, one every pause seconds."""
        with self.lock:
            self.paced["/" + name] = lambda size: [
                (size // pieces, functools.partial(time.sleep, pause))] * (pieces - 1)

    def answer(self, name, status, body, kind="text/html"):
        """From now on the file is answered with this; None: as it is."""
        with self.lock:
            if status is None:
                self.answers.pop("/" + name, None)
            else:
                self.answers["/" + name] = (status, kind, body)

    def build_id(self):
        """The cache name of the build that the site's worker keeps."""
        with open(self.path("service-worker.js")) as f:
            return re.search(r'var BUILD = "([^"]+)"', f.read()).group(1)

    def write_worker(self, template=None):
        """The worker for the files as they are now, as the build writes it,
        from the worker's source in the tree or the one given."""
        given = [f"-DTEMPLATE={template}"] if template else []
        subprocess.run(["cmake", f"-DSITE={self.folder}", *given, "-P",
                        os.path.join(WEB_BUILD, "worker.cmake")], check=True,
                       capture_output=True)

    def rebuild(self, number):
        """The site as a new build of the game writes it: the page marked
        with its number, a different wasm and different pictures, and its
        worker. What each file of the new build holds, by name."""
        page = re.sub(r'<meta name="kelvora-build" content="[^"]*">\n', "",
                      self.read("index.html").decode())
        page = page.replace("<title>", f'<meta name="kelvora-build" content="{number}">\n<title>', 1)
        files = {"index.html": page.encode(),
                 # A custom section at the end changes a wasm and nothing
                 # it does; bytes past the last picture are never read.
                 "index.wasm": self.read("index.wasm") + custom_section(f"build {number}"),
                 "index.data": self.read("index.data") + f"build {number}".encode()}
        for name, data in files.items():
            self.write(name, data)
        self.write_worker()
        return files


def custom_section(text):
    payload = bytes([len("kelvora")]) + b"kelvora" + text.encode()
    assert len(payload) < 128
    return bytes([0, len(payload)]) + payload
