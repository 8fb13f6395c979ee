#!/usr/bin/python3
"""Measures the web version: what a player downloads, how smoothly and at
what CPU cost it runs in headless Chromium, beside the desktop build in
Xvfb, and how long it takes to build.

  bench/web_budget.py [--web-build DIR] [--build DIR] [--seconds N] [--rebuild]
                      [--visits-only] [--engines chromium,firefox,webkit]

Download: each file of the site, plain and gzipped (level 9), and what a
first visit moves in each engine, a fresh profile each: every request the
site is asked, the files the service worker keeps and the worker, and what
else the engine fetches by itself (Chromium, the manifest's icon), each
file's bytes as many times as it was asked for. Frame gaps:
the game sleeps once a frame with SDL_Delay, which the browser serves with a
timer, so the moments those timers fire are the frames. CPU: all of
Chromium's processes together (browser, renderer, GPU, utility), read per
thread from /proc like bench/cpu_budget.py, in flight, and with the same
browser showing a blank page; the desktop game beside it, and its X server."""
import argparse
import gzip
import json
import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
sys.path.insert(0, HERE)
import http.server  # noqa: E402
import threading  # noqa: E402
import functools  # noqa: E402

import cpu_budget  # noqa: E402
from kit import chromium, firefox, webkit  # noqa: E402
from kit.facts import SOURCE  # noqa: E402
from kit.game import running  # noqa: E402
from kit.pages import QuietHandler, Site  # noqa: E402
from kit.starts import Built  # noqa: E402

ENGINES = {e.NAME: e for e in (chromium.Chromium, firefox.Firefox, webkit.WebKit)}
CONTROLLED = "navigator.serviceWorker.controller !== null"
# Installed before the page's own scripts: notes when each short timer
# fires. The game's SDL_Delay of 1 to 20 ms is such a timer.
TIMER_PROBE = """
(() => {
  const fired = [];
  window.__kelvoraTimers = fired;
  const original = window.setTimeout;
  window.setTimeout = function (callback, ms, ...rest) {
    if (typeof callback === 'function' && ms >= 1 && ms <= 20) {
      return original.call(window, function () {
        fired.push(performance.now());
        return callback.apply(this, arguments);
      }, ms, ...rest);
    }
    return original.call(window, callback, ms, ...rest);
  };
})();
"""


def cpu_ns(pids):
    return sum(cpu_budget.cpu_ns(pid) for pid in pids)


def core_share(pids_of, seconds):
    c0, t0 = cpu_ns(pids_of()), time.time()
    time.sleep(seconds)
    c1, t1 = cpu_ns(pids_of()), time.time()
    return (c1 - c0) / 1e9 / (t1 - t0)


# A first visit fetches each file the worker keeps once, and the worker; the
# goals for what it moves (issue 29), plain and gzipped.
FIRST_VISIT_GOAL_KIB, FIRST_VISIT_GZIPPED_GOAL_KIB = 300, 150


def first_visit(site):
    """The files a first visit fetches: those the site's worker keeps, and
    the worker."""
    with open(os.path.join(site, "service-worker.js")) as f:
        listed = re.search(r"var FILES = (\{.*?\});", f.read(), re.S).group(1)
    return sorted(json.loads(listed)) + ["service-worker.js"]


def sizes(site):
    rows, plain, packed, visit = [], 0, 0, first_visit(site)
    seen_plain = seen_packed = 0
    for name in sorted(os.listdir(site)):
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        z = len(gzip.compress(data, 9))
        fetched = name in visit
        rows.append(f"  {name:22} {len(data) / 1024:7.1f} KiB, gzipped {z / 1024:6.1f} KiB"
                    f"{'' if fetched else '  (not on a first visit)'}")
        plain += len(data)
        packed += z
        if fetched:
            seen_plain += len(data)
            seen_packed += z
    rows.append(f"  {'the whole site':22} {plain / 1024:7.1f} KiB, gzipped {packed / 1024:6.1f} KiB")
    rows.append(f"  {'what the worker keeps':22} {seen_plain / 1024:7.1f} KiB, gzipped "
                f"{seen_packed / 1024:6.1f} KiB in {len(visit)} requests [goal <= "
                f"{FIRST_VISIT_GOAL_KIB} and {FIRST_VISIT_GZIPPED_GOAL_KIB}: "
                f"{'ok' if seen_plain <= FIRST_VISIT_GOAL_KIB * 1024 and seen_packed <= FIRST_VISIT_GZIPPED_GOAL_KIB * 1024 else 'MISSED'}]")
    return rows


class LoggedHandler(QuietHandler):
    def do_GET(self):
        with self.server.lock:
            self.server.asked.append(self.path.split("?", 1)[0])
        return super().do_GET()

    def do_HEAD(self):
        with self.server.lock:
            self.server.headed.append(self.path.split("?", 1)[0])
        return super().do_HEAD()


def real_first_visit(make, site_dir):
    """The paths a first visit asks the site for, each time asked, in an
    engine with a fresh profile: until the game runs and the service worker
    has taken the page, and a while after, for what comes late."""
    handler = functools.partial(LoggedHandler, directory=site_dir)
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    httpd.daemon_threads = True
    httpd.lock, httpd.asked, httpd.headed = threading.Lock(), [], []
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    engine = make()
    try:
        page = engine.new_page()
        page.viewport(800, 800)
        page.navigate(f"http://127.0.0.1:{httpd.server_address[1]}/")
        page.wait_for("typeof Module === 'object' && Module.calledRun === true", 60)
        page.wait_for(CONTROLLED, 60, 0.2)
        time.sleep(3)
        with httpd.lock:
            return list(httpd.asked), list(httpd.headed)
    finally:
        engine.stop()
        httpd.shutdown()
        httpd.server_close()


