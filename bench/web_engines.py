#!/usr/bin/python3
"""Measures the web version in each browser engine the tests drive: the
time from navigating to the game running (cold start, a new browser each
time), the frame rate in the title over some seconds of flight, and the
CPU of all of the browser's processes in flight.

  bench/web_engines.py [--web-build DIR] [--seconds N] [--starts N]
                       [--engines chromium,firefox,webkit]

The frame rate is the median of the captions the game shows over the
seconds of flight (one a second), printed beside that of a bare page that
paces a loop doing nothing as the game paces its frames, with plain
timers: what the engine's timers give on their own; and the lowest and
highest of the game's captions, which stay within the game's cap.

The CPU in flight is measured twice: with the page's canvas asked for
opaque, as the game asks for it, and beside it, on a copy of the site whose
script asks for it as it was asked for before, see-through."""
import argparse
import os
import re
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
sys.path.insert(0, HERE)
import cpu_budget  # noqa: E402
from kit import chromium, firefox, webkit  # noqa: E402
from kit.facts import RATE_CAP, SOURCE, caption_rate  # noqa: E402
from kit.pages import Site  # noqa: E402

RUNNING = "typeof Module === 'object' && Module.calledRun === true"
# Every caption a page shows from now on, repeats too.
WATCH_CAPTIONS = """(() => {
  const title = document.querySelector('title');
  window.__kelvoraCaptions = [];
  new MutationObserver(() => window.__kelvoraCaptions.push(title.textContent))
      .observe(title, {childList: true, characterData: true, subtree: true});
  return true;
})()"""
# The bare page: the game's pacing (a frame, then a sleep for what is left
# of its 20 ms by the millisecond clock) with nothing in the frame, and the
# game's caption once a second.
BARE_PAGE = b"""<!doctype html><title>bare</title><script>
var frames = 0, since = Date.now();
function frame() {
  var start = Date.now();
  frames++;
  if (Date.now() - since >= 1000) {
    var rate = Math.fround(frames / ((Date.now() - since) / 1000));
    document.title = "Kelvora  (FPS: " + Number(rate.toPrecision(6)) + ")";
    frames = 0;
    since = Date.now();
  }
  var elapsed = Date.now() - start;
  setTimeout(frame, elapsed < 20 ? 20 - elapsed : 0);
}
frame();
</script>"""
# The desktop's rate, which the web's SDL_Delay keeps to in every engine.
RATE_GOAL = 49.8
# Each engine as players have it (WebKit with its WebAssembly compilers, as
# the tests run it too).
ENGINES = {e.NAME: e for e in (chromium.Chromium, firefox.Firefox, webkit.WebKit)}


def cpu(engine):
    """The CPU time of every process the engine runs."""
    return sum(cpu_budget.cpu_ns(pid) for pid in engine.pids())


def cold_start(make, url):
    engine = make()
    try:
        page = engine.new_page()
        page.viewport(800, 800)
        t0 = time.time()
        page.navigate(url)
        page.wait_for(RUNNING, interval=0.01)
        return time.time() - t0
    finally:
        engine.stop()


def play(make, url, seconds, game=True):
    """The caption rates over the seconds of flight, and the CPU."""
    engine = make()
    try:
        page = engine.new_page()
        page.viewport(800, 800)
        page.navigate(url)
        if game:
            page.wait_for(RUNNING)
            time.sleep(1)
            page.key("space")
        time.sleep(2)
        page.evaluate(WATCH_CAPTIONS)
        c0, t0 = cpu(engine), time.time()
        time.sleep(seconds)
        c1, t1 = cpu(engine), time.time()
        rates = [caption_rate(t) for t in page.evaluate("window.__kelvoraCaptions")]
        rates = [r for r in rates if r is not None]
        return rates, (c1 - c0) / 1e9 / (t1 - t0)
    finally:
        engine.stop()


def see_through_copy(site_dir):
    """A copy of the site whose game asks for its canvas with alpha, as it
    did before it asked for it opaque."""
    folder = tempfile.mkdtemp(prefix="kelvora-see-through-")
    for name in os.listdir(site_dir):
        shutil.copy(os.path.join(site_dir, name), folder)
    path = os.path.join(folder, "index.js")
    with open(path) as f:
        script = f.read()
    changed, count = re.subn(r"\.alpha\s*=\s*(!1|false)", ".alpha=!0", script)
    if count != 1:
        raise SystemExit(f"the canvas's opaque request is not in the script ({count} found)")
    with open(path, "w") as f:
        f.write(changed)
    return folder


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--web-build", default=os.path.join(SOURCE, "build-web"))
    ap.add_argument("--seconds", type=float, default=20.0)
    ap.add_argument("--starts", type=int, default=3)
    ap.add_argument("--engines", default=",".join(ENGINES))
    args = ap.parse_args()
    site_dir = os.path.join(os.path.abspath(args.web_build), "site")
    site = Site(site_dir)
    other_dir = see_through_copy(site_dir)
    other = Site(other_dir)
    bare_dir = tempfile.mkdtemp(prefix="kelvora-bare-")
    with open(os.path.join(bare_dir, "index.html"), "wb") as f:
        f.write(BARE_PAGE)
    bare = Site(bare_dir)
    try:
        for name in args.engines.split(","):
            make = ENGINES[name]
            starts = [cold_start(make, site.url) for _ in range(args.starts)]
            rates, core = play(make, site.url, args.seconds)
            _, see_through = play(make, other.url, args.seconds)
            bare_rates, _ = play(make, bare.url, args.seconds, game=False)
            rate = statistics.median(rates) if rates else None
            bare_rate = statistics.median(bare_rates) if bare_rates else None
            print(f"{name}: cold start {min(starts):.2f} to {max(starts):.2f} s "
                  f"(median {statistics.median(starts):.2f}); title over {args.seconds:.0f} s "
                  f"of flight: median {rate} (the bare page's {bare_rate}) [goal >= {RATE_GOAL}: "
                  f"{'ok' if rate and rate >= RATE_GOAL else 'MISSED'}], "
                  f"{min(rates, default=None)} to {max(rates, default=None)} in {len(rates)} "
                  f"captions [cap {RATE_CAP}: "
                  f"{'ok' if rates and max(rates) <= RATE_CAP else 'EXCEEDED'}]; "
                  f"CPU in flight, all processes: {core * 100:.1f}% of a core with the canvas "
                  f"opaque, {see_through * 100:.1f}% see-through")
            sys.stdout.flush()
    finally:
        site.stop()
        other.stop()
        bare.stop()
        shutil.rmtree(other_dir, ignore_errors=True)
        shutil.rmtree(bare_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
