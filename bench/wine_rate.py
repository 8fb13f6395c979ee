#!/usr/bin/python3
"""Measures the Windows build's frame rate under Wine beside the Linux
build's, under one Xvfb server each in turn: the rate in the caption over
some seconds of flight, against the goal every platform's game is held to
on a machine of its own (kit.facts.RATE_GOAL, and RATE_GOAL_ELSEWHERE under
Wine).

  bench/wine_rate.py [--windows-build DIR] [--build DIR] [--seconds N]"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from kit.display import XServer  # noqa: E402
from kit.facts import RATE_GOAL, RATE_GOAL_ELSEWHERE, SOURCE, caption_rate  # noqa: E402
from kit.game import Game  # noqa: E402
from kit.starts import Built  # noqa: E402
from kit.wine import WindowsBuild, Wine, WinePrefix  # noqa: E402


def rates(server, start, seconds):
    """The rates the caption shows over some seconds of flight."""
    game = Game(server, start)
    try:
        game.wait_window()
        game.wait_drawn()
        game.key("space")
        seen = []
        end = time.time() + seconds
        while time.time() < end:
            rate = caption_rate(game.caption())
            if rate is not None and (not seen or rate != seen[-1]):
                seen.append(rate)
            time.sleep(0.2)
        game.close()
        # The first refresh holds the wait before the launch.
        return seen[1:]
    finally:
        game.kill()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--windows-build", default=os.path.join(SOURCE, "build-win"))
    ap.add_argument("--build", default=os.path.join(SOURCE, "build"))
    ap.add_argument("--seconds", type=float, default=10.0)
    args = ap.parse_args()
    os.environ["KELVORA_BUILD"] = os.path.abspath(args.build)
    with XServer() as server, WinePrefix(server) as prefix:
        for name, start in (
                ("linux", Built(os.path.join(os.path.abspath(args.build), "kelvora"))),
                ("wine", Wine(prefix, os.path.join(os.path.abspath(args.windows_build),
                                                   "Kelvora"),
                              windows=WindowsBuild(args.windows_build)))):
            seen = rates(server, start, args.seconds)
            rate = statistics.median(seen) if seen else 0.0
            goal = RATE_GOAL if name == "linux" else RATE_GOAL_ELSEWHERE
            print(f"{name}: caption {min(seen, default=0):.2f} to {max(seen, default=0):.2f}, "
                  f"median {rate:.2f} over {args.seconds:.0f} s "
                  f"[goal >= {goal}: {'ok' if rate >= goal else 'MISSED'}]")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
