#!/usr/bin/python3
"""Measures how soon a key shows in the window: from the key that launches
the ball to the first frame with the ball off the paddle (key to flight),
and in flight from an arrow's press to the first frame with the paddle
moved (key to paddle); and the CPU that waiting for the launch costs. The
game and, as its floor, minimal_sdl launch, which waits for the key in
SDL_WaitEvent and then draws the same frames; under one Xvfb, on classic SDL
1.2 and on sdl12-compat.

  bench/launch_latency.py [BUILD_DIR] [--rounds N] [--presses N]
                          [--wait-seconds S] [--runtime classic|compat|both]

Keys go through XTEST from here, timed with time.monotonic_ns(); the test
shim, preloaded into both programs, times each frame on the same clock once
its SDL_Flip has returned, and each key as the program takes it from SDL's
queue (KELVORA_SHIM_CLOCK). Each round is a fresh start of both programs,
the key sent after a pause of random length, so that it falls anywhere in
the program's polling. Goals: the game's key to flight at most 20 ms (one
frame) at the median and under 40 ms at worst; its waiting CPU no more than
the floor's, which is SDL's own wait (ratio at most 1.10, as two runs of the
same wait differ by that much). It prints; it fails on no number."""
import argparse
import os
import random
import signal
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
sys.path.insert(0, HERE)
import cpu_budget  # noqa: E402
from kit.display import TimedKeys, XServer  # noqa: E402
from kit.drawlog import BALL, PADDLE, new_log, wait_in_timed_log  # noqa: E402
from kit.facts import ASSETS, SOURCE, sdl12_compat_folder  # noqa: E402
from kit.game import Game  # noqa: E402
from kit.starts import Command  # noqa: E402

REST_Y = 560  # the top edge of the ball's picture while it waits on the paddle
KEYDOWN = 2  # SDL_KEYDOWN
# For a start or a frame to show, however busy the machine: on two busy
# cores, sdl12-compat's window and first frame (SDL2 drawing through Mesa's
# software OpenGL, which compiles its shaders then) have taken over 30 s. A
# round that still does not get there is left out, and said so.
BOUND_S = 120


class Run:
    """One program on the display with its timed draw log."""

    def __init__(self, server, argv, env, title):
        self.log = new_log("kelvora-latency-")
        env = dict(env, KELVORA_SHIM_DRAW_LOG=self.log, KELVORA_SHIM_CLOCK="1")
        self.game = Game(server, Command(argv, cwd=ASSETS), env=env)
        self.title = title

    def wait_for(self, found, what):
        try:
            return wait_in_timed_log(self.log, found, self.game.proc, BOUND_S)
        except AssertionError as e:
            raise RuntimeError(f"{self.title}, waiting for the {what}: {e}") from None

    def stop(self):
        if self.game.proc.poll() is None:
            self.game.signal(signal.SIGTERM)
            try:
                self.game.proc.wait(BOUND_S)
            except Exception:
                pass
        self.game.kill()
        os.unlink(self.log)


def ball_y(frame):
    return next((y for kind, _, y in frame if kind == BALL), None)


def paddle_x(frame):
    return next((x for kind, x, _ in frame if kind == PADDLE), None)


def one_round(server, keys, argv, env, title, presses, wait_seconds):
    """Key to flight and key to its taking (ms), keys to paddle (ms), and
    the CPU and wall time of waiting (s)."""
    run = Run(server, argv, env, title)
    try:
        run.wait_for(lambda frames, _: frames or None, "opening picture")
        keys.pointer_to(240, 320)
        # Settled after the start, before the CPU of waiting is read.
        time.sleep(0.3)
        cpu = cpu_budget.measure(run.game.proc.pid, wait_seconds)
        time.sleep(random.uniform(0.0, 0.2))
        sent = keys.send("space", True)
        keys.send("space", False)

        def launched(frames, taken):
            up = [t for t, f in frames if t >= sent and ball_y(f) not in (None, REST_Y)]
            took = [t for kind, _, t in taken if kind == KEYDOWN and t >= sent]
            return (up[0], took[0] if took else up[0]) if up else None
        shown, taken = run.wait_for(launched, "frame with the ball in flight")
        flight = ((shown - sent) / 1e6, (taken - sent) / 1e6)

        paddle = []
        for i in range(presses):
            time.sleep(random.uniform(0.1, 0.2))
            key = "Right" if i % 2 == 0 else "Left"
            sent = keys.send(key, True)

            def moved(frames, _):
                before = [paddle_x(f) for t, f in frames if t < sent]
                after = [t for t, f in frames if t >= sent and paddle_x(f) != before[-1]]
                return after[0] if after else None
            paddle.append((run.wait_for(moved, "frame with the paddle moved") - sent) / 1e6)
            time.sleep(0.05)
            keys.send(key, False)
        return flight, paddle, cpu
    finally:
        run.stop()


