#!/usr/bin/python3
"""Lighthouse's mobile performance figures of the web version, with real
throttling: the phone of bench/web_startup.py (the CPU four times slower, a
562 ms round trip, 1.47 Mbit/s down), made by Chromium's DevTools as the
page loads rather than simulated afterwards. Each run is a first visit in a
fresh headless Chromium that reaches nothing beyond this machine (the
kit's); Lighthouse drives it through its DevTools port. It prints the Total
Blocking Time (the time past 50 ms of each task between the first paint and
the page being interactive, which a player's tap waits), with the first
paints and the longest task Lighthouse saw.

Lighthouse comes from npm at one release, into the web build's tools/
folder, once: 12.2.3, the last that runs on Debian's Node 20.

  bench/web_lighthouse.py [--web-build DIR] [--runs N]"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
sys.path.insert(0, HERE)
from kit import chromium  # noqa: E402
from kit.facts import SOURCE  # noqa: E402
from kit.pages import Site  # noqa: E402
from web_startup import CPU_SLOWDOWN, DOWN_BYTES_S, ROUND_TRIP_MS, UP_BYTES_S  # noqa: E402

LIGHTHOUSE_VERSION = "12.2.3"
TBT_GOAL_MS = 200
FIGURES = {"total-blocking-time": "TBT", "first-contentful-paint": "first paint",
           "largest-contentful-paint": "largest paint", "interactive": "interactive",
           "max-potential-fid": "longest task"}


def lighthouse(web_build):
    """The Lighthouse command line, installed into the web build if it is
    not there yet."""
    folder = os.path.join(web_build, "tools", f"lighthouse-{LIGHTHOUSE_VERSION}")
    cli = os.path.join(folder, "node_modules", "lighthouse", "cli", "index.js")
    if not os.path.exists(cli):
        npm = shutil.which("npm")
        if not npm:
            sys.exit("web_lighthouse.py: npm is missing (bash scripts/deps.sh npm installs it)")
        subprocess.run([npm, "install", "--prefix", folder, "--no-audit", "--no-fund", "--no-save",
                        "--ignore-scripts", "--loglevel=error", f"lighthouse@{LIGHTHOUSE_VERSION}"],
                       check=True, stdout=subprocess.DEVNULL)
    return ["node", cli]


def one_run(command, url):
    """Lighthouse's audits of one first visit, by name."""
    engine = chromium.Chromium()
    report = tempfile.NamedTemporaryFile(suffix=".json", delete=False)
    report.close()
    try:
        subprocess.run(command + [
            url, f"--port={engine.port}", "--hostname=127.0.0.1", "--only-categories=performance",
            "--form-factor=mobile", "--throttling-method=devtools",
            f"--throttling.requestLatencyMs={ROUND_TRIP_MS}",
            f"--throttling.downloadThroughputKbps={DOWN_BYTES_S * 8 / 1024:.2f}",
            f"--throttling.uploadThroughputKbps={UP_BYTES_S * 8 / 1024:.2f}",
            f"--throttling.cpuSlowdownMultiplier={CPU_SLOWDOWN}",
            "--output=json", f"--output-path={report.name}", "--quiet"],
            check=True, timeout=300)
        with open(report.name) as f:
            result = json.load(f)
    finally:
        engine.stop()
        os.unlink(report.name)
    if result.get("runtimeError"):
        raise RuntimeError(f"Lighthouse: {result['runtimeError']}")
    settings = result["configSettings"]
    assert settings["throttlingMethod"] == "devtools", settings
    return {name: result["audits"][name]["numericValue"] for name in FIGURES}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--web-build", default=os.path.join(SOURCE, "build-web"))
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    web_build = os.path.abspath(args.web_build)
    command = lighthouse(web_build)
    site = Site(os.path.join(web_build, "site"))
    try:
        blocking = []
        for _ in range(args.runs):
            audits = one_run(command, site.url)
            blocking.append(audits["total-blocking-time"])
            print("; ".join(f"{label} {audits[name]:.0f} ms" for name, label in FIGURES.items()))
            sys.stdout.flush()
    finally:
        site.stop()
    print(f"Lighthouse {LIGHTHOUSE_VERSION}, mobile, DevTools throttling ({CPU_SLOWDOWN}x CPU, "
          f"{ROUND_TRIP_MS:.0f} ms round trip, {DOWN_BYTES_S * 8 / 1024 / 1024:.2f} Mbit/s): Total "
          f"Blocking Time {min(blocking):.0f} to {max(blocking):.0f} ms (median "
          f"{statistics.median(blocking):.0f}) [goal < {TBT_GOAL_MS}: "
          f"{'ok' if max(blocking) < TBT_GOAL_MS else 'MISSED'}]")


if __name__ == "__main__":
    main()