def first_visits(site, engines):
    """What a real first visit moves in each engine."""
    rows = []
    for name in engines:
        asked, headed = real_first_visit(ENGINES[name], site)
        plain = packed = 0
        for path in asked:
            with open(os.path.join(site, path.lstrip("/") or "index.html"), "rb") as f:
                data = f.read()
            plain += len(data)
            packed += len(gzip.compress(data, 9))
        twice = sorted({p for p in asked if asked.count(p) > 1})
        rows.append(f"  {name:9} a first visit moves {plain / 1024:6.1f} KiB, gzipped "
                    f"{packed / 1024:6.1f} KiB, in {len(asked)} requests: "
                    f"{', '.join(p.lstrip('/') or '(the page)' for p in sorted(set(asked)))}; "
                    f"asked more than once: {', '.join(twice) or 'none'}; headers alone "
                    f"(HEAD): {', '.join(p.lstrip('/') or '(the page)' for p in headed) or 'none'}")
    return rows


def web_run(site_dir, seconds):
    site = Site(site_dir)
    chrome = chromium.Chromium()
    try:
        page = chrome.new_page()
        page.viewport(800, 800)
        time.sleep(2)
        blank = core_share(chrome.pids, seconds)
        page.send("Page.addScriptToEvaluateOnNewDocument", source=TIMER_PROBE)
        page.navigate(site.url)
        page.wait_for("typeof Module === 'object' && Module.calledRun === true")
        time.sleep(1)
        waiting = core_share(chrome.pids, seconds)
        page.key("space")
        time.sleep(2)
        start = page.evaluate("window.__kelvoraTimers.length")
        flying = core_share(chrome.pids, seconds)
        fired = page.evaluate("window.__kelvoraTimers")[start:]
        title = page.evaluate("document.querySelector('title').textContent")
        page.close()
    finally:
        chrome.stop()
        site.stop()
    gaps = [b - a for a, b in zip(fired, fired[1:])]
    return {"blank": blank, "waiting": waiting, "flying": flying, "gaps": gaps, "title": title}


def desktop_run(game, seconds):
    with running(Built(game)) as g:
        g.key("space")
        time.sleep(2)
        c0 = cpu_ns([g.proc.pid]), cpu_ns([g.server.proc.pid])
        t0 = time.time()
        time.sleep(seconds)
        c1 = cpu_ns([g.proc.pid]), cpu_ns([g.server.proc.pid])
        wall = time.time() - t0
        caption = g.caption()
        g.close()
    return {"game": (c1[0] - c0[0]) / 1e9 / wall, "x": (c1[1] - c0[1]) / 1e9 / wall,
            "caption": caption}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--web-build", default=os.path.join(SOURCE, "build-web"))
    ap.add_argument("--build", default=os.path.join(SOURCE, "build"))
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--visits-only", action="store_true",
                    help="only the sizes and each engine's first visit")
    ap.add_argument("--engines", default=",".join(ENGINES))
    ap.add_argument("--rebuild", action="store_true",
                    help="time a build of the web version from scratch first")
    args = ap.parse_args()
    web_build = os.path.abspath(args.web_build)
    if args.rebuild:
        subprocess.run(["rm", "-rf", web_build], check=True)
        t0 = time.time()
        subprocess.run(["bash", os.path.join(SOURCE, "scripts", "web.sh"), "--build-only"],
                       env=dict(os.environ, KELVORA_WEB_BUILD_DIR=web_build), check=True)
        print(f"build from scratch: {time.time() - t0:.1f} s on {os.cpu_count()} cores")
    print("download:")
    print("\n".join(sizes(os.path.join(web_build, "site"))))
    print("\n".join(first_visits(os.path.join(web_build, "site"), args.engines.split(","))))
    if args.visits_only:
        return

    web = web_run(os.path.join(web_build, "site"), args.seconds)
    gaps = sorted(web["gaps"])
    if gaps:
        mean = statistics.mean(gaps)
        print(f"in headless Chromium: {1000 / mean:.2f} frames a second from {len(gaps)} gaps; "
              f"gap median {statistics.median(gaps):.1f} ms, 95th percentile "
              f"{gaps[int(len(gaps) * 0.95)]:.1f} ms, longest {gaps[-1]:.1f} ms, "
              f"{sum(1 for g in gaps if g > 25)} over 25 ms; title {web['title']!r}")
    print(f"Chromium's CPU, all processes: blank page {web['blank'] * 100:.1f}% of a core, "
          f"game waiting {web['waiting'] * 100:.1f}%, in flight {web['flying'] * 100:.1f}%")
    desk = desktop_run(os.path.join(os.path.abspath(args.build), "kelvora"), args.seconds)
    print(f"desktop build in flight (classic SDL, Xvfb): game {desk['game'] * 100:.1f}% of a core, "
          f"X server {desk['x'] * 100:.1f}%; caption {desk['caption']!r}")


if __name__ == "__main__":
    main()
