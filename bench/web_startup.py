#!/usr/bin/python3
"""Measures the web version's start-up on a phone as Chromium's DevTools
make one: the CPU four times slower, a 562 ms round trip and 1.47 Mbit/s
down (675 kbit/s up). From a trace of each first visit (a fresh browser each
time): the time from navigating to the game's first frame, and the longest
task the page's main thread ran between the page's first byte and that
frame, with every task over 50 ms, the length past which a player's tap
waits visibly.

  bench/web_startup.py [--web-build DIR] [--starts N]"""
import argparse
import json
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
from kit import chromium  # noqa: E402
from kit.facts import SOURCE  # noqa: E402
from kit.pages import Site  # noqa: E402

CPU_SLOWDOWN = 4
ROUND_TRIP_MS = 562.5
DOWN_BYTES_S = 1.4746 * 1024 * 1024 / 8
UP_BYTES_S = 675 * 1024 / 8
LONG_TASK_MS = 50
# Marks the page's first frame (the game's first flip, after
# which main waits for the launch: the page's postRun) on the trace's clock.
FIRST_FRAME_PROBE = """
(() => {
  let module;
  Object.defineProperty(window, "Module", {
    configurable: true,
    get() { return module; },
    set(value) {
      module = value;
      const after = [].concat(value.postRun || []);
      value.postRun = [() => performance.mark("kelvora-first-frame")].concat(after);
    },
  });
})();
"""
CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "blink.user_timing",
              "toplevel", "v8.execute"]


def trace_of_first_visit(url):
    """The trace events of a first visit, once its first frame is shown."""
    engine = chromium.Chromium()
    try:
        page = engine.new_page()
        page.viewport(390, 844)
        page.send("Network.enable")
        page.send("Network.emulateNetworkConditions", offline=False, latency=ROUND_TRIP_MS,
                  downloadThroughput=DOWN_BYTES_S, uploadThroughput=UP_BYTES_S)
        page.send("Emulation.setCPUThrottlingRate", rate=CPU_SLOWDOWN)
        page.send("Page.addScriptToEvaluateOnNewDocument", source=FIRST_FRAME_PROBE)
        page.send("Tracing.start", categories=",".join(CATEGORIES), transferMode="ReportEvents")
        page.navigate(url)
        page.wait_for("performance.getEntriesByName('kelvora-first-frame').length > 0",
                      timeout=120, interval=0.2)
        page.send("Tracing.end")
        events = []
        for message in page.socket.events:
            if message.get("method") == "Tracing.dataCollected":
                events += message["params"]["value"]
        page.socket.events.clear()
        while True:
            message = json.loads(page.socket.ws.recv())
            if message.get("method") == "Tracing.dataCollected":
                events += message["params"]["value"]
            elif message.get("method") == "Tracing.tracingComplete":
                break
        return events
    finally:
        engine.stop()


def start_up(url):
    """(s from navigating to the page's first byte, s to its first frame,
    the tasks of the page's main thread between the two as (ms, start)
    longest first)."""
    events = trace_of_first_visit(url)
    first = next(e for e in events if e.get("name") == "kelvora-first-frame")
    asked = next(e for e in events if e.get("name") == "ResourceSendRequest"
                 and e["args"]["data"].get("url") == url)
    answered = next(e for e in events if e.get("name") == "ResourceReceiveResponse"
                    and e["args"]["data"]["requestId"] == asked["args"]["data"]["requestId"])
    begin, end = answered["ts"], first["ts"]
    main = (first["pid"], first["tid"])
    tasks = sorted(((e["dur"] / 1000, e["ts"]) for e in events
                    if e.get("name") == "RunTask" and e.get("ph") == "X"
                    and (e["pid"], e["tid"]) == main
                    and e["ts"] + e["dur"] > begin and e["ts"] < end), reverse=True)
    return (begin - asked["ts"]) / 1e6, (end - asked["ts"]) / 1e6, tasks


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--web-build", default=os.path.join(SOURCE, "build-web"))
    ap.add_argument("--starts", type=int, default=3)
    args = ap.parse_args()
    site = Site(os.path.join(os.path.abspath(args.web_build), "site"))
    try:
        firsts, longest = [], []
        for _ in range(args.starts):
            first_byte, first, tasks = start_up(site.url)
            firsts.append(first)
            top = tasks[0][0] if tasks else 0
            longest.append(top)
            over = [f"{ms:.0f}" for ms, _ in tasks if ms > LONG_TASK_MS]
            print(f"first byte at {first_byte:.2f} s, first frame at {first:.2f} s; "
                  f"longest task between them {top:.1f} ms; over {LONG_TASK_MS} ms: "
                  f"{', '.join(over) or 'none'} ms")
            sys.stdout.flush()
            time.sleep(1)
        print(f"on the phone profile ({CPU_SLOWDOWN}x CPU, {ROUND_TRIP_MS:.0f} ms round trip, "
              f"{DOWN_BYTES_S * 8 / 1024 / 1024:.2f} Mbit/s): first frame {min(firsts):.2f} to "
              f"{max(firsts):.2f} s (median {statistics.median(firsts):.2f}); longest start-up "
              f"task {min(longest):.1f} to {max(longest):.1f} ms [goal < {LONG_TASK_MS}: "
              f"{'ok' if max(longest) < LONG_TASK_MS else 'MISSED'}]")
    finally:
        site.stop()


if __name__ == "__main__":
    main()
