#!/usr/bin/python3
"""Measures the game's CPU use beside a minimal SDL 1.2 program, under one
Xvfb server, on classic SDL 1.2 and on sdl12-compat.

  bench/cpu_budget.py [BUILD_DIR] [--seconds N] [--runtime classic|compat|both]

For each runtime it prints the game's CPU per frame in flight and that of a
minimal program drawing the same picture each frame, their ratio, and the
CPU while the ball waits beside that of a minimal program waiting in SDL's
own SDL_WaitEvent, and of one that only sleeps. Goals: ratios at most 1.10,
a frame rate of at least kit.facts.RATE_GOAL. The game waits in SDL_WaitEvent,
which polls every 10 ms on both runtimes: it costs more than sleeping 100 ms
between polls, and shows a key within a frame. CPU time is read per thread from
/proc/PID/task/*/schedstat (nanoseconds), so SDL's own threads count too."""
import argparse
import glob
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from kit.display import XServer  # noqa: E402
from kit.facts import ASSETS, RATE_GOAL, SOURCE, caption_rate, sdl12_compat_folder  # noqa: E402
from kit.game import Game  # noqa: E402
from kit.starts import Built, Command  # noqa: E402


def cpu_ns(pid):
    total = 0
    for stat in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(stat) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def measure(pid, seconds):
    t0, c0 = time.time(), cpu_ns(pid)
    time.sleep(seconds)
    t1, c1 = time.time(), cpu_ns(pid)
    return (c1 - c0) / 1e9, t1 - t0


def run(server, runtime, build, seconds):
    env = {"LD_LIBRARY_PATH": sdl12_compat_folder() if runtime == "compat" else ""}
    game_bin = os.path.join(build, "kelvora")
    minimal = os.path.join(build, "bench", "minimal_sdl")
    out = {}

    # The game waiting for its launch.
    g = Game(server, Built(game_bin), env=env)
    g.wait_window()
    time.sleep(1.5)
    cpu, wall = measure(g.proc.pid, seconds)
    out["wait"] = cpu / wall
    # The game in flight.
    g.key("space")
    time.sleep(2.5)
    rates = []
    t0, c0 = time.time(), cpu_ns(g.proc.pid)
    end = t0 + seconds
    while time.time() < end:
        time.sleep(1.0)
        rate = caption_rate(g.caption())
        if rate is not None:
            rates.append(rate)
    t1, c1 = time.time(), cpu_ns(g.proc.pid)
    g.close()
    fps = sum(rates) / len(rates)
    out["fps"] = fps
    out["game_frame"] = (c1 - c0) / 1e9 / ((t1 - t0) * fps)
    out["game_core"] = (c1 - c0) / 1e9 / (t1 - t0)

    # "launch" waits in SDL_WaitEvent for a key that never comes.
    for mode in ("idle", "launch", "frame"):
        m = Game(server, Command([minimal, mode], cwd=ASSETS), env=env)
        found = None
        for _ in range(100):
            found = server.xdotool("search", "--name", "^minimal").stdout.split()
            if found:
                break
            time.sleep(0.1)
        time.sleep(1.5)
        started = time.time()
        cpu, wall = measure(m.proc.pid, seconds)
        m.signal(15)
        m.wait(10)
        if mode in ("idle", "launch"):
            out[mode] = cpu / wall
        else:
            frames = int(m.output()[0].strip() or 0)
            rate = frames / (time.time() - started + 1.5)
            out["minimal_fps"] = rate
            # A program that drew nothing has no cost per frame to compare.
            out["minimal_frame"] = cpu / (wall * rate) if rate else float("nan")
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=os.path.join(SOURCE, "build"))
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--runtime", choices=("classic", "compat", "both"), default="both")
    args = ap.parse_args()
    os.environ["KELVORA_BUILD"] = os.path.abspath(args.build)
    runtimes = ["classic", "compat"] if args.runtime == "both" else [args.runtime]
    server = XServer()
    try:
        for runtime in runtimes:
            r = run(server, runtime, os.path.abspath(args.build), args.seconds)
            ratio = r["game_frame"] / r["minimal_frame"]
            above = (r["wait"] - r["idle"]) * 100
            against_sdl = r["wait"] / r["launch"]
            print(f"== {runtime}")
            print(f"in flight: game {r['game_frame'] * 1e6:.0f} us CPU per frame "
                  f"({r['game_core'] * 100:.2f}% of a core at {r['fps']:.2f} fps), "
                  f"minimal {r['minimal_frame'] * 1e6:.0f} us per frame "
                  f"({r['minimal_fps']:.2f} fps); ratio {ratio:.3f} "
                  f"[goal <= 1.10: {'ok' if ratio <= 1.10 else 'MISSED'}]")
            print(f"waiting: game {r['wait'] * 100:.2f}% of a core, an SDL program waiting in "
                  f"SDL_WaitEvent {r['launch'] * 100:.2f}%; ratio {against_sdl:.2f} "
                  f"[goal <= 1.10: {'ok' if against_sdl <= 1.10 else 'MISSED'}]; "
                  f"one that sleeps 100 ms between polls {r['idle'] * 100:.2f}% "
                  f"({above:+.2f} points)")
            print(f"frame rate in the caption: {r['fps']:.2f} "
                  f"[goal >= {RATE_GOAL}: {'ok' if r['fps'] >= RATE_GOAL else 'MISSED'}]")
            sys.stdout.flush()
    finally:
        server.stop()


if __name__ == "__main__":
    main()