def summary(values):
    values = sorted(values)
    return (f"median {statistics.median(values):5.1f} ms ({values[0]:.1f} to {values[-1]:.1f}, "
            f"{len(values)} keys)")


def report(runtime, found):
    print(f"== {runtime}")
    for name, seen in found.items():
        if not seen["flight"]:
            print(f"{name:5}: no round finished")
            return
        print(f"{name:5} key to flight: {summary(seen['flight'])}")
        print(f"{name:5}   of it, key to the poll that takes it: {summary(seen['taken'])}")
        if seen["paddle"]:
            print(f"{name:5} key to paddle: {summary(seen['paddle'])}")
    game, floor = found["game"], found["floor"]
    median = statistics.median(game["flight"])
    worst = max(game["flight"])
    ratio = median / statistics.median(floor["flight"])
    print(f"key to flight, game against floor: ratio {ratio:.2f} at the median; "
          f"game median {median:.1f} ms [goal <= 20: {'ok' if median <= 20 else 'MISSED'}], "
          f"worst {worst:.1f} ms [goal < 40: {'ok' if worst < 40 else 'MISSED'}]")
    if game["paddle"] and floor["paddle"]:
        ratio = statistics.median(game["paddle"]) / statistics.median(floor["paddle"])
        print(f"key to paddle, game against floor: ratio {ratio:.2f} at the median")
    g, f = (sum(c for c, _ in p["cpu"]) / sum(w for _, w in p["cpu"]) for p in (game, floor))
    print(f"waiting: game {g * 100:.2f}% of a core, floor (SDL_WaitEvent) {f * 100:.2f}%; "
          f"ratio {g / f:.2f} [goal <= 1.10: {'ok' if g / f <= 1.10 else 'MISSED'}]")
    sys.stdout.flush()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=os.path.join(SOURCE, "build"))
    ap.add_argument("--rounds", type=int, default=20)
    ap.add_argument("--presses", type=int, default=5, help="arrow presses in each round")
    ap.add_argument("--wait-seconds", type=float, default=1.0,
                    help="CPU measured while waiting, in each round")
    ap.add_argument("--runtime", choices=("classic", "compat", "both"), default="both")
    ap.add_argument("--game", help="another build of the game to measure (default: the build's)")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    os.environ["KELVORA_BUILD"] = build
    shim = os.path.join(build, "tests", "libkelvora_test_shim.so")
    programs = {"game": [os.path.abspath(args.game or os.path.join(build, "kelvora"))],
                "floor": [os.path.join(build, "bench", "minimal_sdl"), "launch"]}
    runtimes = ["classic", "compat"] if args.runtime == "both" else [args.runtime]
    server = XServer()
    try:
        with TimedKeys(server) as keys:
            for runtime in runtimes:
                env = {"LD_PRELOAD": shim,
                       "LD_LIBRARY_PATH": sdl12_compat_folder() if runtime == "compat" else ""}
                found = {name: {"flight": [], "taken": [], "paddle": [], "cpu": []}
                         for name in programs}
                # The two programs take turns, so that a change in the
                # machine's load falls on both alike.
                for _ in range(args.rounds):
                    for name, argv in programs.items():
                        try:
                            (flight, taken), paddle, cpu = one_round(
                                server, keys, argv, env, name, args.presses, args.wait_seconds)
                        except RuntimeError as e:
                            print(f"a round left out: {e}")
                            continue
                        found[name]["flight"].append(flight)
                        found[name]["taken"].append(taken)
                        found[name]["paddle"] += paddle
                        found[name]["cpu"].append(cpu)
                report(runtime, found)
    finally:
        server.stop()


if __name__ == "__main__":
    main()
